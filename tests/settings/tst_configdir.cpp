// Where the configuration and data folders are found, over real folder
// layouts below a temporary root.

#include "configdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Builds real folder trees below a temporary root, points the lookup at a folder in them with
// setApplicationDirOverride, and compares the returned paths as text. The override is shared by
// configDir, configFile, resolveConfigFile and dataDir, so a test sets it before its first lookup
// and cleanup resets it afterwards. firstExistingDir works on the list it is given and needs no
// override. Because the comparisons are textual, a path that names the right folder but still
// holds "." or ".." steps fails.
class TestConfigDir : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, even a failed one. Otherwise
    // the next one would start with an override naming a folder in a root that is already deleted.
    void cleanup() { setApplicationDirOverride(QString()); }

    void configDirFollowsLayout_data();
    void configDirFollowsLayout();
    void folderCreatedLaterIsFound();
    void absoluteNameStaysAbsolute();
    void dataDirIsBesideExecutable();
    void firstExistingDirOfLists();
};

// The executable sits in <root>/a/b/app; the candidates are app/configuration,
// b/configuration and a/configuration.
void TestConfigDir::configDirFollowsLayout_data()
{
    // Paths in the three columns are relative to the temporary root. Folders are made first, then
    // the plain files are created empty.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QString>("expected");

    QTest::newRow("beside the executable")
        << QStringList {"a/b/app/configuration"} << QStringList() << "a/b/app/configuration";
    QTest::newRow("one level up only")
        << QStringList {"a/b/configuration"} << QStringList() << "a/b/configuration";
    QTest::newRow("two levels up only")
        << QStringList {"a/configuration"} << QStringList() << "a/configuration";
    QTest::newRow("beside wins over one up")
        << QStringList {"a/b/app/configuration", "a/b/configuration"} << QStringList()
        << "a/b/app/configuration";
    QTest::newRow("beside wins over two up")
        << QStringList {"a/b/app/configuration", "a/configuration"} << QStringList()
        << "a/b/app/configuration";
    QTest::newRow("one up wins over two up") << QStringList {"a/b/configuration", "a/configuration"}
                                             << QStringList() << "a/b/configuration";
    QTest::newRow("all three") << QStringList {"a/b/app/configuration", "a/b/configuration",
                                               "a/configuration"}
                               << QStringList() << "a/b/app/configuration";
    // With no candidate present the first one is still the answer; the test function then checks
    // that it was not made.
    QTest::newRow("none: beside, not created")
        << QStringList() << QStringList() << "a/b/app/configuration";
    // A check for mere existence would stop at a/b/app/configuration. The lookup has to ask for a
    // folder, finds none one level up either, and ends at a/configuration.
    QTest::newRow("a plain file is not a folder")
        << QStringList {"a/configuration"} << QStringList {"a/b/app/configuration"}
        << "a/configuration";
}

