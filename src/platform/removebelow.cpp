/*
 * Vets the whole relative path before opening anything, then walks it with one open folder
 * descriptor, against which each next name is resolved.
 */
#include "removebelow.h"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Closes the descriptor it holds when it goes.
class FolderHandle
{
public:
    explicit FolderHandle(int fd)
        : m_fd(fd)
    {
    }
    ~FolderHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    int fd() const { return m_fd; }
    // One level down, never through a symbolic link.
    bool enter(const QByteArray &name)
    {
        // Opened relative to the held folder before that one is closed. On failure the handle
        // keeps the old folder, which the destructor still closes.
        const int below
            = ::openat(m_fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below < 0)
            return false;
        ::close(m_fd);
        m_fd = below;
        return true;
    }

private:
    int m_fd;
};

} // namespace

bool removeFileBelow(const QString &root, const QString &relativePath)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    // "/a", "a//b" and an empty path each give an empty part and are refused here, so parts.last()
    // below is a real name.
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    FolderHandle folder(
        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd() < 0)
        return false;
    // Enters every part but the last: for "a/b/c" it enters a, then b, and leaves c as the name to
    // remove. A single name is looked up in the root itself.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        if (!folder.enter(QFile::encodeName(parts.at(i))))
            return false;
    }
    const QByteArray name = QFile::encodeName(parts.last());
    struct stat status = {};
    if (::fstatat(folder.fd(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
        return false;
    // Without AT_REMOVEDIR a folder put in the file's place stays.
    return ::unlinkat(folder.fd(), name.constData(), 0) == 0;
}

} // namespace Platform
