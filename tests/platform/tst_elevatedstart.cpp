// The elevated start of the update hand-over, run for real: the built
// hand-over program, a stand-in pkexec on PATH that refuses orphaned callers
// and dies with its parent as the real one does, and a maintenance tool that
// notes how it was started.

#include "elevatedstart.h"
#include "handoverfixture.h"
#include "updatefilenames.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using Platform::ElevatedStart;
using Platform::ElevatedStartSetup;
using Platform::StartCommand;

namespace {

// As first argument this makes the test binary act as the program that hands over. main() looks
// for it before QTest parses the command line, which would reject it as an unknown option.
const char childFlag[] = "--hand-over-as-child";

// The three arguments of a hand-over: an empty updater, and folders with
// blanks and quotes that a command line would split.
QStringList toolArguments(const QString &root)
{
    // For the root "/data" this gives an empty string, "/data/update/1 2/App "x"" and
    // "/data/opt/my corvalis". The empty one comes first, where losing it would shift the other
    // two.
    return {QString(), root + QStringLiteral("/update/1 2/App \"x\""),
            root + QStringLiteral("/opt/my corvalis")};
}

// What the tool noted about its own start. A session and pid of 0 mean that nothing usable was
// read.
struct Recorded
{
    QString folder;
    QStringList arguments;
    qint64 session = 0;
    qint64 pid = 0;
};

// Parses the tool's note: the first line is its folder, the last holds four words with the session
// second and the pid fourth, and each line between is one argument with a delimiter on either
// side. A missing or too short note gives the empty record, which a caller notices by pid 0.
Recorded readRecord(const QString &path)
{
    QFile file(path);
    Recorded recorded;
    if (!file.open(QIODevice::ReadOnly))
        return recorded;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Drops the empty piece after the final newline. An empty argument is not lost here, because
    // its two delimiters keep the line from being blank.
    lines.removeAll(QString());
    if (lines.size() < 2)
        return recorded;
    recorded.folder = lines.takeFirst();
    const QStringList session = lines.takeLast().split(QLatin1Char(' '));
    if (session.size() == 4) {
        recorded.session = session.at(1).toLongLong();
        recorded.pid = session.at(3).toLongLong();
    }
    for (const QString &line : qAsConst(lines))
        recorded.arguments.append(line.mid(1, line.size() - 2));
    return recorded;
}

// The hand-over as the program makes it, in a process of its own that ends
// as soon as the tool is reported running.
int handOverAsChild(const QString &tool, const QStringList &arguments)
{
    ElevatedStart start(HandOverFixture::unprivilegedSetup());
    // Stays 3 if the event loop ends without either signal, which keeps that case apart from
    // started (0) and failed (1).
    int exitCode = 3;
    QObject::connect(&start, &ElevatedStart::started, [&] {
        exitCode = 0;
        QCoreApplication::quit();
    });
    QObject::connect(&start, &ElevatedStart::failed, [&](const QString &reason) {
        QTextStream(stderr) << reason << '\n';
        exitCode = 1;
        QCoreApplication::quit();
    });
    // The hash is taken from the file as it is now, so in this process the tool is expected to
    // match it.
    start.start(tool, arguments, QFileInfo(tool).absolutePath(), HandOverFixture::sha256Of(tool));
    QCoreApplication::exec();
    return exitCode;
}

// A process started with its standard streams closed.
class ClosedStreamsProcess : public QProcess
{
protected:
    // Qt calls this in the child, after the fork and before the program is executed, so the
    // streams of the test itself stay open. By then QProcess has put its pipes on descriptors 0 to
    // 2, and closing them leaves the program with none.
    void setupChildProcess() override
    {
        for (int stream = 0; stream < 3; ++stream)
            ::close(stream);
    }
};

} // namespace

// The cases go from the pure command line (startCommand) through the full hand-over with its
// failures to what must hold after it: the tool lives on, the exit status is right without
// streams, and no descriptor leaks. Apart from the PATH set in initTestCase() and the environment
// variables that handOver() sets and clears, they share nothing.
class TestElevatedStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startCommand_data();
    void startCommand();
    void handOver_data();
    void handOver();
    void theToolOutlivesTheProgram();
    void handOverWithClosedStandardStreams_data();
    void handOverWithClosedStandardStreams();
    void theToolInheritsNoDescriptors();
    void updateFileNames();
};

