/*
 * Builds zip archives inside the test, unpacks them with Platform::unpackZipArchive and checks the
 * returned status together with what is really on disk. Each archive comes from TestPackages, goes
 * to a file through writeFile, and is unpacked below a temporary folder, where treeOf lists what
 * was left. The unpacking tests make their own temporary folder and share no state, so they do not
 * depend on the order in which they run. Path checking is also tested by itself, as a table of
 * recorded names and expected results.
 */
#include "testpackages.h"
#include "zipunpack.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using Platform::UnpackLimits;
using Platform::UnpackResult;
using TestPackages::Entry;
using TestPackages::RawEntry;

// QTest::addColumn and QFETCH carry values in a QVariant, so both types must be declared as
// metatypes, at global scope and before the data function that uses them as columns.
Q_DECLARE_METATYPE(Platform::UnpackResult::Status)
Q_DECLARE_METATYPE(Platform::UnpackLimits)

namespace {

// Every file and folder below `dir`, relative to it.
QStringList treeOf(const QString &dir)
{
    QStringList found;
    // Hidden and System bring in dot files, pipes and broken links, which a plain listing would
    // leave out and a test would then miss as leftovers. A folder that does not exist gives an
    // empty list, just as an empty one does.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(dir).relativeFilePath(it.next()));
    // The iterator promises no order, while the tests compare with lists written in sorted order.
    found.sort();
    return found;
}

// True only if the file opened and took every byte. WriteOnly truncates, so a second call for the
// same path replaces the earlier archive. The file is closed on return, before the unpacker opens
// it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// QtTest runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus "_data".
class TestPackageUnpacking : public QObject
{
    Q_OBJECT

private slots:
    void entryPaths_data();
    void entryPaths();
    void unpacksFilesWithTheirTimesAndModes();
    void hostileArchivesWriteNothing_data();
    void hostileArchivesWriteNothing();
    void lyingSizeStopsTheWriteAtOnce();
    void existingFilesAreNotWrittenThrough();
    void interruptionRemovesWhatWasWritten();
};

void TestPackageUnpacking::entryPaths_data()
{
    QTest::addColumn<QString>("recorded");
    // An empty result means that the name is refused.
    QTest::addColumn<QString>("checked");
    QTest::newRow("plain") << "a/b.txt"
                           << "a/b.txt";
    QTest::newRow("folder entry") << "a/b/"
                                  << "a/b";
    QTest::newRow("dot segment") << "./a"
                                 << "a";
    QTest::newRow("double slash") << "a//b"
                                  << "a/b";
    QTest::newRow("parent first") << "../x"
                                  << "";
    QTest::newRow("parent inside") << "a/../../x"
                                   << "";
    // This would resolve to "b", still inside the target, yet it is refused: a parent segment is
    // not resolved first and judged afterwards. Dot segments and double slashes, by contrast, are
    // tidied away.
    QTest::newRow("parent that stays inside") << "a/../b"
                                              << "";
    QTest::newRow("absolute") << "/abs"
                              << "";
    QTest::newRow("drive letter") << "C:/Windows/x"
                                  << "";
    // The C++ literal is the three characters a\b. A backslash is refused, not turned into a
    // slash.
    QTest::newRow("backslash") << "a\\b"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only a dot") << "."
                                << "";
}

void TestPackageUnpacking::entryPaths()
{
    QFETCH(QString, recorded);
    QFETCH(QString, checked);
    QCOMPARE(Platform::checkedEntryPath(recorded), checked);
}

void TestPackageUnpacking::unpacksFilesWithTheirTimesAndModes()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Two different times, so that one stamp used for all files would be noticed. Their seconds
    // are even because the classic zip time field counts in steps of two seconds.
    const QDateTime older(QDate(2023, 5, 1), QTime(8, 30, 0));
    const QDateTime newer(QDate(2024, 2, 1), QTime(9, 0, 0));
    const QString archive = scratch.filePath(QStringLiteral("update.zip"));
    QVERIFY(writeFile(archive,
                      TestPackages::zipWithKZip({
                          {QStringLiteral("App/version.json"), "{}", 0100644, older},
                          {QStringLiteral("App/bin/maintenance"), "#!/bin/sh\n", 0100755, newer},
                          {QStringLiteral("App/shared.txt"), "x", 0100666, older},
                          {QStringLiteral("App/empty/"), QByteArray(), 040755, older},
                      })));
    // A folder with blanks, as a user's data folder may have.
    const QString target = scratch.filePath(QStringLiteral("work folder/with blanks"));

    const UnpackResult result = Platform::unpackZipArchive(archive, target);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    // No entry names "App" or "App/bin", so they must be made as parents of the files; "App/empty"
    // exists only through its own folder entry.
    QCOMPARE(treeOf(target),
             QStringList({"App", "App/bin", "App/bin/maintenance", "App/empty", "App/shared.txt",
                          "App/version.json"}));

