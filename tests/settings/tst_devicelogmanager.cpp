// The operation log on real files in a folder of each test's own: the exact
// lines, naming with the counter, continuing and rotating, trimming by age
// and total size (large files are sparse), and many threads at once. A fixed
// clock stands in for the time of day.

#include "devicelogmanager.h"
#include "translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The time the log sees. fakeClock is a plain function without state of its own, so the time lives
// here, and a test moves the clock by assigning to it, even while a log file is open.
QDateTime fakeNow;

QDateTime fakeClock()
{
    return fakeNow;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A log file of the given size, sparse, last modified at the given time.
bool makeLogFile(const QString &path, qint64 size, const QDateTime &modified)
{
    // ReadWrite creates a missing file. The time is set after the resize, which would otherwise
    // leave the current time as the modification time.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.resize(size)
        && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// Changes only the modification time: ReadWrite does not truncate, so this can age a log that
// already holds lines.
bool touch(const QString &path, const QDateTime &modified)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// Sorted by name, which is the order of time stamp and then counter, so the result can be compared
// with a written list or read in the order the files were begun.
QStringList logFiles(const QString &dir)
{
    return QDir(dir).entryList({"device_log_*.log"}, QDir::Files, QDir::Name);
}

} // namespace

// Each test gets a fresh folder and the fake clock from init, prepares files with chosen sizes and
// modification times, and then drives the one shared DeviceLogManager through configure and the
// log calls. Results are read back from disk, mostly while the log is still open, so a line has to
// reach the file before its log call returns. The day a file belongs to is judged by its
// modification time, not by the date in its name; several tests make the two differ on purpose.
class TestDeviceLogManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineFormat_data();
    void lineFormat();
    void longMessagesAreCut();
    void writesExactLines();
    void newFileNamesTakeACounter();
    void restartContinuesTodaysFile_data();
    void restartContinuesTodaysFile();
    void todaysFileThatCannotBeOpenedGivesANewOne();
    void rotatesWhenTheNextLineWouldPassTheLimit();
    void failedRotationSwitchesLoggingOff();
    void removesFilesOlderThanSixtyDays();
    void ageCleanupSparesTheOpenFile();
    void trimsTotalSizeSparingTheOpenFile();
    void disabledLogCreatesNothing();
    void folderThatCannotBeMadeSwitchesLoggingOff();
    void levelNamesFollowTheTranslator();
    void threadsLogWholeLines();

private:
    QString m_dir;
    // Held by pointer so that init can replace it for each test; replacing it deletes the previous
    // test's folder.
    std::unique_ptr<QTemporaryDir> m_temp;
    // One instance serves all the tests, so its folder, open file and clock would carry over from
    // one to the next if cleanup did not reset them.
    DeviceLogManager *log = DeviceLogManager::instance();
};

void TestDeviceLogManager::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    // Only the path is set, the folder is not made. Tests that need files beforehand call mkpath;
    // the others leave it to configure, and disabledLogCreatesNothing relies on the folder being
    // absent.
    m_dir = m_temp->filePath("log");
    // Noon leaves room for the offsets used below: an hour earlier is still the same day.
    fakeNow = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0));
    log->setClockOverride(fakeClock);
}

void TestDeviceLogManager::cleanup()
{
    // Logging is switched off while this test's folder still exists; the folder is deleted only
    // when init replaces m_temp.
    log->configure(QString(), false);
    log->setClockOverride(nullptr);
}

void TestDeviceLogManager::lineFormat_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");

    // The four break characters between a and b form one run and give a single blank.
    QTest::newRow("line breaks become one blank") << 2 << "Device"
                                                  << "a\r\n\r\nb"
                                                  << "2024-05-01 08:09:10 [Error] [Device] a b\n";
    // Breaks at the ends become blanks too and nothing is trimmed: after the blank that follows
    // the category comes another for the leading break, and one stays before the line end.
    QTest::newRow("lone breaks") << 0 << "System"
                                 << "\ra\nb\r"
                                 << "2024-05-01 08:09:10 [Information] [System]  a b \n";
    // Placing the texts with chained QString::arg calls would fail here, because the %1 inside the
    // category would be replaced by a later argument.
    QTest::newRow("percent signs stay")
        << 1 << "Net %1"
        << "port %2 at 100%"
        << "2024-05-01 08:09:10 [Reminder] [Net %1] port %2 at 100%\n";
    // Levels are 0 for Information, 1 for Reminder and 2 for Error; a number outside that range,
    // on either side, is written as Information.
    QTest::newRow("unknown level") << 7 << "System"
                                   << "x"
                                   << "2024-05-01 08:09:10 [Information] [System] x\n";
    QTest::newRow("negative level") << -1 << "System"
                                    << "x"
                                    << "2024-05-01 08:09:10 [Information] [System] x\n";
}