void TestElevatedStart::initTestCase()
{
    HandOverFixture::putStandInPkexecOnPath();
    QVERIFY(QFileInfo(QStringLiteral(CORVALIS_HANDOVER_PROGRAM)).isExecutable());
    QCOMPARE(Platform::findPkexec(), QStringLiteral(STANDIN_PKEXEC_DIR "/pkexec"));
}

void TestElevatedStart::startCommand_data()
{
    QTest::addColumn<bool>("elevated");
    QTest::addColumn<QString>("pkexec");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    const QString handOver = QStringLiteral("/opt/corvalis/bin/corvalis-handover");
    const QString tool = QStringLiteral("/data/update/1 2/App/bin/maintenance");
    // The hand-over program's own arguments come first: the hash as 64 hex digits, the working
    // folder and the tool. What follows is passed on to the tool. "0f" repeated 32 times is the
    // hex form of the 32 bytes of value 0x0f that startCommand() passes in.
    const QStringList handOverArguments
        = QStringList {QStringLiteral("0f").repeated(32),
                       QStringLiteral("/data/update/1 2/App/bin"), tool}
        + toolArguments(QStringLiteral("/data"));
    // With pkexec in front, the hand-over program turns from the program into the first argument
    // and the rest stays the same.
    QTest::newRow("not elevated, pkexec present")
        << false << "/usr/bin/pkexec"
        << "/usr/bin/pkexec" << (QStringList {handOver} + handOverArguments);
    // A pkexec is present here too, so this row shows that being elevated takes precedence over
    // it.
    QTest::newRow("already elevated") << true << "/usr/bin/pkexec" << handOver << handOverArguments;
    QTest::newRow("no pkexec") << false << "" << handOver << handOverArguments;
}

void TestElevatedStart::startCommand()
{
    QFETCH(bool, elevated);
    QFETCH(QString, pkexec);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    // The setup is filled by hand, which makes the result independent of the user running the test
    // and of what is installed. The case only computes a command and compares it, and starts no
    // process.
    ElevatedStartSetup setup;
    setup.handOverProgram = QStringLiteral("/opt/corvalis/bin/corvalis-handover");
    setup.pkexec = pkexec;
    setup.elevated = elevated;
    const StartCommand command = Platform::elevatedStartCommand(
        QStringLiteral("/data/update/1 2/App/bin/maintenance"),
        toolArguments(QStringLiteral("/data")), QStringLiteral("/data/update/1 2/App/bin"),
        QByteArray(32, '\x0f'), setup);
    QCOMPARE(command.program, program);
    // Every argument, the empty one included, stays one argument as it is.
    QCOMPARE(command.arguments, arguments);
}

void TestElevatedStart::handOver_data()
{
    QTest::addColumn<QString>("answer"); // the user's answer to the password prompt
    QTest::addColumn<QString>("pkexec"); // "stand-in", "none", "broken"
    QTest::addColumn<bool>("elevated");
    QTest::addColumn<bool>("toolRunnable");
    // What a process of the user does to the tool while the password is
    // asked: "" nothing, "append" a byte, "link" it to a copy of itself.
    QTest::addColumn<QString>("changeWhileAsked");
    QTest::addColumn<bool>("started");

    QTest::newRow("accepted") << "accept"
                              << "stand-in" << false << true << "" << true;
    QTest::newRow("declined") << "decline"
                              << "stand-in" << false << true << "" << false;
    QTest::newRow("no authentication agent") << "fail"
                                             << "stand-in" << false << true << "" << false;
    // The answer would be "accept", so the failure can only come from pkexec itself not starting.
    QTest::newRow("pkexec cannot be started") << "accept"
                                              << "broken" << false << true << "" << false;
    QTest::newRow("accepted, but the tool cannot run")
        << "accept"
        << "stand-in" << false << false << "" << false;
    QTest::newRow("accepted, but the tool grew while asked")
        << "accept"
        << "stand-in" << false << true << "append" << false;
    QTest::newRow("accepted, but the tool became a link while asked")
        << "accept"
        << "stand-in" << false << true << "link" << false;
    // Here and in the next row the prepared answer is "decline". A start that succeeds all the
    // same shows that nobody was asked.
    QTest::newRow("already elevated: no prompt") << "decline"
                                                 << "stand-in" << true << true << "" << true;
    QTest::newRow("no pkexec: started as the user") << "decline"
                                                    << "none" << false << true << "" << true;
}

