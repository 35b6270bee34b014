#pragma once

// Whether a folder's volume has room for a file to be saved there.

#include <QString>
#include <QtGlobal>

namespace Controls {

// The least space the save dialog asks for: 1 MiB.
constexpr qint64 minimumBytesToSave = 1048576;

// True when fewer bytes than that are available.
bool isBelowSaveMinimum(qint64 bytesAvailable);

// True when the volume holding `folder` itself cannot be determined or has
// less than the minimum available to this user (blocks kept for the system
// administrator do not count).
bool isDiskSpaceLow(const QString &folder);

} // namespace Controls
