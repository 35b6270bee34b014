/*
 * Sorts the mounted volumes into two lists of root paths. browseRoots takes a snapshot from
 * QStorageInfo and passes it as plain values to classifyVolumes, which asks the system nothing and
 * so gives the same result for the same input. A volume's path alone decides whether it counts as
 * removable.
 */
#include "browseroots.h"

#include <QStorageInfo>

#include <algorithm>

namespace Platform {

namespace {

bool isAtOrBelow(const QString &path, const QString &folder)
{
    // The added slash keeps sibling names apart: "/mnt/usb" is below "/mnt", while "/mnt2" is not.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool isRemovableMountPoint(const QString &rootPath)
{
    for (const char *folder : {"/media", "/run/media", "/mnt"}) {
        if (isAtOrBelow(rootPath, QString::fromLatin1(folder)))
            return true;
    }
    return false;
}

BrowseRoots classifyVolumes(const QVector<MountedVolume> &volumes)
{
    BrowseRoots roots;
    for (const MountedVolume &volume : volumes) {
        if (!volume.ready || volume.rootPath.isEmpty())
            continue;
        // Tested before the read-only check, so that a write-protected stick is still listed.
        if (isRemovableMountPoint(volume.rootPath)) {
            roots.external << volume.rootPath;
            continue;
        }
        if (volume.readOnly || isAtOrBelow(volume.rootPath, QStringLiteral("/boot")))
            continue;
        roots.local << volume.rootPath;
    }
    std::sort(roots.local.begin(), roots.local.end(), [](const QString &a, const QString &b) {
        // When exactly one side is "/", that side comes first; otherwise the paths decide.
        if ((a == QLatin1String("/")) != (b == QLatin1String("/")))
            return a == QLatin1String("/");
        return a < b;
    });
    roots.local.removeDuplicates();
    roots.external.sort();
    roots.external.removeDuplicates();
    return roots;
}

BrowseRoots browseRoots()
{
    QVector<MountedVolume> volumes;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid())
            continue;
        volumes.append({storage.rootPath(), storage.isReady(), storage.isReadOnly()});
    }
    return classifyVolumes(volumes);
}

} // namespace Platform