void TestElevatedStart::handOver()
{
    QFETCH(QString, answer);
    QFETCH(QString, pkexec);
    QFETCH(bool, elevated);
    QFETCH(bool, toolRunnable);
    QFETCH(QString, changeWhileAsked);
    QFETCH(bool, started);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString toolFolder = dir.filePath(QStringLiteral("update/1 2/App/bin"));
    const QString tool = toolFolder + QStringLiteral("/maintenance");
    QVERIFY(HandOverFixture::writeTool(tool));
    // Takes away every execute bit. The file can still be read, so its hash below is valid and the
    // failure comes from running it.
    if (!toolRunnable)
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner));
    // Taken before the prompt opens: this is the state the user agrees to, and the changes made
    // while asked are measured against it.
    const QByteArray checked = HandOverFixture::sha256Of(tool);
    const QString log = dir.filePath(QStringLiteral("prompts.log"));
    const QString answered = dir.filePath(QStringLiteral("answered"));
    qputenv("STANDIN_PKEXEC_LOG", QFile::encodeName(log));
    qputenv("STANDIN_PKEXEC_ANSWER", answer.toLatin1());
    // Set only for the rows that change the tool. They create this file themselves later, and a
    // row that does not would have nothing to end the wait.
    if (!changeWhileAsked.isEmpty())
        qputenv("STANDIN_PKEXEC_HOLD", QFile::encodeName(answered));
    // The environment belongs to the whole process, and a failing QVERIFY returns at once. The
    // guard clears the variables on that path too, so no answer or hold reaches the next row.
    const auto restore = qScopeGuard([] {
        qunsetenv("STANDIN_PKEXEC_LOG");
        qunsetenv("STANDIN_PKEXEC_ANSWER");
        qunsetenv("STANDIN_PKEXEC_HOLD");
    });

    ElevatedStartSetup setup = HandOverFixture::unprivilegedSetup();
    setup.elevated = elevated;
    if (pkexec == QLatin1String("none")) {
        setup.pkexec.clear();
    } else if (pkexec == QLatin1String("broken")) {
        setup.pkexec = dir.filePath(QStringLiteral("pkexec"));
        // Written like a tool and then stripped of its execute permission: the path exists, but
        // starting it fails.
        QVERIFY(HandOverFixture::writeTool(setup.pkexec));
        QVERIFY(QFile::setPermissions(setup.pkexec, QFile::ReadOwner));
    }
    ElevatedStart start(setup);
    // Both spies are attached before the start, so a signal cannot slip by however early it comes.
    QSignalSpy startedSpy(&start, &ElevatedStart::started);
    QSignalSpy failedSpy(&start, &ElevatedStart::failed);
    const QStringList arguments = toolArguments(dir.path());
    start.start(tool, arguments, toolFolder, checked);
    QVERIFY(start.isRunning());
    if (!changeWhileAsked.isEmpty()) {
        // The prompt is open: the tool changes, then the password is given.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 30000);
        if (changeWhileAsked == QLatin1String("append")) {
            // One added byte is enough to change the hash. The file is closed at the end of this
            // block, so the byte is on disk before the answer is given below.
            QFile file(tool);
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write("\n"), qint64(1));
        } else {
            const QString copy = tool + QStringLiteral(".copy");
            // The link leads to the very same bytes, so the hash still matches. The refusal
            // expected here therefore cannot rest on the content alone.
            QVERIFY(QFile::rename(tool, copy));
            QVERIFY(QFile::link(copy, tool));
        }
        // Giving the password means creating this file, and its content does not matter. It must
        // come after the change above.
        QFile answer(answered);
        QVERIFY(answer.open(QIODevice::WriteOnly));
    }
    // Waits for whichever signal comes, so a wrong outcome shows up in the counts below at once
    // and not as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(startedSpy.size() + failedSpy.size() > 0, 30000);
    QVERIFY(!start.isRunning());
    // Exactly one of the two signals, exactly once.
    QCOMPARE(startedSpy.size(), started ? 1 : 0);
    QCOMPARE(failedSpy.size(), started ? 0 : 1);
    if (!started) {
        const QString reason = failedSpy.first().first().toString();
        QVERIFY2(reason.startsWith(tool + QStringLiteral(" was not started: ")),
                 qPrintable(reason));
    }

    // The prompt is asked by a pkexec whose parent is this live process.
    QFile prompts(log);
    const bool prompted = pkexec == QLatin1String("stand-in") && !elevated;
    if (prompted) {
        QVERIFY(prompts.open(QIODevice::ReadOnly));
        // The comparison is with the whole log, so a second prompt would fail it as well. For a
        // process with pid 4711 the text is "prompt parent 4711" and a newline.
        QCOMPARE(prompts.readAll(),
                 QByteArray("prompt parent ")
                     + QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    } else {
        QVERIFY(!prompts.exists());
    }

    // Reported running means running: the tool has noted itself, in its own
    // folder and session, with the three arguments as given.
    const QString ran = toolFolder + QStringLiteral("/ran.txt");
    if (!started) {
        QVERIFY(!QFile::exists(ran));
        return;
    }
    // The started signal may arrive before the tool has written its note, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ran), 30000);
    const Recorded recorded = readRecord(ran);
    QCOMPARE(recorded.folder, toolFolder);
    QCOMPARE(recorded.arguments, arguments);
    QVERIFY(recorded.pid > 0);
    // A process whose session id equals its pid leads a session of its own, detached from the one
    // the test runs in.
    QCOMPARE(recorded.session, recorded.pid);
}

