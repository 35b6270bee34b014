#include "diskspace.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace Controls {

std::optional<VolumeSpace> volumeSpace(const QString &folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    // The folder's own volume: a folder that is a mount point (a memory
    // stick's root) is on that stick, not on the volume of its parent.
    const QStorageInfo storage(QFileInfo(folder).absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return VolumeSpace {storage.bytesFree(), storage.bytesAvailable()};
}

bool isSpaceLow(const VolumeSpace &space)
{
    // Blocks kept for the administrator are no room for this user's file.
    return space.bytesAvailable < minimumBytesToSave;
}

bool isDiskSpaceLow(const QString &folder)
{
    const std::optional<VolumeSpace> space = volumeSpace(folder);
    return !space || isSpaceLow(*space);
}

} // namespace Controls
