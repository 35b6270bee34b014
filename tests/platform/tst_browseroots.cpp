// The browse roots offered by the file dialogs: which mounted volumes are
// local, which removable, which are left out.

#include "browseroots.h"

#include <QFileInfo>
#include <QtTest>

using Platform::BrowseRoots;
using Platform::MountedVolume;

// The first two tests work on made-up paths and volumes, so they give the same result on any
// machine. The last one asks for the volumes mounted right now.
class TestBrowseRoots : public QObject
{
    Q_OBJECT

private slots:
    void removableMountPoints_data();
    void removableMountPoints();
    void classifyVolumes();
    void volumesMountedNowAreFolders();
};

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
    // "/mnt2/data" begins with the characters of "/mnt" but lies in another folder, so a plain
    // prefix comparison would fail here. The match has to end at a path separator or at the end of
    // the path.
    QTest::newRow("name that only starts alike") << "/mnt2/data" << false;
    QTest::newRow("media elsewhere") << "/srv/media" << false;
}

void TestBrowseRoots::removableMountPoints()
{
    QFETCH(QString, rootPath);
    QFETCH(bool, removable);
    QCOMPARE(Platform::isRemovableMountPoint(rootPath), removable);
}

void TestBrowseRoots::classifyVolumes()
{
    // The first flag says whether the volume is ready, the second whether it is read-only: "/data"
    // is dropped for the first, "/snap/core/123" carries the second.
    const QVector<MountedVolume> volumes = {
        {"/home", true, false},     {"/media/ann/STICK", true, false},
        {"/", true, false},         {"/snap/core/123", true, true},
        {"/boot/efi", true, false}, {"/run/media/ann/CARD", true, true},
        {"/data", false, false},    {"/mnt/backup", true, false},
        {"/home", true, false},
    };
    const BrowseRoots roots = Platform::classifyVolumes(volumes);
    // The system volume first; read-only images, boot partitions, volumes
    // not ready and duplicates are left out; a write-protected card stays.
    QCOMPARE(roots.local, QStringList({"/", "/home"}));
    // Ordered by path, not by input: "/run/media/ann/CARD" comes before "/mnt/backup" in the list
    // above but after it here.
    QCOMPARE(roots.external,
             QStringList({"/media/ann/STICK", "/mnt/backup", "/run/media/ann/CARD"}));
}

void TestBrowseRoots::volumesMountedNowAreFolders()
{
    const BrowseRoots roots = Platform::browseRoots();
    // Either list may be empty, and the test then passes. On failure the message names the
    // offending root.
    for (const QString &root : roots.local + roots.external)
        QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));
}

QTEST_GUILESS_MAIN(TestBrowseRoots)
#include "tst_browseroots.moc"
