// The browse roots offered by the file dialogs, read from mount tables: which
// mounts are local volumes, which removable media, which are left out.

#include "browseroots.h"

#include <QFileInfo>
#include <QtTest>

using Platform::BrowseRoots;
using Platform::FolderAccess;

namespace {

// A desktop's table as Debian 12 writes it for a user logged in with a
// second disk for /home and a memory stick plugged in.
const char desktopTable[]
    = "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
      "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
      "udev /dev devtmpfs rw,nosuid,relatime,size=8040204k,mode=755 0 0\n"
      "devpts /dev/pts devpts rw,nosuid,noexec,relatime,gid=5,mode=620 0 0\n"
      "tmpfs /run tmpfs rw,nosuid,nodev,noexec,relatime,size=1613508k,mode=755 0 0\n"
      "/dev/nvme0n1p2 / ext4 rw,relatime,errors=remount-ro 0 0\n"
      "securityfs /sys/kernel/security securityfs rw,nosuid,nodev,noexec,relatime 0 0\n"
      "tmpfs /dev/shm tmpfs rw,nosuid,nodev 0 0\n"
      "tmpfs /run/lock tmpfs rw,nosuid,nodev,noexec,relatime,size=5120k 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw,nosuid,nodev,noexec,relatime 0 0\n"
      "pstore /sys/fs/pstore pstore rw,nosuid,nodev,noexec,relatime 0 0\n"
      "bpf /sys/fs/bpf bpf rw,nosuid,nodev,noexec,relatime,mode=700 0 0\n"
      "systemd-1 /proc/sys/fs/binfmt_misc autofs rw,relatime,fd=30,pgrp=1 0 0\n"
      "mqueue /dev/mqueue mqueue rw,nosuid,nodev,noexec,relatime 0 0\n"
      "hugetlbfs /dev/hugepages hugetlbfs rw,relatime,pagesize=2M 0 0\n"
      "debugfs /sys/kernel/debug debugfs rw,nosuid,nodev,noexec,relatime 0 0\n"
      "tracefs /sys/kernel/tracing tracefs rw,nosuid,nodev,noexec,relatime 0 0\n"
      "fusectl /sys/fs/fuse/connections fusectl rw,nosuid,nodev,noexec,relatime 0 0\n"
      "configfs /sys/kernel/config configfs rw,nosuid,nodev,noexec,relatime 0 0\n"
      "ramfs /run/credentials/systemd-sysctl.service ramfs ro,nosuid,nodev,noexec 0 0\n"
      "/dev/nvme0n1p3 /home ext4 rw,relatime 0 0\n"
      "/dev/nvme0n1p1 /boot/efi vfat rw,relatime,fmask=0077,dmask=0077 0 0\n"
      "tmpfs /tmp tmpfs rw,nosuid,nodev,size=8067540k,nr_inodes=1048576 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw,nosuid,nodev,relatime,size=1613504k,mode=700 0 0\n"
      "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid,nodev,relatime 0 0\n"
      "portal /run/user/1000/doc fuse.portal rw,nosuid,nodev,relatime 0 0\n"
      "/dev/sdb1 /media/ann/STICK vfat rw,nosuid,nodev,relatime,uid=1000 0 0\n";

} // namespace

// Two of the tests feed made-up paths and tables to the Platform functions, so their results do
// not depend on the machine; the last one asks the machine itself and can therefore check just a
// general property.
class TestBrowseRoots : public QObject
{
    Q_OBJECT

private slots:
    void removableMountPoints_data();
    void removableMountPoints();
    void rootsFromAMountTable_data();
    void rootsFromAMountTable();
    void volumesMountedNowAreFolders();
};

// The rows expect a decision by path name: true below /media and /run/media, and at or below /mnt.
void TestBrowseRoots::removableMountPoints_data()
{
    QTest::addColumn<QString>("rootPath");
    QTest::addColumn<bool>("removable");
    QTest::newRow("desktop stick") << "/media/ann/STICK" << true;
    QTest::newRow("udisks stick") << "/run/media/ann/SD CARD" << true;
    QTest::newRow("administrator's mount") << "/mnt/usb" << true;
    QTest::newRow("the folder itself") << "/mnt" << true;
    QTest::newRow("system volume") << "/" << false;
    QTest::newRow("home volume") << "/home" << false;
    // The match has to end at a path separator: /mnt2/data begins with the letters of /mnt but is
    // not below it.
    QTest::newRow("name that only starts alike") << "/mnt2/data" << false;
    QTest::newRow("media elsewhere") << "/srv/media" << false;
}

void TestBrowseRoots::removableMountPoints()
{
    QFETCH(QString, rootPath);
    QFETCH(bool, removable);
    QCOMPARE(Platform::isRemovableMountPoint(rootPath), removable);
}