    QFile version(target + QStringLiteral("/App/version.json"));
    QVERIFY(version.open(QIODevice::ReadOnly));
    QCOMPARE(version.readAll(), QByteArray("{}"));
    QCOMPARE(QFileInfo(version).lastModified(), older);
    const QFileInfo tool(target + QStringLiteral("/App/bin/maintenance"));
    QCOMPARE(tool.lastModified(), newer);
    QVERIFY(tool.isExecutable());
    // Group and other never get write access from an archive.
    const QFileInfo shared(target + QStringLiteral("/App/shared.txt"));
    // The archive records 0666 for this file; without the write bits for group and other that
    // becomes 0644. The next check makes sure that the read bit for others was not dropped as
    // well.
    QVERIFY(!(shared.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    QVERIFY(shared.permissions() & QFileDevice::ReadOther);
    // Each file's digest is that of the bytes written.
    const auto sha256 = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    };
    // The digests are keyed by absolute, cleaned path. The hashes are compared whole, so a missing
    // file or an extra key, such as one for the folder "App/empty", fails the test.
    const QString root = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    QCOMPARE(result.digests,
             (QHash<QString, QByteArray>({
                 {root + QStringLiteral("/App/version.json"), sha256("{}")},
                 {root + QStringLiteral("/App/bin/maintenance"), sha256("#!/bin/sh\n")},
                 {root + QStringLiteral("/App/shared.txt"), sha256("x")},
             })));

    // An archive without Unix modes, as made on Windows, unpacks readable.
    const QString windowsArchive = scratch.filePath(QStringLiteral("windows.zip"));
    // The last value is a recorded mode of 0. Applied literally, it would leave a file that grants
    // nobody read permission.
    QVERIFY(writeFile(windowsArchive, TestPackages::rawZip({{"readme.txt", "hello", 0}})));
    const QString windowsTarget = scratch.filePath(QStringLiteral("windows"));
    QVERIFY(Platform::unpackZipArchive(windowsArchive, windowsTarget).ok());
    const QFileInfo readme(windowsTarget + QStringLiteral("/readme.txt"));
    QVERIFY(readme.isReadable());
    QCOMPARE(readme.size(), 5);
}

void TestPackageUnpacking::hostileArchivesWriteNothing_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<UnpackLimits>("limits");
    QTest::addColumn<UnpackResult::Status>("expected");

    const UnpackLimits generous;
    // Low limits that small archives can break: six one-byte files exceed five entries, and 8 MiB
    // of zeros exceed the total of 1 MiB.
    UnpackLimits small;
    small.maxEntries = 5;
    small.maxTotalBytes = 1024 * 1024;
    const QByteArray zeros(8 * 1024 * 1024, '\0');
    // Placed before the bad entry in the rows that use it, so an unpacker that wrote entries as it
    // went and did not clean up would leave a/good.txt behind.
    const Entry good {QStringLiteral("a/good.txt"), "good"};

    QTest::newRow("parent folder")
        << TestPackages::zipWithKZip({good, {QStringLiteral("../x"), "evil"}}) << generous
        << UnpackResult::UnsafeEntry;
    QTest::newRow("absolute path")
        << TestPackages::zipWithKZip({good, {QStringLiteral("/abs"), "evil"}}) << generous
        << UnpackResult::UnsafeEntry;
    QTest::newRow("parent inside a path")
        << TestPackages::zipWithKZip({good, {QStringLiteral("a/../../x"), "evil"}}) << generous
        << UnpackResult::UnsafeEntry;
    QTest::newRow("symbolic link")
        << TestPackages::zipWithKZip({good, {QStringLiteral("link"), "/etc/passwd", 0120777}})
        << generous << UnpackResult::UnsafeEntry;
    QTest::newRow("symbolic link by mode only")
        << TestPackages::rawZip({{"a/good.txt", "good"}, {"link", "/etc/passwd", 0120777}})
        << generous << UnpackResult::UnsafeEntry;
    // The type bits 0010000 mark a named pipe, as 0120000 marks a symbolic link in the rows above.
    // Neither is a regular file or a folder, so both are refused.
    QTest::newRow("named pipe") << TestPackages::rawZip(
        {{"a/good.txt", "good"}, {"pipe", "", 0010644}})
                                << generous << UnpackResult::UnsafeEntry;
    QTest::newRow("backslash path")
        << TestPackages::rawZip({{"a/good.txt", "good"}, {"..\\evil", "evil"}}) << generous
        << UnpackResult::UnsafeEntry;
    QTest::newRow("drive letter") << TestPackages::rawZip(
        {{"a/good.txt", "good"}, {"C:/evil", "evil"}})
                                  << generous << UnpackResult::UnsafeEntry;
    QTest::newRow("too many entries") << TestPackages::zipWithKZip(
        {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}})
                                      << small << UnpackResult::TooManyEntries;
    // The true size is declared here, so the total limit applies and the result is TooLarge. In
    // the next row the declared sizes add up to only 4 + 100 bytes, within the limit, and the
    // mismatch with the data gives Corrupt.
    QTest::newRow("zip bomb") << TestPackages::rawZip(
        {{"a/good.txt", "good"}, {"bomb.bin", zeros, 0100644, true}})
                              << small << UnpackResult::TooLarge;
    // The header claims 100 bytes; the data inflates to megabytes.
    QTest::newRow("zip bomb with a lying size")
        << TestPackages::rawZip({{"a/good.txt", "good"}, {"bomb.bin", zeros, 0100644, true, 100}})
        << small << UnpackResult::Corrupt;
    QTest::newRow("not a zip archive")
        << QByteArray("PK but no archive") << generous << UnpackResult::CannotOpen;
}

