/*
 * Derives each path from applicationDir, which prefers the override to the real executable folder.
 * Nothing found is cached, so a changed override or a newly created folder counts from the next
 * call.
 */
#include "configdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex overrideMutex;
QString overrideDir;

} // namespace

QString applicationDir()
{
    {
        // The inner block copies the override under the lock and frees the lock before Qt is
        // asked.
        QMutexLocker locker(&overrideMutex);
        if (!overrideDir.isEmpty())
            return overrideDir;
    }
    return QCoreApplication::applicationDirPath();
}

void setApplicationDirOverride(const QString &dir)
{
    QMutexLocker locker(&overrideMutex);
    overrideDir = dir;
}

QString firstExistingDir(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            return QDir::cleanPath(path);
    }
    return paths.isEmpty() ? QString() : QDir::cleanPath(paths.first());
}

QString configDir()
{
    // Searches the executable's folder, then its parent, then the one above. From /app/build/bin
    // that means /app/build/bin/configuration, /app/build/configuration and /app/configuration; if
    // none exists, the first is returned.
    const QDir base(applicationDir());
    return firstExistingDir({base.filePath(QStringLiteral("configuration")),
                             base.filePath(QStringLiteral("../configuration")),
                             base.filePath(QStringLiteral("../../configuration"))});
}

QString configFile(const QString &name)
{
    return QDir::cleanPath(QDir(configDir()).filePath(name));
}

QString resolveConfigFile(const QString &name)
{
    // Whether the file exists or not, callers get the same path: the writer
    // creates it there, the reader warns about it there.
    return configFile(name);
}

QString dataDir()
{
    const QString path = QDir(applicationDir()).filePath(QStringLiteral("data"));
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}
