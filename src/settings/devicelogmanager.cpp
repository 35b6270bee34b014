/*
 * Appends formatted lines to one open file and starts another when that one is full. Public
 * methods that touch the state lock m_mutex and then call private ones that rely on it; the mutex
 * is not recursive, so a private method calling such a public one would deadlock. Until configure
 * enables logging, lines are dropped. A file that cannot be opened switches logging off until the
 * next configure.
 */
#include "devicelogmanager.h"

#include "configdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

const QStringList &logFilePatterns()
{
    static const QStringList patterns {QStringLiteral("device_log_*.log")};
    return patterns;
}

} // namespace

DeviceLogManager *DeviceLogManager::instance()
{
    static DeviceLogManager manager;
    return &manager;
}

DeviceLogManager::DeviceLogManager() = default;

DeviceLogManager::~DeviceLogManager()
{
    QMutexLocker locker(&m_mutex);
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
    }
}

void DeviceLogManager::configure(const QString &logDir, bool enabled)
{
    QMutexLocker locker(&m_mutex);
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
        // m_logDir still names the previous folder here, so this tidies the old place before the
        // switch. With the file closed, no file is exempt.
        cleanupOldLogs();
    }
    m_logDir = QDir::cleanPath(logDir);
    m_enabled = enabled;
    m_lastCleanupDate = QDate();
    if (!m_enabled)
        return;
    if (!QDir().mkpath(m_logDir)) {
        m_enabled = false;
        return;
    }
    cleanupOldLogs();

    // QDir::Time sorts the newest first, so first() below is the file written last.
    const QFileInfoList files
        = QDir(m_logDir).entryInfoList(logFilePatterns(), QDir::Files, QDir::Time);
    if (!files.isEmpty()) {
        const QFileInfo &newest = files.first();
        // Continuing needs a file last written today, with room left, that also opens. If one of
        // these fails, control falls through to a new file.
        if (newest.lastModified().date() == now().date() && newest.size() < maxFileBytes
            && openForAppend(newest.filePath()))
            return;
    }
    if (!openForAppend(makeLogFilePath(now())))
        m_enabled = false;
}

void DeviceLogManager::logInformation(const QString &category, const QString &message)
{
    QMutexLocker locker(&m_mutex);
    write(Information, category, message);
}

void DeviceLogManager::logReminder(const QString &category, const QString &message)
{
    QMutexLocker locker(&m_mutex);
    write(Reminder, category, message);
}

void DeviceLogManager::logError(const QString &category, const QString &message)
{
    QMutexLocker locker(&m_mutex);
    write(Error, category, message);
}

void DeviceLogManager::close()
{
    QMutexLocker locker(&m_mutex);
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
    }
}

QString DeviceLogManager::currentFilePath() const
{
    QMutexLocker locker(&m_mutex);
    return m_file.isOpen() ? m_file.fileName() : QString();
}

bool DeviceLogManager::isEnabled() const
{
    QMutexLocker locker(&m_mutex);
    return m_enabled;
}

void DeviceLogManager::setClockOverride(Clock clock)
{
    QMutexLocker locker(&m_mutex);
    m_clock = clock;
}

QString DeviceLogManager::defaultLogDir()
{
    return QDir::cleanPath(QDir(applicationDir()).filePath(QStringLiteral("log")));
}

QString DeviceLogManager::levelName(int level)
{
    switch (level) {
    case Reminder:
        return QCoreApplication::translate("DeviceLogManager", "Reminder");
    case Error:
        return QCoreApplication::translate("DeviceLogManager", "Error");
    default:
        return QCoreApplication::translate("DeviceLogManager", "Information");
    }
}

QString DeviceLogManager::prepareMessage(const QString &message)
{
    QString text;
    // Room for the longest result: maxMessageLength characters plus the three dots.
    text.reserve(qMin(message.size(), maxMessageLength + 3));
    bool inBreak = false;
    for (const QChar c : message) {
        // inBreak makes a run count once, so "a\r\n\r\nb" becomes "a b" and an entry stays on one
        // line of the file.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (!inBreak)
                text.append(QLatin1Char(' '));
            inBreak = true;
            continue;
        }
        inBreak = false;
        text.append(c);
    }
    // The length is checked after line breaks are merged. A text of exactly 4096 characters stays
    // whole; one of 4097 becomes 4096 plus the dots.
    if (text.size() > maxMessageLength) {
        text.truncate(maxMessageLength);
        text.append(QLatin1String("..."));
    }
    return text;
}