void TestPackageUnpacking::hostileArchivesWriteNothing()
{
    QFETCH(QByteArray, archive);
    QFETCH(UnpackLimits, limits);
    QFETCH(UnpackResult::Status, expected);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString archivePath = scratch.filePath(QStringLiteral("update.zip"));
    QVERIFY(writeFile(archivePath, archive));
    const QString target = scratch.filePath(QStringLiteral("work/unpacked"));

    const UnpackResult result = Platform::unpackZipArchive(archivePath, target, limits);
    QCOMPARE(result.status, expected);
    // Nothing inside the target and nothing beside it or above it.
    QCOMPARE(treeOf(target), QStringList());
    // The empty target folder itself stays. With the target at work/unpacked, an entry "../x"
    // would land at work/x, which only this wider listing would show.
    QCOMPARE(treeOf(scratch.path()), QStringList({"update.zip", "work", "work/unpacked"}));
}

void TestPackageUnpacking::lyingSizeStopsTheWriteAtOnce()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString archivePath = scratch.filePath(QStringLiteral("update.zip"));
    // Declared as 100 bytes, inflating to 8 MiB.
    QVERIFY(writeFile(
        archivePath,
        TestPackages::rawZip({{"bomb.bin", QByteArray(8 << 20, '\0'), 0100644, true, 100}})));
    // The poll runs once per chunk written: the write must end with the first
    // chunk past the declared size, not after the whole stream.
    int polls = 0;
    // The callback never returns true, so it counts the polls without interrupting.
    const UnpackResult result
        = Platform::unpackZipArchive(archivePath, scratch.filePath(QStringLiteral("unpacked")),
                                     UnpackLimits(), [&polls] { return ++polls < 0; });
    QCOMPARE(result.status, UnpackResult::Corrupt);
    // Writing all 8 MiB in chunks of up to 800 KiB would take more than ten polls, so a low count
    // shows that the write stopped early.
    QVERIFY2(polls < 10, qPrintable(QString::number(polls)));
}

void TestPackageUnpacking::existingFilesAreNotWrittenThrough()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString outside = scratch.filePath(QStringLiteral("outside.txt"));
    QVERIFY(writeFile(outside, "precious"));
    const QString target = scratch.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(target));
    // A link planted in the target and a file that stands there already.
    QVERIFY(QFile::link(outside, target + QStringLiteral("/linked.txt")));
    QVERIFY(writeFile(target + QStringLiteral("/present.txt"), "present"));

    // The link comes first on purpose of the check: if its failed run cleared the whole target,
    // present.txt would be gone and the second run would no longer end in WriteFailed. Cleaning up
    // may remove only what the run itself wrote.
    for (const QString &name : {QStringLiteral("linked.txt"), QStringLiteral("present.txt")}) {
        const QString archivePath = scratch.filePath(QStringLiteral("update.zip"));
        QVERIFY(writeFile(archivePath, TestPackages::zipWithKZip({{name, "from the archive"}})));
        const UnpackResult result = Platform::unpackZipArchive(archivePath, target);
        QCOMPARE(result.status, UnpackResult::WriteFailed);
    }
    // Read through its own path: an unpacker that followed the link would have replaced this text.
    QFile precious(outside);
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), QByteArray("precious"));
    QFile present(target + QStringLiteral("/present.txt"));
    QVERIFY(present.open(QIODevice::ReadOnly));
    QCOMPARE(present.readAll(), QByteArray("present"));
}

void TestPackageUnpacking::interruptionRemovesWhatWasWritten()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString archivePath = scratch.filePath(QStringLiteral("update.zip"));
    QVERIFY(writeFile(archivePath, TestPackages::standardPackage()));
    const QString target = scratch.filePath(QStringLiteral("unpacked"));

    // Interrupted once the first entries have been written.
    int polls = 0;
    // The first six polls return false and the seventh returns true. Should unpacking need fewer
    // than seven polls, it would finish and the status check would fail, so the test cannot pass
    // without a real interruption.
    const UnpackResult result = Platform::unpackZipArchive(archivePath, target, UnpackLimits(),
                                                           [&polls] { return ++polls > 6; });
    QCOMPARE(result.status, UnpackResult::Interrupted);
    QCOMPARE(treeOf(target), QStringList());
}

QTEST_GUILESS_MAIN(TestPackageUnpacking)
#include "tst_packageunpacking.moc"