void TestDeviceLogManager::lineFormat()
{
    QFETCH(int, level);
    QFETCH(QString, category);
    QFETCH(QString, message);
    QFETCH(QString, line);

    // Hour, minute and second include single digits, so missing zero padding would show.
    const QDateTime time(QDate(2024, 5, 1), QTime(8, 9, 10));
    QCOMPARE(DeviceLogManager::formatLine(time, level, category, message), line);
}

void TestDeviceLogManager::longMessagesAreCut()
{
    // 4096 characters is the longest message that stays uncut.
    const QString exact(4096, QLatin1Char('m'));
    QCOMPARE(DeviceLogManager::prepareMessage(exact), exact);

    const QString cut = DeviceLogManager::prepareMessage(QString(5000, QLatin1Char('m')));
    // The limit applies to the text kept, not to the result: 4096 characters plus three dots make
    // 4099.
    QCOMPARE(cut.size(), 4099);
    QCOMPARE(cut, exact + QStringLiteral("..."));

    // Breaks are folded before the length is counted.
    const QString folded = DeviceLogManager::prepareMessage(QString(4000, QLatin1Char('m'))
                                                            + QString(200, '\n') + "end");
    // Unfolded this is 4000 + 200 + 3 = 4203 characters and would be cut; folded it is 4000 + 1 +
    // 3 = 4004 and stays whole.
    QCOMPARE(folded, QString(4000, QLatin1Char('m')) + " end");
}

void TestDeviceLogManager::writesExactLines()
{
    fakeNow = QDateTime(QDate(2024, 5, 1), QTime(8, 9, 10));
    log->configure(m_dir, true);
    QVERIFY(log->isEnabled());
    QCOMPARE(QFileInfo(log->currentFilePath()).fileName(),
             QString("device_log_20240501_080910.log"));

    log->logError("Device", "a\r\n\r\nb");
    // The stamp is taken anew for each line, while the file keeps the name it got from the time of
    // configure.
    fakeNow = fakeNow.addSecs(1);
    log->logInformation("System", "Software started successfully.");
    log->logReminder("Network", "Ünïcødé 中文 %1");
    log->logInformation("Measurement", QString(5000, QLatin1Char('x')));

    // Compared as bytes, which also fixes the UTF-8 encoding and the bare newline at the line end.
    // The log is still open here, so text held back in a buffer would be missed.
    const QByteArray expected = "2024-05-01 08:09:10 [Error] [Device] a b\n"
                                "2024-05-01 08:09:11 [Information] [System] Software started "
                                "successfully.\n"
                                "2024-05-01 08:09:11 [Reminder] [Network] "
        + QString("Ünïcødé 中文 %1").toUtf8() + "\n2024-05-01 08:09:11 [Information] [Measurement] "
        + QByteArray(4096, 'x') + "...\n";
    QCOMPARE(readAll(log->currentFilePath()), expected);
}

void TestDeviceLogManager::newFileNamesTakeACounter()
{
    fakeNow = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0));
    QVERIFY(QDir().mkpath(m_dir));
    // Taken, and not today's file, so a new one is begun beside it.
    QVERIFY(makeLogFile(m_dir + "/device_log_20240501_100000.log", 10, fakeNow.addDays(-1)));

    log->configure(m_dir, true);
    // The plain name for this second is taken, so the counter starts at 001; the existing file
    // must not be overwritten or appended to.
    QCOMPARE(QFileInfo(log->currentFilePath()).fileName(),
             QString("device_log_20240501_100000_001.log"));
    log->logInformation("System", "one");

    // After close a line begins a new file, the next free number.
    log->close();
    QVERIFY(log->currentFilePath().isEmpty());
    // Unlike configure, a line after close does not continue today's file, though _001 is far
    // below the size limit. The clock has not moved, so the plain name and _001 are both taken and
    // _002 follows.
    log->logInformation("System", "two");
    QCOMPARE(QFileInfo(log->currentFilePath()).fileName(),
             QString("device_log_20240501_100000_002.log"));
    QCOMPARE(logFiles(m_dir),
             QStringList({"device_log_20240501_100000.log", "device_log_20240501_100000_001.log",
                          "device_log_20240501_100000_002.log"}));
    QVERIFY(readAll(m_dir + "/device_log_20240501_100000_002.log").endsWith("] two\n"));
}