QString DeviceLogManager::formatLine(const QDateTime &time, int level, const QString &category,
                                     const QString &message)
{
    // One pass of arg(), so a "%1" in the category or message stays as is.
    return QStringLiteral("%1 [%2] [%3] %4\n")
        .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), levelName(level), category,
             prepareMessage(message));
}

// Expects the mutex held. Cleanup comes before the file is opened or rotated, and each step that
// fails to give an open file drops the line.
void DeviceLogManager::write(int level, const QString &category, const QString &message)
{
    if (!m_enabled)
        return;
    const QDateTime time = now();
    // The first line of a new day triggers the cleanup, which records the day itself, so later
    // lines that day skip it.
    if (time.date() != m_lastCleanupDate)
        cleanupOldLogs();

    // Converted before the size check because the limit counts bytes, and one character may take
    // several in UTF-8.
    const QByteArray bytes = formatLine(time, level, category, message).toUtf8();
    if (!m_file.isOpen() && !rotate())
        return;
    // An empty file takes any line, so one overlong line cannot make every
    // following line rotate again.
    const qint64 size = m_file.size();
    // A file may reach the limit exactly: at 10485700 bytes a line of 60 still fits, while one of
    // 61 goes to a new file.
    if (size > 0 && size + bytes.size() > maxFileBytes && !rotate())
        return;
    m_file.write(bytes);
    // Flushing after each line keeps it from being lost in Qt's buffer if the program dies.
    m_file.flush();
}

// Closes the current file, if there is one, and opens a new one; also used to open a file after
// close().
bool DeviceLogManager::rotate()
{
    if (!m_enabled)
        return false;
    if (m_file.isOpen()) {
        m_file.flush();
        m_file.close();
        // The file just closed is now an ordinary old log, so the cleanup counts it and may delete
        // it.
        cleanupOldLogs();
    }
    if (openForAppend(makeLogFilePath(now())))
        return true;
    // Turning logging off here keeps every later line from trying the failed open again.
    m_enabled = false;
    return false;
}

QString DeviceLogManager::makeLogFilePath(const QDateTime &now) const
{
    const QDir dir(m_logDir);
    const QString base
        = QStringLiteral("device_log_%1").arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss")));
    // The name is only precise to the second, so files begun within the same second get _001, _002
    // and so on. This keeps a new file from continuing an existing one.
    QString path = dir.filePath(base + QStringLiteral(".log"));
    for (int counter = 1; QFileInfo::exists(path); ++counter)
        path = dir.filePath(
            QStringLiteral("%1_%2.log").arg(base).arg(counter, 3, 10, QLatin1Char('0')));
    return path;
}

// Works in two passes, first by age and then by total size, and spares the open file in both.
void DeviceLogManager::cleanupOldLogs()
{
    // An empty folder name would make QDir mean the working directory. Returning early also leaves
    // m_lastCleanupDate alone, so the next line tries again.
    if (m_logDir.isEmpty() || !QFileInfo(m_logDir).isDir())
        return;
    const QDir dir(m_logDir);
    // Absolute, to be comparable with the listed entries. With no file open it is empty and
    // matches none of them.
    const QString current = m_file.isOpen() ? QFileInfo(m_file).absoluteFilePath() : QString();
    const QDateTime time = now();

    const QDateTime cutoff = time.addDays(-maxAgeDays);
    const QFileInfoList byAge
        = dir.entryInfoList(logFilePatterns(), QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo &info : byAge) {
        if (info.absoluteFilePath() != current && info.lastModified() < cutoff)
            QFile::remove(info.absoluteFilePath());
    }

    // Listed again so that the total leaves out files the age pass removed. Reversed time order
    // puts the oldest first.
    const QFileInfoList bySize
        = dir.entryInfoList(logFilePatterns(), QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &info : bySize)
        total += info.size();
    // Trimming starts above 200 MiB but goes on down to 180 MiB, which leaves 20 MiB of room
    // before the next trim.
    if (total > trimAboveBytes) {
        for (const QFileInfo &info : bySize) {
            if (total <= trimToBytes)
                break;
            if (info.absoluteFilePath() == current)
                continue;
            // Only a successful removal lowers the total, so a file that cannot be deleted makes
            // the loop go on to newer ones.
            if (QFile::remove(info.absoluteFilePath()))
                total -= info.size();
        }
    }
    m_lastCleanupDate = time.date();
}

// The file must be closed before this, since QFile cannot change its name while open. Append mode
// keeps the earlier lines of a continued file.
bool DeviceLogManager::openForAppend(const QString &path)
{
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

QDateTime DeviceLogManager::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}
