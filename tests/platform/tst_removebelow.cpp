// Removing a file below a folder on real files and links in a temporary
// folder: what goes, and what a link on the way can never make go.

#include "removebelow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestRemoveBelow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void removesOnlyBelowTheFolder_data();
    void removesOnlyBelowTheFolder();

private:
    QString path(const QString &relative) const { return m_base->filePath(relative); }
    // A path exists as an entry of its folder, a dangling link included.
    bool entryExists(const QString &relative) const
    {
        const QFileInfo info(path(relative));
        return info.exists() || info.isSymLink();
    }

    std::unique_ptr<QTemporaryDir> m_base;
};

// base/  root/ (top.xml, box/ (x.xml), "line\nbreak.xml",
//               away -> ../outside, away.xml -> ../outside/x.xml)
//        outside/ (x.xml)
//        rootlink -> root
void TestRemoveBelow::init()
{
    m_base = std::make_unique<QTemporaryDir>();
    QVERIFY(m_base->isValid());
    const QDir base(m_base->path());
    for (const char *folder : {"root/box", "outside"})
        QVERIFY(base.mkpath(QString::fromLatin1(folder)));
    for (const char *file :
         {"root/top.xml", "root/box/x.xml", "root/line\nbreak.xml", "outside/x.xml"}) {
        QFile created(path(QString::fromLatin1(file)));
        QVERIFY(created.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(QStringLiteral("../outside"), path(QStringLiteral("root/away"))));
    QVERIFY(QFile::link(QStringLiteral("../outside/x.xml"), path(QStringLiteral("root/away.xml"))));
    QVERIFY(QFile::link(path(QStringLiteral("root")), path(QStringLiteral("rootlink"))));
}

void TestRemoveBelow::removesOnlyBelowTheFolder_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("removed");
    // The entry that goes when the removal succeeds, and the ones that stay.
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QStringList>("kept");

    const QStringList outside = {"outside/x.xml", "outside"};
    QTest::newRow("a file") << "root"
                            << "box/x.xml" << true << "root/box/x.xml" << outside;
    QTest::newRow("a file in the folder itself") << "root"
                                                 << "top.xml" << true << "root/top.xml" << outside;
    QTest::newRow("a name with a line break")
        << "root"
        << "line\nbreak.xml" << true << "root/line\nbreak.xml" << outside;
    QTest::newRow("the folder reached through a link")
        << "rootlink"
        << "box/x.xml" << true << "root/box/x.xml" << outside;
    // The link goes, never what it leads to.
    QTest::newRow("a link to a file outside") << "root"
                                              << "away.xml" << true << "root/away.xml" << outside;
    QTest::newRow("a link to a folder outside") << "root"
                                                << "away" << true << "root/away" << outside;
    // A folder on the way that is a link: as when one is swapped in after the
    // place was checked.
    QTest::newRow("through a link that leads out")
        << "root"
        << "away/x.xml" << false << QString() << outside + QStringList("root/away");
    QTest::newRow("up and out") << "root"
                                << "../outside/x.xml" << false << QString() << outside;
    QTest::newRow("a folder") << "root"
                              << "box" << false << QString()
                              << QStringList({"root/box", "root/box/x.xml"});
    QTest::newRow("nothing there")
        << "root"
        << "box/none.xml" << false << QString() << QStringList("root/box/x.xml");
    QTest::newRow("an empty part")
        << "root"
        << "box//x.xml" << false << QString() << QStringList("root/box/x.xml");
    QTest::newRow("no folder") << "missing"
                               << "x.xml" << false << QString() << outside;
}

void TestRemoveBelow::removesOnlyBelowTheFolder()
{
    QFETCH(QString, root);
    QFETCH(QString, relative);
    QFETCH(bool, removed);
    QFETCH(QString, gone);
    QFETCH(QStringList, kept);

    QCOMPARE(Platform::removeFileBelow(path(root), relative), removed);
    if (!gone.isEmpty())
        QVERIFY2(!entryExists(gone), qPrintable(gone));
    for (const QString &entry : kept)
        QVERIFY2(entryExists(entry), qPrintable(entry));
}

QTEST_GUILESS_MAIN(TestRemoveBelow)
#include "tst_removebelow.moc"