void TestDeviceLogManager::restartContinuesTodaysFile_data()
{
    QTest::addColumn<qint64>("size");
    // Shifts the modification time only; the file name stays the same in all rows.
    QTest::addColumn<int>("daysOld");
    QTest::addColumn<bool>("continued");

    QTest::newRow("today, 3 MiB") << qint64(3 * 1024 * 1024) << 0 << true;
    // 60 bytes below the limit. The restart line takes 51, giving 10485751, so it still fits and
    // causes no rotation.
    QTest::newRow("today, just below 10 MiB") << qint64(10485700) << 0 << true;
    // 10 * 1024 * 1024 bytes: a file that has reached the limit exactly is full and is not
    // continued.
    QTest::newRow("today, 10 MiB") << qint64(10485760) << 0 << false;
    QTest::newRow("yesterday, 3 MiB") << qint64(3 * 1024 * 1024) << 1 << false;
}

void TestDeviceLogManager::restartContinuesTodaysFile()
{
    QFETCH(qint64, size);
    QFETCH(int, daysOld);
    QFETCH(bool, continued);

    QVERIFY(QDir().mkpath(m_dir));
    const QString older = m_dir + "/device_log_20240401_090000.log";
    // Named for 30 April, yet in the rows with daysOld 0 it was modified on 1 May at 11:00 and
    // counts as today's.
    const QString newest = m_dir + "/device_log_20240430_090000.log";
    QVERIFY(makeLogFile(older, 100, fakeNow.addDays(-30)));
    QVERIFY(makeLogFile(newest, size, fakeNow.addDays(-daysOld).addSecs(-3600)));

    log->configure(m_dir, true);
    QCOMPARE(log->currentFilePath() == newest, continued);
    log->logInformation("System", "restart");
    if (continued) {
        QCOMPARE(log->currentFilePath(), newest);
        QCOMPARE(QFileInfo(newest).size(),
                 size + qint64(strlen("2024-05-01 12:00:00 [Information] [System] restart\n")));
    } else {
        QCOMPARE(QFileInfo(log->currentFilePath()).fileName(),
                 QString("device_log_20240501_120000.log"));
        QCOMPARE(QFileInfo(newest).size(), size);
    }
    // Only the newest file is a candidate for continuing; the older one must be left as it was.
    QCOMPARE(QFileInfo(older).size(), qint64(100));
}

void TestDeviceLogManager::todaysFileThatCannotBeOpenedGivesANewOne()
{
    // Today's newest file is a running program, which the system refuses to
    // open for writing to anyone (file permissions would not stop a test
    // run by root).
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (program.isEmpty())
        QSKIP("no sleep program to run");
    QVERIFY(QDir().mkpath(m_dir));
    const QString busy = m_dir + "/device_log_20240501_090000.log";
    // QFile::copy takes over the permissions as well, so the copy can be run.
    QVERIFY(QFile::copy(program, busy));
    // Dated an hour ago, so configure sees it as today's file. This has to come before the program
    // starts, because touch itself opens the file for writing.
    QVERIFY(touch(busy, fakeNow.addSecs(-3600)));
    const QByteArray before = readAll(busy);
    QProcess running;
    // Sleeps far longer than the test needs and is killed at its end.
    running.start(busy, {QStringLiteral("60")});
    if (!running.waitForStarted(10000))
        QSKIP("programs cannot run from the temporary folder");
    QFile probe(busy);
    // Append mode opens without truncating, so the probe leaves the contents alone. If it
    // succeeds, the file is no obstacle to the log and the test has nothing to show; the process
    // is stopped first because QSKIP leaves the function.
    if (probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        running.kill();
        running.waitForFinished(10000);
        QSKIP("this system lets a running program be opened for writing");
    }

    log->configure(m_dir, true);
    QVERIFY(log->isEnabled());
    const QString fresh = m_dir + "/device_log_20240501_120000.log";
    QCOMPARE(log->currentFilePath(), fresh);
    log->logInformation("System", "restart");
    QCOMPARE(readAll(fresh), QByteArray("2024-05-01 12:00:00 [Information] [System] restart\n"));
    // The failed attempt to open the file must not have altered it.
    QCOMPARE(readAll(busy), before);

    running.kill();
    running.waitForFinished(10000);
}