void TestElevatedStart::theToolOutlivesTheProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tool = dir.filePath(QStringLiteral("App/bin/maintenance"));
    QVERIFY(HandOverFixture::writeTool(tool));
    QFile waitForGo(dir.filePath(QStringLiteral("App/bin/wait-for-go")));
    // Has to exist before the tool starts, since it makes the tool pause. Only its presence
    // counts, so it is closed straight away.
    QVERIFY(waitForGo.open(QIODevice::WriteOnly));
    waitForGo.close();

    // The program hands over and ends the moment the tool is reported
    // running: pkexec's parent-death signal and the program's pipes go.
    QProcess program;
    // Passes the child's output through, so a reason printed by handOverAsChild() shows up in the
    // test's own output.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same binary again: main() sees the flag, takes the tool from the second argument
    // and hands on the other three.
    program.start(QCoreApplication::applicationFilePath(),
                  QStringList {QString::fromLatin1(childFlag), tool} + toolArguments(dir.path()));
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Only the started signal sets 0, so this also rules out a reported failure (1) and a loop
    // that ended without a signal (3).
    QCOMPARE(program.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("App/bin/ran.txt"))), 30000);

    // Only now may the tool go on; it is still there to do so.
    QFile go(dir.filePath(QStringLiteral("App/bin/go")));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    // This file can only come from a tool that was still running after the program had ended, as
    // the go was given later than that.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("App/bin/survived.txt"))),
                             30000);
}

void TestElevatedStart::handOverWithClosedStandardStreams_data()
{
    QTest::addColumn<bool>("folderThere");
    QTest::addColumn<bool>("toolRunnable");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("started") << true << true << 0;
    // Hash and tool are good in this row, so the status 1 comes from the folder alone.
    QTest::newRow("no working folder") << false << true << 1;
    QTest::newRow("the tool cannot run") << true << false << 1;
}

