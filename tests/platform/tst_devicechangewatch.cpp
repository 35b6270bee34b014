// The watch that tells whether the system's devices may have changed: which
// changes of a watched folder it reports, and that it answers yes whenever it
// cannot tell. Run on a folder of its own, with real files and the kernel's
// real notifications.

#include "devicechangewatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Platform::DeviceChangeWatch;

namespace {

// Returns true only when the file opens and accepts the whole content. With the default empty
// content write() returns 0, which equals the size, so creating an empty file counts as success.
// An existing file of that name is emptied first.
bool createFile(const QString &path, const QByteArray &content = QByteArray())
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// The cases share no state: each builds its own watch, and all but the last point it at folders
// below a temporary directory that goes away at the end. A working watch answers yes to the first
// takeChanges(), so a case must take that answer before a later yes can prove anything.
class TestDeviceChangeWatch : public QObject
{
    Q_OBJECT

private slots:
    void changesOfTheFolder_data();
    void changesOfTheFolder();
    void lostEventsCountAsAChange();
    void cannotTellWithoutAFolder();
    void folderGoneMeansAlwaysChanged();
    void systemDeviceFoldersAreWatched();
};

using FolderChange = std::function<bool(const QDir &folder, const QDir &outside)>;
// Lets QTest store the function in a QVariant for the "change" column. It has to stand at global
// scope, before the first addColumn and QFETCH that name the type.
Q_DECLARE_METATYPE(FolderChange)

// The folder holds a file "ttyS0" and a folder "by-id" when the watch starts.
void TestDeviceChangeWatch::changesOfTheFolder_data()
{
    // Each change returns whether it could be carried out, so a failed file operation is told
    // apart from a wrong answer of the watch.
    QTest::addColumn<FolderChange>("change");
    QTest::addColumn<bool>("reported");

    // The control row: with no change at all the same steps must end in a no.
    QTest::newRow("nothing") << FolderChange([](const QDir &, const QDir &) { return true; })
                             << false;
    QTest::newRow("entry added") << FolderChange([](const QDir &folder, const QDir &) {
        return createFile(folder.filePath(QStringLiteral("ttyUSB0")));
    }) << true;
    QTest::newRow("entry removed") << FolderChange([](const QDir &folder, const QDir &) {
        return QFile::remove(folder.filePath(QStringLiteral("ttyS0")));
    }) << true;
    QTest::newRow("entry renamed") << FolderChange([](const QDir &folder, const QDir &) {
        return QFile::rename(folder.filePath(QStringLiteral("ttyS0")),
                             folder.filePath(QStringLiteral("ttyS1")));
    }) << true;
    QTest::newRow("entry moved in") << FolderChange([](const QDir &folder, const QDir &outside) {
        // The file is made outside first, so the watched folder sees a move and no creation. Both
        // folders lie below one temporary directory, which keeps this a plain rename.
        return createFile(outside.filePath(QStringLiteral("c188:0")))
            && QFile::rename(outside.filePath(QStringLiteral("c188:0")),
                             folder.filePath(QStringLiteral("c188:0")));
    }) << true;
    QTest::newRow("entry moved out") << FolderChange([](const QDir &folder, const QDir &outside) {
        return QFile::rename(folder.filePath(QStringLiteral("ttyS0")),
                             outside.filePath(QStringLiteral("ttyS0")));
    }) << true;
    QTest::newRow("folder added") << FolderChange([](const QDir &folder, const QDir &) {
        return folder.mkdir(QStringLiteral("serial"));
    }) << true;
    // A program writing to a device node changes no device.
    QTest::newRow("entry written") << FolderChange([](const QDir &folder, const QDir &) {
        // Append leaves the existing content alone, and ttyS0 is already there, so opening it
        // creates no entry. The text is 13 bytes long, newline included.
        QFile file(folder.filePath(QStringLiteral("ttyS0")));
        return file.open(QIODevice::Append) && file.write("UNIT:POW DBM\n") == 13;
    }) << false;
    QTest::newRow("entry's permissions changed")
        << FolderChange([](const QDir &folder, const QDir &) {
               return QFile::setPermissions(folder.filePath(QStringLiteral("ttyS0")),
                                            QFileDevice::ReadOwner);
           })
        << false;
    QTest::newRow("entry added in a folder below")
        << FolderChange([](const QDir &folder, const QDir &) {
               // The entry appears in by-id, one level down. The expected no fixes that a watch
               // covers the entries of its own folder and not those of its subfolders.
               return createFile(folder.filePath(QStringLiteral("by-id/usb-meter")));
           })
        << false;
}

void TestDeviceChangeWatch::changesOfTheFolder()
{
    QFETCH(FolderChange, change);
    QFETCH(bool, reported);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir top(root.path());
    QVERIFY(top.mkdir(QStringLiteral("dev")) && top.mkdir(QStringLiteral("elsewhere")));
    const QDir folder(top.filePath(QStringLiteral("dev")));
    const QDir outside(top.filePath(QStringLiteral("elsewhere")));
    QVERIFY(createFile(folder.filePath(QStringLiteral("ttyS0")), "x"));
    QVERIFY(folder.mkpath(QStringLiteral("by-id")));

    // The watch starts only once the folder is filled, so ttyS0 and by-id belong to its starting
    // state.
    DeviceChangeWatch watch({folder.path()});
    QVERIFY(watch.isWatching());
    // Nothing has been listed yet.
    QVERIFY(watch.takeChanges());
    // Taking the changes uses them up. This no is the baseline that lets the next yes be credited
    // to the change under test.
    QVERIFY(!watch.takeChanges());

    QVERIFY(change(folder, outside));
    // The kernel queues the event before the call that made it returns.
    QCOMPARE(watch.takeChanges(), reported);
    // One call must drain everything a change caused. A rename, for example, queues one event for
    // the old name and one for the new, yet gives a single yes.
    QVERIFY(!watch.takeChanges());
    QVERIFY(watch.isWatching());
}

void TestDeviceChangeWatch::lostEventsCountAsAChange()
{
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    QVERIFY(limitFile.open(QIODevice::ReadOnly));
    // toInt() gives 0 for text that is no number, so the check below also catches an unreadable
    // limit.
    const int limit = limitFile.readAll().trimmed().toInt();
    QVERIFY(limit > 0);
    // The loop below creates one file more than the limit, so this bounds the time and the inodes
    // the case may use.
    if (limit > 100000)
        QSKIP("the kernel queues too many events to overflow here");

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    DeviceChangeWatch watch({folder.path()});
    QVERIFY(watch.takeChanges());
    // Runs limit + 1 times: a limit of 16384 gives 16385 files. Each name is new, so the kernel
    // cannot merge the events, and nothing is read until the loop is done.
    for (int i = 0; i <= limit; ++i)
        QVERIFY(createFile(QDir(folder.path()).filePath(QString::number(i))));

    QVERIFY(watch.takeChanges());
    // The watch itself still stands: once read, quiet again.
    QVERIFY(!watch.takeChanges());
    QVERIFY(watch.isWatching());
}

void TestDeviceChangeWatch::cannotTellWithoutAFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(createFile(QDir(root.path()).filePath(QStringLiteral("a file"))));

