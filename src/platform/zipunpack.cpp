/*
 * Extraction runs in two passes over the tree that KZip builds: the first walks it, judges each
 * entry and queues it with its absolute target, the second creates folders and files from that
 * queue. Both entry points just build the KZip, from a path or a device, and share one routine for
 * the rest. A step that fails stores status and detail in the shared result and returns false,
 * which ends the pass. When the second pass fails, the files and folders it created are removed
 * again.
 */
#include "zipunpack.h"

#include <KArchive>
#include <KArchiveDirectory>
#include <KArchiveFile>
#include <KZip>
#include <KZipFileEntry>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVector>

#include <memory>

#include <sys/stat.h>

namespace Platform {

namespace {

// An entry that passed the checks. The pointer belongs to the archive's tree, so the KZip must
// outlive the queue.
struct PlannedEntry
{
    const KArchiveEntry *entry = nullptr;
    QString target;
};

// Carries one extraction: plan() first, then write(), then removeCreated() if writing failed. The
// queue, the byte total and the lists of created paths are not reset, so an object serves a single
// run.
class Unpacker
{
public:
    Unpacker(const QString &root, const UnpackLimits &limits,
             const std::function<bool()> &interrupted)
        : m_root(root)
        , m_limits(limits)
        , m_interrupted(interrupted)
    {
    }

    bool plan(const KArchiveDirectory *dir, const QString &prefix);
    bool write();
    void removeCreated();

    UnpackResult result;

private:
    // Returns false so that a caller can record the failure and leave in one statement.
    bool fail(UnpackResult::Status status, const QString &detail)
    {
        result.status = status;
        result.detail = detail;
        return false;
    }
    // Without a callback the run cannot be interrupted.
    bool isInterrupted() const { return m_interrupted && m_interrupted(); }
    bool writeDirectory(const QString &target);
    bool writeFile(const KArchiveFile *file, const QString &target);

    QString m_root;
    UnpackLimits m_limits;
    std::function<bool()> m_interrupted;
    // A folder stands before its contents, so write() can go through the queue from front to back.
    QVector<PlannedEntry> m_planned;
    QStringList m_createdFiles;
    // Folders that already stood in the target are not listed and so survive the cleanup.
    QStringList m_createdDirs;
    qint64 m_declaredBytes = 0;
};

// The path the archive records for the first file below `entry` (for
// folders the library builds from file paths and names no path of its own).
QString recordedPath(const KArchiveEntry *entry, const QString &fallback)
{
    // The cast also yields null for a null entry, which the next condition has to allow for.
    if (const auto *zipEntry = dynamic_cast<const KZipFileEntry *>(entry))
        return zipEntry->path();
    if (entry && entry->isDirectory()) {
        const auto *dir = static_cast<const KArchiveDirectory *>(entry);
        QStringList names = dir->entries();
        names.sort();
        for (const QString &name : qAsConst(names)) {
            // The empty fallback tells "no file below this folder" apart from a path that was
            // found.
            const QString found = recordedPath(dir->entry(name), QString());
            if (!found.isEmpty())
                return found;
        }
    }
    return fallback;
}

// A name must be exactly one path segment, because plan() joins it to the prefix unchanged.
bool isUnsafeName(const QString &name)
{
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0));
}

// Zip archives made on Windows carry no Unix modes; those files are plain
// readable files. Group and other never get write access.
QFileDevice::Permissions filePermissions(mode_t mode)
{
    // Only the nine permission bits count here: a mode of 0100000, a file type with no
    // permissions, becomes 0644 as well.
    if ((mode & 0777) == 0)
        mode = 0644;
    // The owner can read and write whatever the archive says: 0444 comes out as 0644, and 0777 as
    // 0755. Set-user-ID, set-group-ID and sticky bits are dropped.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::ReadUser
        | QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IXUSR)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & S_IRGRP)
        permissions |= QFileDevice::ReadGroup;
    if (mode & S_IXGRP)
        permissions |= QFileDevice::ExeGroup;
    if (mode & S_IROTH)
        permissions |= QFileDevice::ReadOther;
    if (mode & S_IXOTH)
        permissions |= QFileDevice::ExeOther;
    return permissions;
}