void TestConfigDir::configDirFollowsLayout()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir rootDir(root.path());
    // Made for each row, so the executable's folder exists even when no folder is listed, and a
    // plain file has a parent to be created in.
    QVERIFY(rootDir.mkpath(QStringLiteral("a/b/app")));
    for (const QString &folder : folders)
        QVERIFY(rootDir.mkpath(folder));
    for (const QString &name : plainFiles) {
        QFile file(rootDir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    setApplicationDirOverride(rootDir.filePath(QStringLiteral("a/b/app")));

    const QString expectedDir = QDir::cleanPath(rootDir.filePath(expected));
    QCOMPARE(configDir(), expectedDir);
    // One level up could also be spelled a/b/app/../configuration; callers must get the path
    // without such steps.
    QVERIFY(!configDir().contains(QStringLiteral("..")));

    const QString settingsPath = expectedDir + QStringLiteral("/Settings.ini");
    QCOMPARE(configFile(QStringLiteral("Settings.ini")), settingsPath);
    // Whether the file exists or not, both forms give the same path.
    QCOMPARE(resolveConfigFile(QStringLiteral("Settings.ini")), settingsPath);
    // Skipped when the expected folder is absent, since opening a file for writing does not create
    // its parent folder.
    if (QFileInfo(expectedDir).isDir()) {
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(resolveConfigFile(QStringLiteral("Settings.ini")), settingsPath);
        QCOMPARE(configFile(QStringLiteral("Settings.ini")), settingsPath);
    }

    // Looking the folder up never creates one.
    if (folders.isEmpty())
        QVERIFY(!QFileInfo::exists(expectedDir));
}

void TestConfigDir::folderCreatedLaterIsFound()
{
    QTemporaryDir root;
    const QDir rootDir(root.path());
    QVERIFY(rootDir.mkpath(QStringLiteral("a/b/app")));
    setApplicationDirOverride(rootDir.filePath(QStringLiteral("a/b/app")));

    // Three calls under one override need three answers: the fallback, two levels up, then beside.
    // A result remembered from the first call would fail the second comparison.
    QCOMPARE(configDir(), rootDir.filePath(QStringLiteral("a/b/app/configuration")));
    QVERIFY(rootDir.mkpath(QStringLiteral("a/configuration")));
    QCOMPARE(configDir(), rootDir.filePath(QStringLiteral("a/configuration")));
    QVERIFY(rootDir.mkpath(QStringLiteral("a/b/app/configuration")));
    QCOMPARE(configDir(), rootDir.filePath(QStringLiteral("a/b/app/configuration")));
}

void TestConfigDir::absoluteNameStaysAbsolute()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("app/configuration")));
    setApplicationDirOverride(root.path() + QStringLiteral("/app"));

    // Neither elsewhere nor x exists, so the path has to be shortened as text, without asking the
    // disk.
    const QString absolute = root.path() + QStringLiteral("/elsewhere/./x/../state.xml");
    const QString cleaned = root.path() + QStringLiteral("/elsewhere/state.xml");
    QCOMPARE(configFile(absolute), cleaned);
    QCOMPARE(resolveConfigFile(absolute), cleaned);
    QCOMPARE(configFile(QStringLiteral("sub/../last_state.xml")),
             root.path() + QStringLiteral("/app/configuration/last_state.xml"));
}

void TestConfigDir::dataDirIsBesideExecutable()
{
    QTemporaryDir root;
    const QDir rootDir(root.path());
    // The data folder does not follow the configuration folder up the tree.
    QVERIFY(rootDir.mkpath(QStringLiteral("a/b/app")));
    // With this folder present the configuration is found one level up; a data folder placed next
    // to it would be a/b/data and fail below.
    QVERIFY(rootDir.mkpath(QStringLiteral("a/b/configuration")));
    setApplicationDirOverride(rootDir.filePath(QStringLiteral("a/b/app")));

    const QString expected = rootDir.filePath(QStringLiteral("a/b/app/data"));
    QVERIFY(!QFileInfo::exists(expected));
    // Unlike configDir, this call creates the folder it returns. The second call must accept the
    // existing folder and give the same path.
    QCOMPARE(dataDir(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(dataDir(), expected);
}

void TestConfigDir::firstExistingDirOfLists()
{
    QTemporaryDir root;
    const QString existing = root.path() + QStringLiteral("/x");
    QVERIFY(QDir().mkpath(existing));
    const QString missing = root.path() + QStringLiteral("/y/../missing");

    QCOMPARE(firstExistingDir({}), QString());
    // When nothing in the list exists, the missing entry comes back cleaned rather than an empty
    // string.
    QCOMPARE(firstExistingDir({missing}), root.path() + QStringLiteral("/missing"));
    // An existing folder wins over a missing one listed before it, and its trailing "/." is
    // removed.
    QCOMPARE(firstExistingDir({missing, existing + QStringLiteral("/.")}), existing);
    QCOMPARE(firstExistingDir({existing, missing}), existing);
}

QTEST_GUILESS_MAIN(TestConfigDir)
#include "tst_configdir.moc"
