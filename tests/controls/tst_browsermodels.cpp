// The browser's small models: the list of browse roots with its names and
// icons, the file icons by suffix, and the roots list announcing the root
// the user picks.

#include "browsertree.h"
#include "controlsresources.h"
#include "fileiconprovider.h"
#include "rootdirmodel.h"
#include "rootlistwidget.h"

#include <QIcon>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

using Controls::RootDirModel;

// One temporary folder tree is built with the test object and serves its tests in turn, so a
// folder that one test adds, such as logs.txt, is still there for those that follow. Models and
// list widgets are local to each test, so their rows do not carry over.
class TestBrowserModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addRootRefusesMissingAndRepeatedFolders();
    void noTwoRootsReadAlike();
    void rolesOfARow();
    void clearAnEmptyModelRemovesNothing();
    void setDataChangesOnlyWhatDiffers();
    void suffixIcons_data();
    void suffixIcons();
    void folderWithASuffixKeepsTheFolderIcon();
    void choosingARootAnnouncesItsPathAndName();

private:
    BrowserTree m_tree;
};

void TestBrowserModels::initTestCase()
{
    // Has to come before the icon tests, which look up drawings under :/Controls/Image.
    Controls::initResources();
    // When initTestCase() fails, Qt Test skips the test functions. A tree that could not be built
    // in full, for instance where symbolic links cannot be made, is therefore reported here once.
    QVERIFY(m_tree.isValid());
}

void TestBrowserModels::addRootRefusesMissingAndRepeatedFolders()
{
    RootDirModel model;
    QVERIFY(!model.addRoot(QString(), true));
    QVERIFY(!model.addRoot(m_tree.path("no such folder"), true));
    QVERIFY(model.addRoot(m_tree.root(), true));
    // The path and the flag together make a duplicate: the same pair is refused, while the same
    // path with the other flag gets a row of its own.
    QVERIFY(!model.addRoot(m_tree.root(), true));
    // The same folder once more, as an external root.
    QVERIFY(model.addRoot(m_tree.root(), false));
    QVERIFY(!model.addRoot(m_tree.root(), false));
    QCOMPARE(model.rowCount(), 2);
}

void TestBrowserModels::noTwoRootsReadAlike()
{
    RootDirModel model;
    // The second argument tells local roots (true) from external ones (false). Rows 0 and 2 are
    // external here, rows 1, 3 and 4 local.
    QVERIFY(model.addRoot(m_tree.path("sibling"), false));
    QVERIFY(model.addRoot(m_tree.root(), true));
    QVERIFY(model.addRoot(m_tree.path("outside"), false));
    QVERIFY(model.addRoot(m_tree.path("root/sub"), true));
    QVERIFY(model.addRoot(m_tree.path("root/zeta"), true));
    // Reads the display role of each row afresh, so the same helper serves before and after the
    // change.
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row).data().toString();
        return shown;
    };
    // External roots by their row; the first local root plain, any later
    // one by its row too.
    QCOMPARE(names(), QStringList({"Flash0", "Local", "Flash2", "Local3", "Local4"}));

    // A root that turns local above the others renames those below it.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Under Qt::UserRole 0 means local and 1 external. Row 0 becomes the first local root and
    // takes the plain name, so row 1 turns from Local into Local1. Rows 2 to 4 keep their names.
    QVERIFY(model.setData(model.index(0), 0, Qt::UserRole));
    QCOMPARE(names(), QStringList({"Local", "Local1", "Flash2", "Local3", "Local4"}));
    // One signal spans row 0 to the last row, because a name depends on the rows above it. A view
    // told of row 0 alone could go on showing the old name in row 1.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).toModelIndex(), model.index(0));
    QCOMPARE(changes.first().at(1).toModelIndex(), model.index(4));
}

void TestBrowserModels::rolesOfARow()
{
    RootDirModel model;
    // Attached before addRoot(), so that the signals sent while the row is being filled are
    // counted.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.addRoot(m_tree.root(), false));
    // The flag, then the path, each announced.
    QCOMPARE(changes.count(), 2);
    const QModelIndex row = model.index(0);
    QCOMPARE(row.data(Qt::EditRole).toString(), m_tree.root());
    QCOMPARE(row.data(Qt::UserRole).toInt(), 1);
    QVERIFY(!row.data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!row.data(Qt::ToolTipRole).isValid());
    QVERIFY(!model.index(1).data().isValid());
    QCOMPARE(model.columnCount(), 1);
    // A row has no children, which keeps the model a flat list.
    QCOMPARE(model.rowCount(row), 0);
    QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    QVERIFY(model.flags(row) & Qt::ItemIsSelectable);
    QVERIFY(!(model.flags(row) & Qt::ItemIsEditable));
}