// Walks depth first. `prefix` is empty at the root and otherwise ends in a slash, so prefix plus
// name is the path relative to the target. Touches nothing on disk.
bool Unpacker::plan(const KArchiveDirectory *dir, const QString &prefix)
{
    QStringList names = dir->entries();
    // Sorted, so the order of writing and the entry reported first do not depend on the order in
    // which the library lists names.
    names.sort();
    for (const QString &name : qAsConst(names)) {
        if (isInterrupted())
            return fail(UnpackResult::Interrupted, QString());
        const QString relative = prefix + name;
        const KArchiveEntry *entry = dir->entry(name);
        if (!entry || isUnsafeName(name))
            return fail(UnpackResult::UnsafeEntry, recordedPath(entry, relative));

        // Type bits of zero mean that no Unix type was recorded and are accepted; otherwise only
        // regular files and folders pass, which keeps out links, devices, pipes and sockets.
        const mode_t type = entry->permissions() & S_IFMT;
        if (!entry->symLinkTarget().isEmpty() || type == S_IFLNK
            || (type != 0 && type != S_IFREG && type != S_IFDIR))
            return fail(UnpackResult::UnsafeEntry, recordedPath(entry, relative));

        // The tree the archive library builds drops leading slashes and
        // folds ".." into folder names, so a file is judged by the path the
        // archive itself records.
        if (entry->isFile()) {
            const QString recorded = recordedPath(entry, relative);
            // For a recorded "/etc/x" the tree offers "etc/x", but the checked path is empty. As
            // `relative` is never empty, the two differ and the entry is refused.
            if (checkedEntryPath(recorded) != relative)
                return fail(UnpackResult::UnsafeEntry, recorded);
        } else if (!entry->isDirectory()) {
            return fail(UnpackResult::UnsafeEntry, relative);
        }

        const QString target = QDir::cleanPath(m_root + QLatin1Char('/') + relative);
        // The slash belongs to the comparison: without it a root of "/out" would also accept
        // "/outer/x".
        if (!target.startsWith(m_root + QLatin1Char('/')))
            return fail(UnpackResult::UnsafeEntry, relative);

        // Folders count too. Tested before appending, so a limit of 2 lets two entries in and
        // fails on the third.
        if (m_planned.size() >= m_limits.maxEntries)
            return fail(UnpackResult::TooManyEntries, QString::number(m_limits.maxEntries));
        m_planned.append({entry, target});

        if (entry->isDirectory()) {
            if (!plan(static_cast<const KArchiveDirectory *>(entry), relative + QLatin1Char('/')))
                return false;
        } else {
            // Adds up the sizes the headers declare; a total equal to the limit still passes.
            // writeFile() holds each file to its declared size.
            m_declaredBytes += static_cast<const KArchiveFile *>(entry)->size();
            if (m_declaredBytes > m_limits.maxTotalBytes)
                return fail(UnpackResult::TooLarge, QString::number(m_limits.maxTotalBytes));
        }
    }
    return true;
}

// Stops at the first failure and leaves what it made in place; the caller then has to run
// removeCreated().
bool Unpacker::write()
{
    for (const PlannedEntry &planned : qAsConst(m_planned)) {
        if (isInterrupted())
            return fail(UnpackResult::Interrupted, QString());
        const bool ok = planned.entry->isDirectory()
            ? writeDirectory(planned.target)
            : writeFile(static_cast<const KArchiveFile *>(planned.entry), planned.target);
        if (!ok)
            return false;
    }
    return true;
}

bool Unpacker::writeDirectory(const QString &target)
{
    const QFileInfo info(target);
    // exists() and isDir() follow links, so a link to a folder would pass as a folder and lead its
    // contents out of the target. Hence the separate question.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return fail(UnpackResult::WriteFailed, target);
    if (info.exists())
        return true;
    // mkdir() makes a single level, which is enough: the parent is the root or came earlier in the
    // queue.
    if (!QDir().mkdir(target))
        return fail(UnpackResult::WriteFailed, target);
    m_createdDirs.append(target);
    return true;
}

