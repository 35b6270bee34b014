#pragma once

// Shared pieces of the shell tests: an application folder of their own whose
// configuration holds the build's theme style sheets, and a recorder of the
// messages written through Qt's message handler.

#include "configdir.h"
#include "controlsresources.h"
#include "profileresources.h"
#include "thememanager.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPixmapCache>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Drops what the offscreen platform says about the window operations it
// lacks (raising, size hints), which every shown window would repeat, and
// passes everything else on to the test's own handler.
class OffscreenNoiseFilter
{
public:
    OffscreenNoiseFilter() { previous() = qInstallMessageHandler(&OffscreenNoiseFilter::handler); }
    ~OffscreenNoiseFilter() { qInstallMessageHandler(previous()); }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.startsWith(QLatin1String("This plugin does not support")))
            return;
        if (previous())
            previous()(type, context, message);
    }
};

// Tells whether the application's pixmap cache has taken in pixmaps since
// mark(): while it lives the cache is held to a small limit, and a pixmap of
// its own, put in at mark(), is dropped once more has come in than that
// limit (the cache drops the least recently used first). More than 32 kB, a
// few dozen small icon faces, must come in for it to tell; what is drawn
// before mark() must fit.
class PixmapCacheIntake
{
public:
    PixmapCacheIntake()
        : m_limitKb(QPixmapCache::cacheLimit())
    {
        QPixmapCache::setCacheLimit(32);
    }
    ~PixmapCacheIntake()
    {
        QPixmapCache::remove(m_marker);
        QPixmapCache::setCacheLimit(m_limitKb);
    }
    PixmapCacheIntake(const PixmapCacheIntake &) = delete;
    PixmapCacheIntake &operator=(const PixmapCacheIntake &) = delete;

    void mark()
    {
        QPixmapCache::remove(m_marker);
        QPixmap marker(16, 16);
        marker.fill(Qt::magenta);
        m_marker = QPixmapCache::insert(marker);
    }
    bool tookIn() const
    {
        QPixmap found;
        return !QPixmapCache::find(m_marker, &found);
    }

private:
    int m_limitKb;
    QPixmapCache::Key m_marker;
};

// True when `cycle`, run 40 times more after a first round that draws every
// face once, puts nothing new into the pixmap cache.
inline bool cyclesAddNoCachedPixmaps(const std::function<void()> &cycle)
{
    PixmapCacheIntake intake;
    cycle();
    intake.mark();
    for (int i = 0; i < 40; ++i)
        cycle();
    return !intake.tookIn();
}

class ShellAppFolder
{
public:
    ShellAppFolder()
    {
        m_noiseFilter = std::make_unique<OffscreenNoiseFilter>();
        m_app = QDir(m_root.path()).filePath(QStringLiteral("app"));
        const QString config = QDir(m_app).filePath(QStringLiteral("configuration"));
        QDir().mkpath(config);
        for (const char *name : {"theme-tablet.css", "theme-tablet-light.css"}) {
            QFile::copy(QDir(QStringLiteral(CORVALIS_CONFIG_DIR)).filePath(QLatin1String(name)),
                        QDir(config).filePath(QLatin1String(name)));
        }
        // The files whose absence the settings hub reports.
        writeConfigFile(config, "Settings.ini", "[APP]\n");
        writeConfigFile(config, "device_info.xml",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Devices/>\n");
        setApplicationDirOverride(m_app);
        Controls::initResources();
        Profile::initResources();
    }
    ~ShellAppFolder() { setApplicationDirOverride(QString()); }

    QString configFile(const QString &name) const
    {
        return QDir(m_app).filePath(QStringLiteral("configuration/") + name);
    }

private:
    static void writeConfigFile(const QString &config, const char *name, const char *text)
    {
        QFile file(QDir(config).filePath(QLatin1String(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    std::unique_ptr<OffscreenNoiseFilter> m_noiseFilter;
    QTemporaryDir m_root;
    QString m_app;
};

// Collects the messages written while it lives.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&MessageRecorder::handler);
    }
    ~MessageRecorder() { qInstallMessageHandler(m_previous); }

    QStringList all() const { return lines(); }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                ++n;
        }
        return n;
    }
    void clear() { lines().clear(); }

private:
    static QStringList &lines()
    {
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        lines().append(message);
    }

    QtMessageHandler m_previous = nullptr;
};