// A mount point in neither the writable nor the readable list counts as not accessible, so a row
// need name just those that matter. The local and external lists are compared with their order.
void TestBrowseRoots::rootsFromAMountTable_data()
{
    QTest::addColumn<QByteArray>("table");
    // The mount points this user may write into, and those he may only read.
    QTest::addColumn<QStringList>("writable");
    QTest::addColumn<QStringList>("readable");
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("external");
    // The user's home folder; empty for "/home/ann".
    QTest::addColumn<QString>("home");

    const QStringList none;
    // What the user may do there: write only into the memory file systems
    // and the stick; "/" and "/home" belong to the administrator.
    QTest::newRow("desktop") << QByteArray(desktopTable)
                             << QStringList({"/run/lock", "/run/user/1000", "/tmp", "/dev/shm",
                                             "/media/ann/STICK", "/run/user/1000/gvfs",
                                             "/run/user/1000/doc"})
                             << QStringList({"/", "/home", "/run", "/sys", "/proc", "/dev"})
                             << QStringList({"/", "/home"}) << QStringList({"/media/ann/STICK"})
                             << "/home/ann";
    // The outcome equals the ordinary user's although /run, /tmp and / are all writable now: the
    // memory file systems are left out for what they are, not for lack of access.
    QTest::newRow("desktop, as the administrator")
        << QByteArray(desktopTable)
        << QStringList({"/", "/run", "/run/lock", "/run/user/1000", "/tmp", "/dev/shm", "/home",
                        "/media/ann/STICK", "/run/user/1000/gvfs", "/run/user/1000/doc"})
        << none << QStringList({"/", "/home"}) << QStringList({"/media/ann/STICK"}) << "/root";
    // A volume that holds the home folder stays even when it can only be read. With the home
    // /srv/homes/ann that keeps / and /srv/homes; /srv/homes/ann/host lies below the home and
    // /srv/archive beside it, so both go.
    QTest::newRow("homes on a volume below another")
        << QByteArray("/dev/sda1 / ext4 rw 0 0\n"
                      "/dev/sdb1 /srv/homes xfs rw 0 0\n"
                      "/dev/sdc1 /srv/homes/ann/host ext4 rw 0 0\n"
                      "/dev/sdd1 /srv/archive ext4 rw 0 0\n")
        << none << QStringList({"/", "/srv/homes", "/srv/homes/ann/host", "/srv/archive"})
        << QStringList({"/", "/srv/homes"}) << none << "/srv/homes/ann";
    QTest::newRow("memory file systems") << QByteArray("tmpfs /srv/scratch tmpfs rw 0 0\n"
                                                       "none /srv/ram ramfs rw 0 0\n"
                                                       "/dev/sda1 / ext4 rw 0 0\n")
                                         << QStringList({"/", "/srv/scratch", "/srv/ram"}) << none
                                         << QStringList({"/"}) << none << QString();
    // By its path /mnt/ram would pass as removable; the tmpfs type outweighs that and both lists
    // stay empty.
    QTest::newRow("memory file system where media go")
        << QByteArray("tmpfs /mnt/ram tmpfs rw 0 0\n") << QStringList({"/mnt/ram"}) << none << none
        << none << QString();
    // /boot and /run/data are writable disk volumes, yet they are left out for their place.
    // /run/media lies below /run as well and must be exempt, or cards mounted there would vanish.
    QTest::newRow("system folders")
        << QByteArray("/dev/sda1 /boot ext4 rw 0 0\n"
                      "/dev/sda2 /run/data ext4 rw 0 0\n"
                      "/dev/sdb1 /run/media/ann/CARD exfat rw 0 0\n")
        << QStringList({"/boot", "/run/data", "/run/media/ann/CARD"}) << none << none
        << QStringList({"/run/media/ann/CARD"}) << QString();
    // The access function reports /snap/core/123 as writable, so the exclusion has to come from
    // its line in the table.
    QTest::newRow("mounted read-only")
        << QByteArray("/dev/sda1 / ext4 rw 0 0\n"
                      "/dev/loop3 /snap/core/123 squashfs ro,nodev,relatime 0 0\n")
        << QStringList({"/", "/snap/core/123"}) << none << QStringList({"/"}) << none << QString();
    // The counterpart to the home volumes above: /srv/archive can only be read and does not hold
    // the home /home/ann, so it is dropped.
    QTest::newRow("not the user's to write") << QByteArray("/dev/sda1 / ext4 rw 0 0\n"
                                                           "/dev/sda2 /srv/archive xfs rw 0 0\n")
                                             << QStringList({"/"}) << QStringList({"/srv/archive"})
                                             << QStringList({"/"}) << none << QString();
    // For removable media read access is enough: CARD stays though mounted ro, while LOCKED, which
    // is in neither access list, is dropped.
    QTest::newRow("write-protected card stays")
        << QByteArray("/dev/sdb1 /media/ann/CARD vfat ro,nosuid 0 0\n"
                      "/dev/sdc1 /media/ann/LOCKED ext4 rw 0 0\n")
        << none << QStringList({"/media/ann/CARD"}) << none << QStringList({"/media/ann/CARD"})
        << QString();
    // Overlay, NFS and sshfs mounts have no disk device as their source and still count as local.
    // The expected order is by path, /home/ann/host before /net/lab, although the table names them
    // the other way round.
    QTest::newRow("network and container volumes")
        << QByteArray("overlay / overlay rw,relatime,lowerdir=/l,upperdir=/u 0 0\n"
                      "lab:/export /net/lab nfs4 rw,relatime 0 0\n"
                      "ann@host:/ /home/ann/host fuse.sshfs rw,nosuid 0 0\n")
        << QStringList({"/", "/net/lab", "/home/ann/host"}) << none
        << QStringList({"/", "/home/ann/host", "/net/lab"}) << none << QString();
    // The mount table writes blanks and backslashes as octal escapes: \040 is a space, \011 a tab,
    // \134 a backslash. They must be decoded before access is asked, since the access lists hold
    // the plain names and an escaped one would be found in neither.
    QTest::newRow("names with blanks")
        << QByteArray("/dev/sdb1 /media/ann/SD\\040CARD vfat rw 0 0\n"
                      "/dev/sda3 /srv/lab\\011data\\134x ext4 rw 0 0\n")
        << QStringList({"/media/ann/SD CARD", "/srv/lab\tdata\\x"}) << none
        << QStringList({"/srv/lab\tdata\\x"}) << QStringList({"/media/ann/SD CARD"}) << QString();
    // The last line for a mount point decides, both ways: /data ends as tmpfs and goes, /scratch
    // ends as ext4 and stays. Judging the lines one by one would offer /data for its hidden ext4
    // volume.
    QTest::newRow("a later mount hides the earlier")
        << QByteArray("/dev/sda1 / ext4 rw 0 0\n"
                      "/dev/sda2 /data ext4 rw 0 0\n"
                      "tmpfs /data tmpfs rw 0 0\n"
                      "tmpfs /scratch tmpfs rw 0 0\n"
                      "/dev/sda3 /scratch ext4 rw 0 0\n")
        << QStringList({"/", "/data", "/scratch"}) << none << QStringList({"/", "/scratch"}) << none
        << QString();
    // /home is listed twice and before /, yet the result holds it once and after /.
    QTest::newRow("one root per folder")
        << QByteArray("/dev/sda2 /home ext4 rw 0 0\n"
                      "/dev/sda1 / ext4 rw 0 0\n"
                      "/dev/sda2 /home ext4 rw 0 0\n")
        << QStringList({"/", "/home"}) << none << QStringList({"/", "/home"}) << none << QString();
    QTest::newRow("a file mounted over a file") << QByteArray("/dev/vda /etc/hosts ext4 rw 0 0\n")
                                                << none << none << none << none << QString();
    // The line for / stops after the mount point. Since / is writable in this row, its absence
    // from the result shows that the line was rejected for its missing fields.
    QTest::newRow("lines that are not mounts")
        << QByteArray("\n/dev/sda1 /\nnone relative ext4 rw 0 0\n   \n") << QStringList({"/"})
        << none << none << none << QString();
}

void TestBrowseRoots::rootsFromAMountTable()
{
    QFETCH(QByteArray, table);
    QFETCH(QStringList, writable);
    QFETCH(QStringList, readable);
    QFETCH(QStringList, local);
    QFETCH(QStringList, external);
    QFETCH(QString, home);
    // Table, access check and home are all passed in, so a row can describe mounts this machine
    // does not have.
    const BrowseRoots roots = Platform::browseRootsFromMountTable(
        table,
        [&](const QString &folder) {
            if (writable.contains(folder))
                return FolderAccess::ReadWrite;
            return readable.contains(folder) ? FolderAccess::Read : FolderAccess::None;
        },
        home.isEmpty() ? QStringLiteral("/home/ann") : home);
    QCOMPARE(roots.local, local);
    QCOMPARE(roots.external, external);
}

// Which volumes exist here is unknown, so the test asks just that each root offered is a folder;
// it also passes when there are none.
void TestBrowseRoots::volumesMountedNowAreFolders()
{
    const BrowseRoots roots = Platform::browseRoots();
    for (const QString &root : roots.local + roots.external)
        QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
}

QTEST_GUILESS_MAIN(TestBrowseRoots)
#include "tst_browseroots.moc"