void TestDeviceLogManager::rotatesWhenTheNextLineWouldPassTheLimit()
{
    QVERIFY(QDir().mkpath(m_dir));
    const QString full = m_dir + "/device_log_20240501_080000.log";
    // Leaves exactly 60 bytes up to the limit of 10485760.
    QVERIFY(makeLogFile(full, 10485700, fakeNow.addSecs(-3600)));
    log->configure(m_dir, true);
    QCOMPARE(log->currentFilePath(), full);

    // 43 bytes of time, level and category, 16 of message, the line end:
    // exactly up to the limit, which a file may reach.
    log->logInformation("System", QString(16, QLatin1Char('f')));
    QCOMPARE(QFileInfo(full).size(), qint64(10485760));
    QCOMPARE(log->currentFilePath(), full);

    // 43 bytes of time, level and category, 56 of message and the line end make 100.
    const QString hundred = QString(56, QLatin1Char('h'));
    QCOMPARE(DeviceLogManager::formatLine(fakeNow, 0, "System", hundred).toUtf8().size(), 100);
    log->logInformation("System", hundred);
    // The full file gets no part of the line: a line goes whole into one file, here the new one
    // named after the clock.
    QCOMPARE(QFileInfo(full).size(), qint64(10485760));
    const QString next = m_dir + "/device_log_20240501_120000.log";
    QCOMPARE(log->currentFilePath(), next);
    QCOMPARE(readAll(next), DeviceLogManager::formatLine(fakeNow, 0, "System", hundred).toUtf8());
}

void TestDeviceLogManager::failedRotationSwitchesLoggingOff()
{
    QVERIFY(QDir().mkpath(m_dir));
    const QString full = m_dir + "/device_log_20240501_080000.log";
    QVERIFY(makeLogFile(full, 10485700, fakeNow.addSecs(-3600)));
    log->configure(m_dir, true);
    QCOMPARE(log->currentFilePath(), full);

    // The folder goes away (a removed stick, a deleted folder) while the
    // full file is open: the line that needs a new file cannot have one.
    const QString moved = m_dir + ".moved";
    // Renaming rather than deleting keeps the contents, so the folder can be put back further
    // down.
    QVERIFY(QDir().rename(m_dir, moved));
    // 43 + 100 + 1 = 144 bytes do not fit into the 60 left, so rotation is due. It does not make
    // the folder again, as configure would, and therefore fails.
    log->logInformation("System", QString(100, QLatin1Char('x')));
    QVERIFY(!log->isEnabled());
    QVERIFY(log->currentFilePath().isEmpty());

    // Logging stays off, even once a new file could be made again, until
    // the next configure.
    QVERIFY(QDir().rename(moved, m_dir));
    log->logError("Device", "dropped");
    QVERIFY(!log->isEnabled());
    // Dropped lines are not kept for later: no second file appears and the full one has not grown.
    QCOMPARE(logFiles(m_dir), QStringList {QFileInfo(full).fileName()});
    QCOMPARE(QFileInfo(full).size(), qint64(10485700));

    log->configure(m_dir, true);
    QVERIFY(log->isEnabled());
    log->logInformation("System", "back");
    // The line takes 43 + 4 + 1 = 48 bytes, which fits into the 60 left, so the same file is
    // continued.
    QCOMPARE(log->currentFilePath(), full);
    QCOMPARE(QFileInfo(full).size(),
             10485700 + qint64(strlen("2024-05-01 12:00:00 [Information] [System] back\n")));
}

void TestDeviceLogManager::removesFilesOlderThanSixtyDays()
{
    QVERIFY(QDir().mkpath(m_dir));
    const QString old = m_dir + "/device_log_20240301_120000.log";
    const QString recent = m_dir + "/device_log_20240303_120000.log";
    const QString other = m_dir + "/notes.txt";
    // One day on either side of the limit: 61 days old goes, 59 stays. The third file is far
    // older, but its name does not match the log pattern, so it is spared.
    QVERIFY(makeLogFile(old, 10, fakeNow.addDays(-61)));
    QVERIFY(makeLogFile(recent, 10, fakeNow.addDays(-59)));
    QVERIFY(makeLogFile(other, 10, fakeNow.addDays(-400)));

    // Configuring the log already runs the cleanup; no line has to be written first.
    log->configure(m_dir, true);
    QVERIFY(!QFile::exists(old));
    QVERIFY(QFile::exists(recent));
    QVERIFY(QFile::exists(other));
}

