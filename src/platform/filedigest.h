#pragma once

// The digest of a file as it stands, for checking that a program about to be
// started is the one that was checked earlier.

#include <QByteArray>
#include <QString>

namespace Platform {

// The SHA-256 of the regular file at `path`, opened without following a link
// in its last component; empty when it is a link, anything but a regular
// file, or cannot be read.
QByteArray regularFileSha256(const QString &path);

} // namespace Platform
