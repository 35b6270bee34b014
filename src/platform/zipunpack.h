#pragma once

// Unpacks a zip archive in process, entry by entry, into one folder and
// nowhere else: only folders and regular files, each landing inside the
// target, within caps on the entry count and the unpacked size.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

class QIODevice;

namespace Platform {

struct UnpackLimits
{
    int maxEntries = 20000;
    qint64 maxTotalBytes = qint64(2) * 1024 * 1024 * 1024;
};

struct UnpackResult
{
    enum Status {
        Unpacked,
        CannotOpen, // detail: the archive library's error text
        UnsafeEntry, // detail: the entry's path as the archive names it
        TooManyEntries, // detail: the entry count found
        TooLarge, // detail: empty
        Corrupt, // detail: the file whose data does not match its header
        WriteFailed, // detail: the file that failed and why
        Interrupted,
    };
    Status status = Unpacked;
    QString detail;
    // The SHA-256 of every file written, by its absolute path, taken from
    // the bytes as they were written.
    QHash<QString, QByteArray> digests;

    bool ok() const { return status == Unpacked; }
};

// The entry's path made relative and checked: empty when it is absolute, has
// a drive letter, a backslash, a ".." segment or nothing left to name.
QString checkedEntryPath(const QString &archivePath);

// Unpacks `archivePath` into `targetDir` (created when missing). Everything
// is checked before the first byte is written; a failure while writing
// removes what this call created. `interrupted` is polled between chunks.
UnpackResult unpackZipArchive(const QString &archivePath, const QString &targetDir,
                              const UnpackLimits &limits = UnpackLimits(),
                              const std::function<bool()> &interrupted = {});
// The same for an archive read from `archive` (opened for reading when it
// is not open yet).
UnpackResult unpackZipArchive(QIODevice *archive, const QString &targetDir,
                              const UnpackLimits &limits = UnpackLimits(),
                              const std::function<bool()> &interrupted = {});

} // namespace Platform
