#pragma once

// Checked saves for every file the program writes. A save either puts the
// whole new content in place or leaves the previous file untouched, and a
// save that cannot complete (a full disk, a file size limit, a folder that
// cannot be written) writes a warning naming the file and the cause.
//
// Qt's own writers do not give that guarantee: QSaveFile::commit() does not
// check its last buffered write, and QSettings reports success after it has
// renamed a truncated file over a good one.

#include <QByteArray>
#include <QString>
#include <QVariant>

// Writes `bytes` beside `path` and renames them over it once they are on
// disk whole. On failure returns false, warns and, when `error` is given,
// sets it to the cause.
bool writeFileSafely(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Sets one key of the INI file at `path` (in QSettings' INI format, UTF-8),
// keeping its other keys, with the guarantee of writeFileSafely.
bool writeIniValueSafely(const QString &path, const QString &key, const QVariant &value,
                         QString *error = nullptr);
