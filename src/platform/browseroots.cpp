#include "browseroots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

bool isAtOrBelow(const QString &path, const QString &folder)
{
    // The added slash keeps sibling names apart: "/mnt/usb" is below "/mnt", while "/mnt2" is not.
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Kernel and memory file systems: nothing a user keeps lives on them.
bool isPseudoFileSystem(const QByteArray &type)
{
    static const char *const types[]
        = {"autofs",     "binfmt_misc", "bpf",       "cgroup",   "cgroup2", "configfs",
           "debugfs",    "devpts",      "devtmpfs",  "efivarfs", "fusectl", "hugetlbfs",
           "mqueue",     "nsfs",        "proc",      "pstore",   "ramfs",   "rootfs",
           "rpc_pipefs", "securityfs",  "selinuxfs", "sysfs",    "tmpfs",   "tracefs"};
    return std::any_of(std::begin(types), std::end(types),
                       [&](const char *pseudo) { return type == pseudo; });
}

// The system's own folders; /run/media is where the desktop mounts media.
bool isSystemFolder(const QString &mountPoint)
{
    for (const char *folder : {"/dev", "/proc", "/sys", "/boot"}) {
        if (isAtOrBelow(mountPoint, QString::fromLatin1(folder)))
            return true;
    }
    return isAtOrBelow(mountPoint, QStringLiteral("/run"))
        && !isAtOrBelow(mountPoint, QStringLiteral("/run/media"));
}

// The table writes a blank, a tab, a line feed or a backslash in a name as
// a backslash and three octal digits.
QString decodeMountName(const QByteArray &field)
{
    QByteArray decoded;
    decoded.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](int at) {
            return at < field.size() && field.at(at) >= '0' && field.at(at) <= '7';
        };
        if (field.at(i) == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            decoded.append(char(field.mid(i + 1, 3).toInt(nullptr, 8)));
            i += 3;
        } else {
            decoded.append(field.at(i));
        }
    }
    return QFile::decodeName(decoded);
}

struct Mount
{
    QByteArray type;
    bool readOnly = false;
};

FolderAccess folderAccess(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || ::access(path.constData(), R_OK | X_OK) != 0)
        return FolderAccess::None;
    return ::access(path.constData(), W_OK) == 0 ? FolderAccess::ReadWrite : FolderAccess::Read;
}

} // namespace

bool isRemovableMountPoint(const QString &rootPath)
{
    for (const char *folder : {"/media", "/run/media", "/mnt"}) {
        if (isAtOrBelow(rootPath, QString::fromLatin1(folder)))
            return true;
    }
    return false;
}

BrowseRoots browseRootsFromMountTable(const QByteArray &mountTable, const FolderAccessTest &access,
                                      const QString &homeFolder)
{
    // A later mount on the same folder hides the earlier one.
    QMap<QString, Mount> mounts;
    for (const QByteArray &line : mountTable.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4)
            continue;
        const QString mountPoint = decodeMountName(fields.at(1));
        if (!mountPoint.startsWith(QLatin1Char('/')))
            continue;
        mounts.insert(mountPoint, {fields.at(2), fields.at(3).split(',').contains("ro")});
    }

    // The volume the user's own files are on: the deepest mount above them.
    QString homeVolume;
    for (auto mount = mounts.cbegin(); mount != mounts.cend(); ++mount) {
        const QString &folder = mount.key();
        const bool holdsHome = folder == QLatin1String("/") || isAtOrBelow(homeFolder, folder);
        if (holdsHome && folder.size() > homeVolume.size())
            homeVolume = folder;
    }

    BrowseRoots roots;
    for (auto mount = mounts.cbegin(); mount != mounts.cend(); ++mount) {
        const QString &folder = mount.key();
        if (isPseudoFileSystem(mount->type) || isSystemFolder(folder))
            continue;
        const FolderAccess allowed = access(folder);
        if (allowed == FolderAccess::None)
            continue;
        if (isRemovableMountPoint(folder)) {
            roots.external << folder;
            continue;
        }
        // The top folders of / and of a volume of homes belong to the
        // administrator; the user keeps files below them all the same.
        const bool usersOwn = allowed == FolderAccess::ReadWrite || folder == QLatin1String("/")
            || folder == homeVolume;
        if (!mount->readOnly && usersOwn)
            roots.local << folder;
    }
    // The map has sorted both by path already; the system volume goes first.
    if (roots.local.removeOne(QStringLiteral("/")))
        roots.local.prepend(QStringLiteral("/"));
    return roots;
}

BrowseRoots browseRoots()
{
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly))
        return BrowseRoots();
    // A file of the proc file system reports no size: read to its end.
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    return browseRootsFromMountTable(table.readAll(), folderAccess, home);
}

} // namespace Platform