    // Three ways to have nothing to watch: an empty list, a path that does not exist, and a path
    // that is a plain file.
    for (const QStringList &folders :
         {QStringList(), QStringList {QDir(root.path()).filePath(QStringLiteral("missing"))},
          QStringList {QDir(root.path()).filePath(QStringLiteral("a file"))}}) {
        DeviceChangeWatch watch(folders);
        QVERIFY2(!watch.isWatching(), qPrintable(folders.join(QLatin1Char(' '))));
        QVERIFY(watch.takeChanges());
        // The second yes is the telling one, since a working watch would also say yes once and
        // then fall quiet.
        QVERIFY(watch.takeChanges());
    }
}

void TestDeviceChangeWatch::folderGoneMeansAlwaysChanged()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir top(root.path());
    QVERIFY(top.mkdir(QStringLiteral("dev")) && top.mkdir(QStringLiteral("udev")));
    // Two folders are watched and only one is removed later, so the case also shows that losing a
    // single folder is enough to end the watching.
    DeviceChangeWatch watch(
        {top.filePath(QStringLiteral("dev")), top.filePath(QStringLiteral("udev"))});
    QVERIFY(watch.takeChanges());
    // Without this no, the yes after the rmdir could be left over from the start.
    QVERIFY(!watch.takeChanges());

    QVERIFY(top.rmdir(QStringLiteral("udev")));
    QVERIFY(watch.takeChanges());
    QVERIFY(!watch.isWatching());
    // A folder that comes back is a new one, which nothing watches.
    QVERIFY(top.mkdir(QStringLiteral("udev")));
    QVERIFY(watch.takeChanges());
    // Asked twice because the yes must last: one answer alone could come from an event still
    // queued.
    QVERIFY(watch.takeChanges());
}

void TestDeviceChangeWatch::systemDeviceFoldersAreWatched()
{
    QVERIFY(DeviceChangeWatch::deviceFolders().contains(QStringLiteral("/dev")));
    // Built without a folder list, the watch has to find folders on the running system, so this
    // case depends on the machine it runs on.
    DeviceChangeWatch watch;
    QVERIFY(watch.isWatching());
    QVERIFY(watch.takeChanges());
}

// No window is involved, so the plain core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestDeviceChangeWatch)
#include "tst_devicechangewatch.moc"
