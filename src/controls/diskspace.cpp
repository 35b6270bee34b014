#include "diskspace.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace Controls {

bool isBelowSaveMinimum(qint64 bytesAvailable)
{
    return bytesAvailable < minimumBytesToSave;
}

bool isDiskSpaceLow(const QString &folder)
{
    if (folder.isEmpty())
        return true;
    // The folder's own volume: a folder that is a mount point (a memory
    // stick's root) is on that stick, not on the volume of its parent.
    const QStorageInfo storage(QFileInfo(folder).absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return true;
    return isBelowSaveMinimum(storage.bytesAvailable());
}

} // namespace Controls
