#pragma once

// Shared pieces of the settings hub tests: a hub that reads its files afresh,
// a temporary application folder, a recorder of Qt messages, a recorder of
// the hub's change signals and a counter of file writes (inotify) in the
// configuration folder.

#include "configdir.h"
#include "settingsmanager.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

// A hub of its own, outside the process-wide instance, constructed from the
// files present at that moment.
class TestHub : public SettingsManager
{
public:
    TestHub() = default;
};

// An application folder with an empty "configuration" folder beside the
// executable; everything the hub reads or writes goes there.
class AppFolder
{
public:
    explicit AppFolder(bool withConfiguration = true)
    {
        m_root.reset(new QTemporaryDir);
        m_app = QDir(m_root->path()).filePath(QStringLiteral("app"));
        QDir().mkpath(m_app);
        if (withConfiguration)
            QDir().mkpath(configPath());
        setApplicationDirOverride(m_app);
    }
    ~AppFolder() { setApplicationDirOverride(QString()); }

    QString appPath() const { return m_app; }
    QString configPath() const { return QDir(m_app).filePath(QStringLiteral("configuration")); }
    QString file(const QString &name) const { return QDir(configPath()).filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString &name) const { return QFile::exists(file(name)); }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_app;
};

// Collects the messages written through Qt's message handler while alive.
class MessageLog
{
public:
    MessageLog()
    {
        entries().clear();
        m_previous = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog() { qInstallMessageHandler(m_previous); }

    QStringList warnings() const { return of(QtWarningMsg); }
    QStringList debugs() const { return of(QtDebugMsg); }
    void clear() { entries().clear(); }

private:
    static QList<QPair<QtMsgType, QString>> &entries()
    {
        static QList<QPair<QtMsgType, QString>> list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        entries().append(qMakePair(type, message));
    }
    QStringList of(QtMsgType type) const
    {
        QStringList list;
        for (const auto &entry : entries()) {
            if (entry.first == type)
                list.append(entry.second);
        }
        return list;
    }

    QtMessageHandler m_previous = nullptr;
};

// Records every change signal of a hub as "name(value)", in order: numbers
// to 15 significant digits, flags as "true" or "false".
class HubSignalLog
{
public:
    explicit HubSignalLog(SettingsManager *hub)
    {
        const auto add = [this](const QString &entry) {
            m_entries.append(entry);
        };
        const auto num = [](double v) {
            return QString::number(v, 'g', 15);
        };
        const auto flag = [](bool v) {
            return v ? QStringLiteral("true") : QStringLiteral("false");
        };
        QObject::connect(hub, &SettingsManager::frequencyUnitChanged,
                         [add](const QString &v) { add("frequencyUnit(" + v + ")"); });
        QObject::connect(hub, &SettingsManager::frequencyChanged,
                         [add, num](double v) { add("frequency(" + num(v) + ")"); });
        QObject::connect(hub, &SettingsManager::offsetChanged,
                         [add, num](double v) { add("offset(" + num(v) + ")"); });
        QObject::connect(hub, &SettingsManager::gateChanged,
                         [add, num](int v) { add("gate(" + num(v) + ")"); });
        QObject::connect(hub, &SettingsManager::windowMsChanged,
                         [add, num](int v) { add("windowMs(" + num(v) + ")"); });
        QObject::connect(hub, &SettingsManager::avgCountChanged,
                         [add, num](int v) { add("avgCount(" + num(v) + ")"); });
        QObject::connect(hub, &SettingsManager::relativeChanged,
                         [add, flag](bool v) { add("relative(" + flag(v) + ")"); });
        QObject::connect(hub, &SettingsManager::relativeValueChanged,
                         [add, num](double v) { add("relativeValue(" + num(v) + ")"); });
        QObject::connect(hub, &SettingsManager::unitChanged,
                         [add](const QString &v) { add("unit(" + v + ")"); });
        QObject::connect(hub, &SettingsManager::systemChanged,
                         [add](const QString &v) { add("system(" + v + ")"); });
        QObject::connect(hub, &SettingsManager::analogChanged,
                         [add, flag](bool v) { add("analog(" + flag(v) + ")"); });
        QObject::connect(hub, &SettingsManager::statisticsChanged,
                         [add, flag](bool v) { add("statistics(" + flag(v) + ")"); });
        QObject::connect(hub, &SettingsManager::graphSettingsChanged,
                         [add]() { add(QStringLiteral("graph")); });
    }

    // What was recorded since the last call, space-separated.
    QString take()
    {
        const QString joined = m_entries.join(QLatin1Char(' '));
        m_entries.clear();
        return joined;
    }

private:
    QStringList m_entries;
};

// Counts the writes of files in one folder that complete by putting a whole
// new file in place (created, or renamed over the old one), as QSaveFile and
// QSettings do. Also counts modifications in place, which such a writer
// never makes, so the old file is whole until the new one replaces it.
class WriteWatch
{
public:
    explicit WriteWatch(const QString &folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                              IN_CREATE | IN_MOVED_TO | IN_MODIFY);
    }
    ~WriteWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }

    // Writes of the named file since the last call.
    int writes(const QString &name)
    {
        drain();
        const int n = m_writes.count(name);
        m_writes.removeAll(name);
        return n;
    }
    int inPlaceModifications(const QString &name)
    {
        drain();
        const int n = m_modified.count(name);
        m_modified.removeAll(name);
        return n;
    }
    void reset()
    {
        drain();
        m_writes.clear();
        m_modified.clear();
    }

private:
    void drain()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (event->mask & (IN_CREATE | IN_MOVED_TO))
                    m_writes.append(name);
                if (event->mask & IN_MODIFY)
                    m_modified.append(name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    int m_fd = -1;
    QStringList m_writes;
    QStringList m_modified;
};

inline const QString jsonName = QStringLiteral("continuous_settings.json");
inline const QString iniName = QStringLiteral("Settings.ini");
inline const QString powerOnName = QStringLiteral("power_on_state.ini");
inline const QString deviceInfoName = QStringLiteral("device_info.xml");