bool Unpacker::writeFile(const KArchiveFile *file, const QString &target)
{
    // NewOnly never follows or replaces whatever already stands there.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(UnpackResult::WriteFailed, target + QStringLiteral(": ") + out.errorString());
    // Listed as soon as it exists, so a failure further down still gets the partial file removed.
    // A file that was there before fails the open and never gets here.
    m_createdFiles.append(target);

    const std::unique_ptr<QIODevice> in(file->createDevice());
    if (!in || !in->isOpen())
        return fail(UnpackResult::Corrupt, target);

    // The sizes in the archive's headers may lie: an entry that yields more
    // than it declared is refused, so the declared total caps what is
    // written.
    const qint64 declared = file->size();
    qint64 written = 0;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        if (isInterrupted())
            return fail(UnpackResult::Interrupted, QString());
        const qint64 n = in->read(buffer.data(), buffer.size());
        if (n < 0)
            return fail(UnpackResult::Corrupt, target);
        if (n == 0)
            break;
        written += n;
        // Tested before the chunk is written, so the output never grows past the declared size.
        if (written > declared)
            return fail(UnpackResult::Corrupt, target);
        if (out.write(buffer.constData(), n) != n)
            return fail(UnpackResult::WriteFailed,
                        target + QStringLiteral(": ") + out.errorString());
        digest.addData(buffer.constData(), int(n));
    }
    // Data that ends early can look like a normal end of file, so a short entry is caught here.
    if (written != declared)
        return fail(UnpackResult::Corrupt, target);

    out.setPermissions(filePermissions(file->permissions()));
    // Flushed first, or the last write would stamp the file afresh.
    if (!out.flush())
        return fail(UnpackResult::WriteFailed, target + QStringLiteral(": ") + out.errorString());
    if (file->date().isValid())
        out.setFileTime(file->date(), QFileDevice::FileModificationTime);
    out.close();
    // close() returns nothing; a failure while closing shows only in error().
    if (out.error() != QFileDevice::NoError)
        return fail(UnpackResult::WriteFailed, target + QStringLiteral(": ") + out.errorString());
    // Reached only for a complete file. After a failed run the map may still name files removed
    // since, so it counts only when ok().
    result.digests.insert(target, digest.result());
    return true;
}

// Files go first because rmdir() takes only empty folders; the reverse order then removes
// subfolders before their parents.
void Unpacker::removeCreated()
{
    for (auto it = m_createdFiles.crbegin(); it != m_createdFiles.crend(); ++it)
        QFile::remove(*it);
    for (auto it = m_createdDirs.crbegin(); it != m_createdDirs.crend(); ++it)
        QDir().rmdir(*it);
}

} // namespace

// "a//b/./c" becomes "a/b/c" and "./" becomes empty. A ".." is refused rather than resolved, even
// in "a/../b", which would stay inside.
QString checkedEntryPath(const QString &archivePath)
{
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    if (archivePath.isEmpty() || archivePath.startsWith(QLatin1Char('/'))
        || archivePath.contains(QLatin1Char('\\')) || archivePath.contains(QChar(0))
        || driveLetter.match(archivePath).hasMatch())
        return QString();
    QStringList kept;
    const QStringList segments = archivePath.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String(".."))
            return QString();
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

namespace {

UnpackResult unpackZip(KZip &zip, const QString &targetDir, const UnpackLimits &limits,
                       const std::function<bool()> &interrupted)
{
    UnpackResult result;
    if (!QDir().mkpath(targetDir)) {
        result.status = UnpackResult::WriteFailed;
        result.detail = targetDir;
        return result;
    }
    if (!zip.open(QIODevice::ReadOnly)) {
        result.status = UnpackResult::CannotOpen;
        result.detail = zip.errorString();
        return result;
    }

    // plan() compares cleaned targets with this string as a plain prefix, so it must be absolute
    // and cleaned in the same way.
    const QString root = QDir::cleanPath(QFileInfo(targetDir).absoluteFilePath());
    Unpacker unpacker(root, limits, interrupted);
    if (!unpacker.plan(zip.directory(), QString()))
        return unpacker.result;
    if (!unpacker.write()) {
        unpacker.removeCreated();
        return unpacker.result;
    }
    return unpacker.result;
}

} // namespace

UnpackResult unpackZipArchive(const QString &archivePath, const QString &targetDir,
                              const UnpackLimits &limits, const std::function<bool()> &interrupted)
{
    KZip zip(archivePath);
    return unpackZip(zip, targetDir, limits, interrupted);
}

// `archive` must stay valid for the whole call, as file data is read from it during writing.
UnpackResult unpackZipArchive(QIODevice *archive, const QString &targetDir,
                              const UnpackLimits &limits, const std::function<bool()> &interrupted)
{
    KZip zip(archive);
    return unpackZip(zip, targetDir, limits, interrupted);
}

} // namespace Platform
