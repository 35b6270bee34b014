#pragma once

// Removing a file that must lie inside a folder: the path below the folder
// is walked one folder at a time without following any symbolic link, and
// the file is removed from the folder reached. A folder on the way that is
// swapped for a link, even between a check of the path and the removal,
// cannot lead the removal out of the folder.

#include <QString>

namespace Platform {

// Removes the file at `relativePath` ("/"-separated, below `root`): a
// regular file, or a symbolic link itself and never what it leads to. False,
// removing nothing, when a folder on the way is a symbolic link or not there,
// when the path has an empty, "." or ".." part, or when the entry is a
// folder or something other than a file. `root` itself may be reached
// through links.
bool removeFileBelow(const QString &root, const QString &relativePath);

} // namespace Platform