void TestDeviceLogManager::ageCleanupSparesTheOpenFile()
{
    QVERIFY(QDir().mkpath(m_dir));
    const QString old = m_dir + "/device_log_20240301_120000.log";
    // 30 days is young enough to survive the cleanup in configure, and too old to be continued, so
    // a second file is opened beside it.
    QVERIFY(makeLogFile(old, 10, fakeNow.addDays(-30)));
    log->configure(m_dir, true);
    const QString open = log->currentFilePath();
    log->logInformation("System", "first");

    // Both files look 61 days old by the first line of the next day; only
    // the one not being written goes.
    fakeNow = fakeNow.addDays(1);
    QVERIFY(touch(old, fakeNow.addDays(-61)));
    // Has to follow the first line, since writing it set the modification time anew.
    QVERIFY(touch(open, fakeNow.addDays(-61)));
    log->logInformation("System", "second");

    QVERIFY(!QFile::exists(old));
    QVERIFY(QFile::exists(open));
    // A new day alone does not begin a new file; both days' lines stand in the same one.
    QCOMPARE(log->currentFilePath(), open);
    QCOMPARE(readAll(open),
             QByteArray("2024-05-01 12:00:00 [Information] [System] first\n"
                        "2024-05-02 12:00:00 [Information] [System] second\n"));
}

void TestDeviceLogManager::trimsTotalSizeSparingTheOpenFile()
{
    QVERIFY(QDir().mkpath(m_dir));
    // Twenty files of 10 000 000 bytes stay below 200 MiB; the newest is
    // today's and is continued.
    QStringList files;
    // 20 * 10 000 000 = 200 000 000 bytes, below 200 MiB, which is 209 715 200. Modification times
    // run from 19 days ago for i = 0 to today at 11:00 for i = 19.
    for (int i = 0; i < 20; ++i) {
        const QString path = m_dir
            + QStringLiteral("/device_log_202404%1_120000.log").arg(i + 1, 2, 10, QLatin1Char('0'));
        QVERIFY(makeLogFile(path, 10000000, fakeNow.addDays(i - 19).addSecs(-3600)));
        files << path;
    }
    log->configure(m_dir, true);
    QCOMPARE(logFiles(m_dir).size(), 20);
    const QString open = files.last();
    QCOMPARE(log->currentFilePath(), open);

    // The open file becomes the oldest, a twenty-first brings the total to
    // 210 000 000 bytes, and the first line of the next day cleans up.
    QVERIFY(touch(open, fakeNow.addDays(-30)));
    QVERIFY(
        makeLogFile(m_dir + "/device_log_20240501_113000.log", 10000000, fakeNow.addSecs(-1800)));
    fakeNow = fakeNow.addDays(1);
    log->logInformation("System", "next day");

    QVERIFY(QFile::exists(open));
    // Removing one file would already bring the total back to 200 000 000, below 200 MiB, yet
    // trimming goes on: the three oldest files other than the open one go.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(!QFile::exists(files.at(i)), qPrintable(files.at(i)));
    for (int i = 3; i < 20; ++i)
        QVERIFY2(QFile::exists(files.at(i)), qPrintable(files.at(i)));
    qint64 total = 0;
    for (const QString &name : logFiles(m_dir))
        total += QFileInfo(QDir(m_dir).filePath(name)).size();
    const qint64 line = strlen("2024-05-02 12:00:00 [Information] [System] next day\n");
    // 21 files less three leave 18 of 10 000 000 bytes each, plus the line just written.
    QCOMPARE(total, qint64(180000000) + line);
    QCOMPARE(log->currentFilePath(), open);
}

void TestDeviceLogManager::disabledLogCreatesNothing()
{
    log->configure(m_dir, false);
    QVERIFY(!log->isEnabled());
    log->logError("Device", "dropped");
    log->logInformation("System", "dropped");
    // A log that is switched off must not even create its folder.
    QVERIFY(!QFileInfo::exists(m_dir));
    QVERIFY(log->currentFilePath().isEmpty());
}

void TestDeviceLogManager::folderThatCannotBeMadeSwitchesLoggingOff()
{
    // A plain file where a parent folder is needed makes creation fail for any user, including
    // root, whom permissions would not stop.
    const QString blocker = m_temp->filePath("blocker");
    QVERIFY(makeLogFile(blocker, 0, fakeNow));
    log->configure(blocker + "/log", true);
    QVERIFY(!log->isEnabled());
    log->logError("Device", "dropped");
    QVERIFY(log->currentFilePath().isEmpty());

    // The next configure starts afresh.
    log->configure(m_dir, true);
    QVERIFY(log->isEnabled());
}

