/*
 * Opens the path once and does the type check and the hashing on that one descriptor, so the file
 * found to be regular is the file hashed even if the path is replaced meanwhile.
 */
#include "filedigest.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

QByteArray regularFileSha256(const QString &path)
{
    // Non-blocking, so a pipe put in the file's place cannot hold us.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return QByteArray();
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // A read that fails midway gives an empty result, never the digest of a part.
    if (!digest.addData(&file) || file.error() != QFileDevice::NoError)
        return QByteArray();
    return digest.result();
}

} // namespace Platform
