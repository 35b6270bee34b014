#pragma once

// Whether a folder's volume has room for a file to be saved there.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Controls {

// The least space the save dialog asks for: 1 MiB.
constexpr qint64 minimumBytesToSave = 1048576;

// What a volume has left: all its free bytes, and those this user may write
// (a file system may keep blocks for the system administrator).
struct VolumeSpace
{
    qint64 bytesFree = 0;
    qint64 bytesAvailable = 0;
};

// The space of the volume holding `folder` itself; none when that volume
// cannot be determined.
std::optional<VolumeSpace> volumeSpace(const QString &folder);

// True when the user may write fewer bytes than the minimum.
bool isSpaceLow(const VolumeSpace &space);

// True when the volume holding `folder` itself cannot be determined or has
// less than the minimum available to this user.
bool isDiskSpaceLow(const QString &folder);

} // namespace Controls
