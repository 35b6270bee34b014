/*
 * Checks which program and arguments are chosen to start the maintenance tool with raised rights,
 * and which file names and platform name the updater works with. Each data row sets an elevation
 * state and a pkexec path; the test passes them on with a constant tool path and tool arguments
 * and compares the returned command.
 */
#include "elevatedstart.h"
#include "updatefilenames.h"

#include <QtTest>

using Platform::StartCommand;

class TestElevatedStart : public QObject
{
    Q_OBJECT

private slots:
    void startCommand_data();
    void startCommand();
    void updateFileNames();
};

void TestElevatedStart::startCommand_data()
{
    QTest::addColumn<bool>("elevated");
    QTest::addColumn<QString>("pkexec");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // startCommand() builds the same list again for the call, so the two must be changed together.
    // The space in "1 2" would reveal a command line that is joined and split again.
    const QStringList toolArguments
        = {QString(), QStringLiteral("/data/update/1 2/App"), QStringLiteral("/opt/corvalis")};
    const QString tool = QStringLiteral("/data/update/1 2/App/bin/maintenance");
    // Going through pkexec, the tool's path becomes the first argument, which makes four arguments
    // out of three.
    QTest::newRow("not elevated, pkexec present")
        << false << "/usr/bin/pkexec"
        << "/usr/bin/pkexec" << (QStringList {tool} + toolArguments);
    QTest::newRow("already elevated") << true << "/usr/bin/pkexec" << tool << toolArguments;
    // An empty path stands for a system without pkexec; the tool is then started directly, just as
    // when already elevated.
    QTest::newRow("no pkexec") << false << "" << tool << toolArguments;
}

void TestElevatedStart::startCommand()
{
    QFETCH(bool, elevated);
    QFETCH(QString, pkexec);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const QStringList toolArguments
        = {QString(), QStringLiteral("/data/update/1 2/App"), QStringLiteral("/opt/corvalis")};
    const StartCommand command = Platform::elevatedStartCommand(
        QStringLiteral("/data/update/1 2/App/bin/maintenance"), toolArguments, elevated, pkexec);
    QCOMPARE(command.program, program);
    // Every argument, the empty one included, stays one argument as it is.
    QCOMPARE(command.arguments, arguments);
}

void TestElevatedStart::updateFileNames()
{
    QCOMPARE(Platform::maintenanceToolFileName(), QStringLiteral("maintenance"));
    // The comparison includes the order: the narrower pattern with the underscore comes first,
    // although "Updater*" matches the same names too.
    QCOMPARE(Platform::updaterNameFilters(),
             QStringList({QStringLiteral("Updater_*"), QStringLiteral("Updater*")}));
    QVERIFY(Platform::updatePlatformName().startsWith(QStringLiteral("linux-")));
#if defined(Q_PROCESSOR_X86_64)
    QCOMPARE(Platform::updatePlatformName(), QStringLiteral("linux-x86_64"));
#endif
}

QTEST_GUILESS_MAIN(TestElevatedStart)
#include "tst_elevatedstart.moc"