void TestBrowserModels::clearAnEmptyModelRemovesNothing()
{
    RootDirModel model;
    QSignalSpy removals(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    // Clearing nothing still succeeds, but must not be announced: an empty model has no valid
    // range to give beginRemoveRows(), as 0 to -1 ends before it starts.
    QVERIFY(model.clear());
    QCOMPARE(removals.count(), 0);
    QVERIFY(model.addRoot(m_tree.root(), true));
    QVERIFY(model.addRoot(m_tree.root(), false));
    QVERIFY(model.clear());
    // Both rows go in a single announced range.
    QCOMPARE(removals.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    // Rows that do not exist are neither removed nor announced.
    QVERIFY(model.removeRows(3, 2));
    QCOMPARE(removals.count(), 1);
}

void TestBrowserModels::setDataChangesOnlyWhatDiffers()
{
    RootDirModel model;
    QVERIFY(model.addRoot(m_tree.root(), true));
    const QModelIndex row = model.index(0);
    // The false results come from different causes: the path is already set, the flag is already
    // 0, the display name is worked out and cannot be set, and row 5 does not exist.
    QVERIFY(!model.setData(row, m_tree.root(), Qt::EditRole));
    QVERIFY(!model.setData(row, 0, Qt::UserRole));
    QVERIFY(!model.setData(row, QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(!model.setData(model.index(5), QStringLiteral("x"), Qt::EditRole));
    // A real change at last: the root turns external, and its name follows from the flag and row
    // 0.
    QVERIFY(model.setData(row, 1, Qt::UserRole));
    QCOMPARE(row.data().toString(), QStringLiteral("Flash0"));
}

void TestBrowserModels::suffixIcons_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("iconPath");
    QTest::newRow("txt") << "notes.txt"
                         << ":/Controls/Image/txt";
    QTest::newRow("snap") << "screen.snap"
                          << ":/Controls/Image/snap";
    QTest::newRow("ini") << "Settings.ini"
                         << ":/Controls/Image/ini";
    QTest::newRow("udt") << "package.udt"
                         << ":/Controls/Image/update";
    QTest::newRow("upper case") << "NOTES.TXT"
                                << "";
    QTest::newRow("last suffix counts") << "a.b.txt"
                                        << ":/Controls/Image/txt";
    QTest::newRow("not the first") << "a.txt.xml"
                                   << "";
    QTest::newRow("none") << "README"
                          << "";
}

void TestBrowserModels::suffixIcons()
{
    QFETCH(QString, fileName);
    QFETCH(QString, iconPath);
    QCOMPARE(Controls::suffixIconPath(fileName), iconPath);
    if (!iconPath.isEmpty()) {
        // The provider gives the program's own drawing for it.
        const QImage expected = QIcon(iconPath).pixmap(16, 16).toImage();
        // No file of this name exists in the tree, so the provider has to choose by the name
        // alone. The icons are compared as 16 by 16 images because QIcon has no equality operator.
        const QImage given = Controls::FileIconProvider()
                                 .icon(QFileInfo(m_tree.path(fileName)))
                                 .pixmap(16, 16)
                                 .toImage();
        // Two null images compare equal, so without this check a drawing missing from the
        // resources would pass unnoticed.
        QVERIFY(!expected.isNull());
        QCOMPARE(given, expected);
    }
}

void TestBrowserModels::folderWithASuffixKeepsTheFolderIcon()
{
    const QString folder = m_tree.path("logs.txt");
    // The folder must really exist: a path that is not on disk gets the drawing of its suffix, as
    // suffixIcons() shows.
    QVERIFY(QDir().mkpath(folder));
    const QImage own = QIcon(QStringLiteral(":/Controls/Image/txt")).pixmap(16, 16).toImage();
    const QImage given
        = Controls::FileIconProvider().icon(QFileInfo(folder)).pixmap(16, 16).toImage();
    QVERIFY(given != own);
}

void TestBrowserModels::choosingARootAnnouncesItsPathAndName()
{
    Controls::RootListWidget roots;
    QSignalSpy chosen(&roots, &Controls::RootListWidget::rootSelected);
    // A relative path is taken against the working folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_tree.path()));
    QVERIFY(roots.addRoot(QStringLiteral("root"), true));
    // The working folder belongs to the whole process, so it is put back at once. The root added
    // meanwhile must by then hold an absolute path, which the first announcement confirms.
    QDir::setCurrent(previous);
    QVERIFY(roots.addRoot(m_tree.path("outside"), false));
    QVERIFY(!roots.addRoot(m_tree.path("missing"), false));
    // Adding roots does not select one.
    QCOMPARE(chosen.count(), 0);

    roots.selectFirstRoot();
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.last(), QVariantList({m_tree.root(), QStringLiteral("Local")}));

    // Changes the current row through the view, as a user's click or arrow key would, and not
    // through the widget's own methods.
    roots.listView()->setCurrentIndex(roots.model()->index(1));
    QCOMPARE(chosen.last(), QVariantList({m_tree.path("outside"), QStringLiteral("Flash1")}));

    // With the roots gone, no root is current: the table is to show nothing.
    roots.clear();
    QCOMPARE(chosen.last(), QVariantList({QString(), QString()}));
}

QTEST_MAIN(TestBrowserModels)
#include "tst_browsermodels.moc"
