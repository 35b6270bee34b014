#pragma once

// The operation log: one line per user action, device event or system event,
// written to "device_log_*.log" files in a log folder. Files stay below
// 10 MiB, today's file is continued after a restart, and old files are
// deleted by age and by total size. Any thread may log; one mutex guards
// every operation whole.

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

class DeviceLogManager
{
public:
    enum Level { Information = 0, Reminder = 1, Error = 2 };

    static constexpr qint64 maxFileBytes = 10485760;
    static constexpr int maxMessageLength = 4096;
    static constexpr int maxAgeDays = 60;
    static constexpr qint64 trimAboveBytes = 209715200;
    static constexpr qint64 trimToBytes = 188743680;

    // The local time now; tests put a fixed clock in its place.
    using Clock = QDateTime (*)();

    static DeviceLogManager *instance();
    ~DeviceLogManager();
    DeviceLogManager(const DeviceLogManager &) = delete;
    DeviceLogManager &operator=(const DeviceLogManager &) = delete;

    // Sets the folder and the switch and opens a file: today's newest when
    // it is below the size limit, else a new one. Logging stays off when the
    // folder or the file cannot be opened.
    void configure(const QString &logDir, bool enabled);
    // Categories come from the callers already translated.
    void logInformation(const QString &category, const QString &message);
    void logReminder(const QString &category, const QString &message);
    void logError(const QString &category, const QString &message);
    // Flushes and closes the file; a later line begins a new one.
    void close();

    // The file being written, or empty.
    QString currentFilePath() const;
    bool isEnabled() const;

    // Tests only: a null clock restores the real one.
    void setClockOverride(Clock clock);

    // The "log" folder beside the executable.
    static QString defaultLogDir();
    // The translated name of a level; an unknown level is Information.
    static QString levelName(int level);
    // Runs of line breaks become one blank; longer texts are cut to
    // maxMessageLength characters followed by "...".
    static QString prepareMessage(const QString &message);
    // "yyyy-MM-dd HH:mm:ss [level] [category] message" and a line feed.
    static QString formatLine(const QDateTime &time, int level, const QString &category,
                              const QString &message);

private:
    DeviceLogManager();

    // These run with the mutex held and never lock it.
    void write(int level, const QString &category, const QString &message);
    bool rotate();
    QString makeLogFilePath(const QDateTime &now) const;
    void cleanupOldLogs();
    bool openForAppend(const QString &path);
    QDateTime now() const;

    mutable QMutex m_mutex;
    QFile m_file;
    QString m_logDir;
    bool m_enabled = false;
    QDate m_lastCleanupDate;
    Clock m_clock = nullptr;
};