void TestDeviceLogManager::levelNamesFollowTheTranslator()
{
    QFile workbook(QStringLiteral(CORVALIS_LANGUAGE_WORKBOOK));
    QVERIFY2(workbook.open(QIODevice::ReadOnly), qPrintable(workbook.fileName()));
    Translator translator;
    QVERIFY(translator.loadWorkbook(&workbook));
    translator.setLanguage("zh_CN");
    // The level names are looked up through the application, so the translator has to be installed
    // before the lines are logged.
    QCoreApplication::installTranslator(&translator);

    fakeNow = QDateTime(QDate(2024, 5, 1), QTime(8, 9, 10));
    log->configure(m_dir, true);
    // Only the level name is translated; category and message are written as passed, whichever
    // language they are in.
    log->logError("设备", "失败");
    log->logReminder("System", "r");
    log->logInformation("System", "i");
    // The names were fixed when the lines were written, so removing the translator now leaves the
    // file unchanged.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(QString::fromUtf8(readAll(log->currentFilePath())),
             QString("2024-05-01 08:09:10 [错误] [设备] 失败\n"
                     "2024-05-01 08:09:10 [提醒] [System] r\n"
                     "2024-05-01 08:09:10 [信息] [System] i\n"));
}

void TestDeviceLogManager::threadsLogWholeLines()
{
    // Enough text to pass 10 MiB once, so rotation runs under contention too.
    constexpr int threadCount = 8;
    // 8 * 500 * 3000 = 12 000 000 bytes of filler alone, more than one file may hold but less than
    // two.
    constexpr int linesPerThread = 500;
    const QString filler(3000, QLatin1Char('x'));
    // The real clock runs here, so the stamps are not known beforehand and the pattern below
    // checks only their form.
    log->setClockOverride(nullptr);
    log->configure(m_dir, true);

    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop changes it while earlier threads are still
        // running.
        threads.emplace_back(QThread::create([this, t, filler] {
            for (int i = 0; i < linesPerThread; ++i) {
                const QString category = QStringLiteral("Thread %1").arg(t);
                // At most three digits, a blank and 3000 characters, below the 4096 at which a
                // message would be cut.
                const QString message = QStringLiteral("%1 %2").arg(i).arg(filler);
                if (i % 3 == 0)
                    log->logError(category, message);
                else
                    log->logInformation(category, message);
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait(120000));
    // Comes after the waits, because a line logged after close would begin another file.
    log->close();

    const QStringList files = logFiles(m_dir);
    QVERIFY2(files.size() >= 2, qPrintable(files.join(' ')));
    // Anchored at both ends, so a line mixed with another thread's text does not match. Capture 2
    // is the thread, one digit being enough for eight, and capture 3 is its line number.
    const QRegularExpression pattern(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\[(Information|Error)\\] \\[Thread (\\d)\\] "
        "(\\d+) x{3000}$");
    // The line number expected next from each thread. It carries on from file to file, which works
    // because logFiles lists them in the order they were begun.
    QVector<int> next(threadCount, 0);
    int lines = 0;
    for (const QString &name : files) {
        const QByteArray content = readAll(QDir(m_dir).filePath(name));
        // Reaching the limit exactly is allowed, passing it is not.
        QVERIFY(content.size() <= DeviceLogManager::maxFileBytes);
        QVERIFY(content.endsWith('\n'));
        // The last newline is taken off first; split would otherwise add an empty line that fails
        // the pattern.
        const QList<QByteArray> fileLines = content.left(content.size() - 1).split('\n');
        for (const QByteArray &line : fileLines) {
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
            QVERIFY2(match.hasMatch(), line.left(120).constData());
            const int thread = match.captured(2).toInt();
            const int sequence = match.captured(3).toInt();
            // Every thread's lines arrive whole and in the order it wrote them.
            QCOMPARE(sequence, next[thread]);
            ++next[thread];
            ++lines;
        }
    }
    // With the sequence check above, the count shows that no line was lost, not even at the end of
    // a thread's run or at the rotation.
    QCOMPARE(lines, threadCount * linesPerThread);
}

QTEST_GUILESS_MAIN(TestDeviceLogManager)
#include "tst_devicelogmanager.moc"