// Started by whatever caller, with nothing on its standard streams, the
// hand-over still tells by its exit status whether the tool runs.
void TestElevatedStart::handOverWithClosedStandardStreams()
{
    QFETCH(bool, folderThere);
    QFETCH(bool, toolRunnable);
    QFETCH(int, exitCode);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tool = dir.filePath(QStringLiteral("App/bin/maintenance"));
    QVERIFY(HandOverFixture::writeTool(tool));
    if (!toolRunnable)
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner));
    const QString folder
        = folderThere ? QFileInfo(tool).absolutePath() : dir.filePath(QStringLiteral("missing"));

    ClosedStreamsProcess handOver;
    // Calls the hand-over program directly, without ElevatedStart or pkexec. The list stops after
    // the tool, so the tool gets no arguments of its own.
    handOver.start(QStringLiteral(CORVALIS_HANDOVER_PROGRAM),
                   {QString::fromLatin1(HandOverFixture::sha256Of(tool).toHex()), folder, tool});
    QVERIFY(handOver.waitForFinished(30000));
    QCOMPARE(handOver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(handOver.exitCode(), exitCode);
    const QString ran = dir.filePath(QStringLiteral("App/bin/ran.txt"));
    // On success the note may come a little after the exit, so it is waited for. On failure the
    // program has already ended and the file must not be there.
    if (exitCode == 0)
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ran), 30000);
    else
        QVERIFY(!QFile::exists(ran));
}

// A descriptor the program was given without close-on-exec, as a parent
// process may pass one, does not reach the tool, which outlives the program.
void TestElevatedStart::theToolInheritsNoDescriptors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString held = dir.filePath(QStringLiteral("held by the program"));
    QVERIFY(HandOverFixture::writeTool(held, "x"));
    // Opened without O_CLOEXEC on purpose: such a descriptor survives an exec unless somebody
    // closes it.
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    // Rules out a failed open (-1) and the numbers 0 to 2, which a started process has for its
    // standard streams anyway.
    QVERIFY(fd > 2);
    const auto closeHeld = qScopeGuard([fd] { ::close(fd); });
    const QString tool = dir.filePath(QStringLiteral("App/bin/maintenance"));
    QVERIFY(HandOverFixture::writeTool(
        tool,
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n"
        "ls -l /proc/$$/fd > \"$here/fds.tmp\" && mv \"$here/fds.tmp\" \"$here/fds.txt\"\n"));

    // Without pkexec, which would close them itself.
    ElevatedStartSetup setup = HandOverFixture::unprivilegedSetup();
    setup.pkexec.clear();
    ElevatedStart start(setup);
    QSignalSpy startedSpy(&start, &ElevatedStart::started);
    start.start(tool, {}, QFileInfo(tool).absolutePath(), HandOverFixture::sha256Of(tool));
    QTRY_COMPARE_WITH_TIMEOUT(startedSpy.size(), 1, 30000);
    const QString listing = dir.filePath(QStringLiteral("App/bin/fds.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(listing), 30000);
    QFile file(listing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray fds = file.readAll();
    // Searches for the path and not the number, because the tool may use the same number for a
    // file of its own.
    QVERIFY2(!fds.contains(QFile::encodeName(held)), fds.constData());
}

void TestElevatedStart::updateFileNames()
{
    QCOMPARE(Platform::maintenanceToolFileName(), QStringLiteral("maintenance"));
    // The comparison includes the order, with the narrower pattern first.
    QCOMPARE(Platform::updaterNameFilters(),
             QStringList({QStringLiteral("Updater_*"), QStringLiteral("Updater*")}));
    QVERIFY(Platform::updatePlatformName().startsWith(QStringLiteral("linux-")));
#if defined(Q_PROCESSOR_X86_64)
    QCOMPARE(Platform::updatePlatformName(), QStringLiteral("linux-x86_64"));
#endif
}

// Written out by hand because the binary has two roles, and the choice has to fall before QTest
// sees the arguments. The application object comes first, as both roles need it for events and
// processes.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // At least the flag and the tool must be there. Arguments for the tool start at index 3 and
    // may be missing.
    if (argc >= 3 && qstrcmp(argv[1], childFlag) == 0) {
        QStringList arguments;
        for (int i = 3; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        return handOverAsChild(QString::fromLocal8Bit(argv[2]), arguments);
    }
    TestElevatedStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_elevatedstart.moc"
