#pragma once

// The places a file browser offers as roots: the computer's own volumes
// ("local") and removable media ("external"), read from the mount table.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {

struct BrowseRoots
{
    QStringList local;
    QStringList external;
};

// What the user may do in a folder.
enum class FolderAccess { None, Read, ReadWrite };
using FolderAccessTest = std::function<FolderAccess(const QString &folder)>;

// True for a mount point at or below /media, /run/media or /mnt, where the
// desktop and the administrator put removable media.
bool isRemovableMountPoint(const QString &rootPath);

// The roots among the mounts of a table written as /proc/self/mounts is
// (device, mount point, type, options, ...; blanks inside names as octal
// escapes). Only volumes a user keeps files on are offered: pseudo and memory
// file systems, the system's own folders (/dev, /proc, /sys, /run outside
// /run/media, /boot) and mounts hidden by a later mount on the same folder
// are left out. A fixed volume must be mounted writable, and be "/", the
// volume that holds `homeFolder` (the user's own files), or one whose top
// folder the user may write into; removable media need only be readable, so
// a write-protected card stays. Local roots keep "/" first, then go by path;
// external roots go by path.
BrowseRoots browseRootsFromMountTable(const QByteArray &mountTable, const FolderAccessTest &access,
                                      const QString &homeFolder);

// The roots of the volumes mounted now, for this user.
BrowseRoots browseRoots();

} // namespace Platform
