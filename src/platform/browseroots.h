#pragma once

// The places a file browser offers as roots: the computer's own volumes
// ("local") and removable media ("external"), found among the mounted
// volumes.

#include <QString>
#include <QStringList>
#include <QVector>

namespace Platform {

struct MountedVolume
{
    QString rootPath;
    bool ready = true;
    bool readOnly = false;
};

struct BrowseRoots
{
    QStringList local;
    QStringList external;
};

// True for a mount point at or below /media, /run/media or /mnt, where the
// desktop and the administrator put removable media.
bool isRemovableMountPoint(const QString &rootPath);

// Sorts volumes into local and external roots. Volumes that are not ready are
// left out, and so are read-only local volumes (system images, packaged
// applications) and the boot partitions; removable media stay even when
// write-protected. Local roots keep "/" first, then go by path; external roots
// go by path.
BrowseRoots classifyVolumes(const QVector<MountedVolume> &volumes);

// The roots of the volumes mounted now.
BrowseRoots browseRoots();

} // namespace Platform
