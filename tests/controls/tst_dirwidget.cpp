// The directory table browsing real folders: what it lists, entering folders
// by click and by Return, Back up to (never above) the root, the place
// field, the columns, and symbolic links on both sides of the root.

#include "browsertree.h"
#include "controlsresources.h"
#include "dirmodel.h"
#include "dirtableview.h"
#include "dirwidget.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Controls::DirWidget;

// Qt Test calls init() and cleanup() around each test, so each one starts on a fresh widget that
// has no root yet. The folder tree on disk is shared by the whole class: a test that writes must
// remove what it made, or work in a QTemporaryDir of its own. The helpers read rows from the model
// under the view's root index and act on them with real mouse events.
class TestDirWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutARootNothingIsShown();
    void rootListsFoldersFirstThenFiles();
    void suffixesFilterFilesAndDropDuplicates();
    void clickingAFolderEntersItAndBackReturns();
    void returnEntersAFolderButNotAFile();
    void currentDirStaysInsideTheRoot_data();
    void currentDirStaysInsideTheRoot();
    void columnsFollowTheSimpleMode();
    void linkLeadingOutIsNeverEntered_data();
    void linkLeadingOutIsNeverEntered();
    void linkStayingInsideShowsItsRealPlace();
    void rootReachedThroughALink();
    void pathInsideRoot_data();
    void pathInsideRoot();
    void missingRootShowsNothing();
    void folderThatHasGoneShowsTheNearestFolderLeft();
    void deleteSelectedFileDeletesOnlyFiles();
    void deleteSelectedFileDeletesOnlyWhatIsShown();
    void deleteNeverReachesOutOfTheRoot();

private:
    // The names of the rows the model holds for the folder shown, whether or not the view hides
    // some of them.
    QStringList shownNames() const;
    // The names of the rows the table shows.
    QStringList shownRows() const;
    // The index in column 0 whose text is the given name, or an invalid index when the folder
    // shown has no such row. It does not look at whether the view hides the row.
    QModelIndex row(const QString &name) const;
    void click(const QString &name);
    // The field is found by its object name, and findChild() returns null for a name that does not
    // exist, so "dirPath" here must match the name the widget gives it. The same goes for "back"
    // below.
    QString place() const { return m_widget->findChild<QLineEdit *>("dirPath")->text(); }
    QPushButton *back() const { return m_widget->findChild<QPushButton *>("back"); }

    // The expected lists in the tests spell out what lies under its root, so a new entry there
    // changes several of them, first of all rootListsFoldersFirstThenFiles().
    BrowserTree m_tree;
    // Has no parent: made in init() and deleted in cleanup().
    DirWidget *m_widget = nullptr;
};

void TestDirWidget::initTestCase()
{
    Controls::initResources();
    // A failed check here stops the whole class, since Qt Test runs no test function after a
    // failed initTestCase().
    QVERIFY(m_tree.isValid());
}

void TestDirWidget::init()
{
    m_widget = new DirWidget;
    // click() aims at the centre of a row's rectangle, so the window must be large enough for the
    // rows that are clicked to lie in view.
    m_widget->resize(500, 400);
    m_widget->show();
    // Until the window is exposed its layout may not be settled, and click() depends on the
    // rectangles the layout gives.
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
}

void TestDirWidget::cleanup()
{
    // Runs after a failed test as well, so a widget left in an odd state never reaches the next
    // test.
    delete m_widget;
    m_widget = nullptr;
}

QStringList TestDirWidget::shownNames() const
{
    const QAbstractItemView *view = m_widget->tableView();
    // The view shows the children of its root index, so that index has to be the parent both for
    // the count and for the items. Without it the rows of the model's top level would be read.
    const QModelIndex root = view->rootIndex();
    QStringList names;
    for (int r = 0; r < m_widget->model()->rowCount(root); ++r)
        names << m_widget->model()->index(r, 0, root).data().toString();
    return names;
}

QStringList TestDirWidget::shownRows() const
{
    const QTableView *view = m_widget->tableView();
    const QModelIndex root = view->rootIndex();
    QStringList names;
    for (int r = 0; r < m_widget->model()->rowCount(root); ++r) {
        // Hiding a row is the view's doing and leaves the model as it was, so the model's row
        // count can include rows the table does not draw.
        if (!view->isRowHidden(r))
            names << m_widget->model()->index(r, 0, root).data().toString();
    }
    return names;
}

QModelIndex TestDirWidget::row(const QString &name) const
{
    const QModelIndex root = m_widget->tableView()->rootIndex();
    for (int r = 0; r < m_widget->model()->rowCount(root); ++r) {
        const QModelIndex index = m_widget->model()->index(r, 0, root);
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}

// A real click on the row's name.
void TestDirWidget::click(const QString &name)
{
    const QModelIndex index = row(name);
    // An invalid index has no rectangle to click in, so a missing row is reported here, by its
    // name, before any click is sent.
    QVERIFY2(index.isValid(), qPrintable(name));
    QAbstractItemView *view = m_widget->tableView();
    // visualRect() is in viewport coordinates, and in an item view the viewport receives the
    // mouse, so the click goes there and not to the view itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

void TestDirWidget::withoutARootNothingIsShown()
{
    QCOMPARE(m_widget->currentPath(), QString());
    QCOMPARE(place(), QString());
    // A table that shows nothing is told by its four hidden columns, together with the empty path
    // and place.
    for (int column = 0; column < 4; ++column)
        QVERIFY(m_widget->tableView()->isColumnHidden(column));
    // Not even after asking for the full columns.
    m_widget->setSimpleMode(false);
    // With a root the full mode shows columns 0, 1 and 3. Without one, asking for that mode must
    // not bring them back.
    for (int column = 0; column < 4; ++column)
        QVERIFY(m_widget->tableView()->isColumnHidden(column));
}

void TestDirWidget::rootListsFoldersFirstThenFiles()
{
    // The spy counts from the moment it is made, so it has to come before setRoot(). Setting a
    // root must announce the change of selection exactly once.
    QSignalSpy selection(m_widget, &DirWidget::selectionChanged);
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    QCOMPARE(selection.count(), 1);
    QCOMPARE(m_widget->currentPath(), m_tree.root());
    // Links under their own names, sorted as what they lead to.
    QCOMPARE(shownNames(),
             QStringList({"inward", "link", "sub", "zeta", "a.b.c.xml", "a.xml", "alias.xml",
                          "b.txt", "far.xml", "notes.ini", "state.1.xml"}));
    QCOMPARE(place(), QStringLiteral("Local/"));
    QVERIFY(!back()->isEnabled());
}

void TestDirWidget::suffixesFilterFilesAndDropDuplicates()
{
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    // The suffix given twice is kept once and turned into the single pattern "*.xml". Of the
    // eleven names under the root, b.txt and notes.ini drop out; the folders stay, since the
    // pattern applies to files.
    m_widget->setSuffixes({"xml", "xml"});
    QCOMPARE(m_widget->suffixes(), QStringList {"xml"});
    QCOMPARE(m_widget->model()->nameFilters(), QStringList {"*.xml"});
    QCOMPARE(shownNames(),
             QStringList({"inward", "link", "sub", "zeta", "a.b.c.xml", "a.xml", "alias.xml",
                          "far.xml", "state.1.xml"}));

    // The first flag lets files through, the second folders: (true, false) leaves the five files,
    // (false, true) the four folders and folder links. These checks use shownRows(), because the
    // rows may be hidden in the view and still be in the model.
    m_widget->setFilter(true, false);
    QCOMPARE(shownRows(),
             QStringList({"a.b.c.xml", "a.xml", "alias.xml", "far.xml", "state.1.xml"}));
    m_widget->setFilter(false, true);
    QCOMPARE(shownRows(), QStringList({"inward", "link", "sub", "zeta"}));
    // Files stay away in a folder below, too.
    click(QStringLiteral("sub"));
    // The folder also holds inner.xml, which matches the suffix, so it is the folders-only filter
    // that keeps it away here and not the pattern.
    QCOMPARE(shownRows(), QStringList({"deeper"}));
}

void TestDirWidget::clickingAFolderEntersItAndBackReturns()
{
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    click(QStringLiteral("b.txt"));
    QCOMPARE(m_widget->currentPath(), m_tree.root());

    click(QStringLiteral("sub"));
    QCOMPARE(m_widget->currentPath(), m_tree.path("root/sub"));
    QCOMPARE(place(), QStringLiteral("Local/sub/"));
    QVERIFY(back()->isEnabled());
    QCOMPARE(shownNames(), QStringList({"deeper", "inner.xml"}));

    // Two levels down, so that the two presses of Back below show it climbing one folder at a time
    // and not jumping to the root.
    click(QStringLiteral("deeper"));
    QCOMPARE(place(), QStringLiteral("Local/sub/deeper/"));

    QTest::mouseClick(back(), Qt::LeftButton);
    QCOMPARE(place(), QStringLiteral("Local/sub/"));
    QTest::mouseClick(back(), Qt::LeftButton);
    QCOMPARE(m_widget->currentPath(), m_tree.root());
    QVERIFY(!back()->isEnabled());
    // The folder just left is the current row.
    bool isDir = false;
    // The flag starts as false, so the check after this one holds only if currentFile() has set
    // it.
    QCOMPARE(m_widget->currentFile(&isDir), m_tree.path("root/sub"));
    QVERIFY(isDir);
}

void TestDirWidget::returnEntersAFolderButNotAFile()
{
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    Controls::DirTableView *view = m_widget->tableView();
    QSignalSpy enters(view, &Controls::DirTableView::pressEnter);

    view->setCurrentIndex(row(QStringLiteral("a.xml")));
    QTest::keyClick(view, Qt::Key_Return);
    // The signal comes for a file too. The key alone does not decide whether a folder is entered;
    // what the row stands for does.
    QCOMPARE(enters.count(), 1);
    QCOMPARE(m_widget->currentPath(), m_tree.root());

    view->setCurrentIndex(row(QStringLiteral("zeta")));
    // Qt tells the Enter key of the number pad from Return on the main block, and both have to
    // work.
    QTest::keyClick(view, Qt::Key_Enter);
    QCOMPARE(enters.count(), 2);
    QCOMPARE(m_widget->currentPath(), m_tree.path("root/zeta"));
}

void TestDirWidget::currentDirStaysInsideTheRoot_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a folder inside") << "root/sub/deeper"
                                     << "root/sub/deeper";
    // A path to a file is taken as a wish to see the folder that holds it.
    QTest::newRow("a file's folder") << "root/sub/inner.xml"
                                     << "root/sub";
    QTest::newRow("the root itself") << "root"
                                     << "root";
    QTest::newRow("above the root") << ""
                                    << "root/zeta";
    QTest::newRow("beside the root") << "sibling"
                                     << "root/zeta";
    // The text begins with the root's own path, yet sub/.. is the root and the next .. leaves it,
    // so the path ends at sibling. Comparing only the start of the text would let it through.
    QTest::newRow("climbing out by name") << "root/sub/../../sibling"
                                          << "root/zeta";
    // Neither the file nor its folder exists. The request is dropped; the widget does not climb to
    // the root, although that is the nearest folder there is.
    QTest::newRow("a missing folder") << "root/missing/x.xml"
                                      << "root/zeta";
}

void TestDirWidget::currentDirStaysInsideTheRoot()
{
    QFETCH(QString, asked);
    QFETCH(QString, shown);
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    // Going to zeta first makes a refusal visible: the rows that expect root/zeta show that the
    // widget stayed where it was and did not fall back to the root.
    m_widget->setCurrentDir(m_tree.path("root/zeta"));
    m_widget->setCurrentDir(m_tree.path(asked));
    QCOMPARE(m_widget->currentPath(), m_tree.path(shown));
}

void TestDirWidget::columnsFollowTheSimpleMode()
{
    QTableView *view = m_widget->tableView();
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    // Column 2 is hidden in both modes. The full mode shows columns 0, 1 and 3, the simple mode
    // only column 0.
    QCOMPARE(QVector<bool>({view->isColumnHidden(0), view->isColumnHidden(1),
                            view->isColumnHidden(2), view->isColumnHidden(3)}),
             QVector<bool>({false, false, true, false}));
    QCOMPARE(m_widget->model()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("Date Modified"));
    const QModelIndex name = row(QStringLiteral("a.xml"));
    // The alignment travels through the model as a variant, so the expected value is wrapped as a
    // plain int to compare with. Columns 1 and 3 are centred, the name is not.
    const QVariant centred(int(Qt::AlignCenter));
    QCOMPARE(name.sibling(name.row(), 1).data(Qt::TextAlignmentRole), centred);
    QCOMPARE(name.sibling(name.row(), 3).data(Qt::TextAlignmentRole), centred);
    QVERIFY(name.data(Qt::TextAlignmentRole) != centred);

    m_widget->setSimpleMode(true);
    QCOMPARE(QVector<bool>({view->isColumnHidden(0), view->isColumnHidden(1),
                            view->isColumnHidden(2), view->isColumnHidden(3)}),
             QVector<bool>({false, true, true, true}));
    // A new root keeps the simple mode.
    m_widget->setRoot(m_tree.path("outside"), QStringLiteral("Flash1"));
    // Setting a root brings columns into view on a widget that had none, so this checks that it
    // does not undo the simple mode on the way.
    QVERIFY(view->isColumnHidden(1));
    QVERIFY(!view->isColumnHidden(0));
}

void TestDirWidget::linkLeadingOutIsNeverEntered_data()
{
    // Holds either one of two words, "click" and "return", for a way in through the table, or a
    // path that is handed to setCurrentDir().
    QTest::addColumn<QString>("way");
    QTest::newRow("clicked") << "click";
    QTest::newRow("Return") << "return";
    // As text this path lies below the root. Only following the link shows that it ends in
    // outside/deep.
    QTest::newRow("a folder through it") << "root/link/deep";
    QTest::newRow("a file through it") << "root/link/deep/far.xml";
    QTest::newRow("the link itself") << "root/link";
}

void TestDirWidget::linkLeadingOutIsNeverEntered()
{
    QFETCH(QString, way);
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    if (way == QLatin1String("click")) {
        click(QStringLiteral("link"));
    } else if (way == QLatin1String("return")) {
        m_widget->tableView()->setCurrentIndex(row(QStringLiteral("link")));
        QTest::keyClick(m_widget->tableView(), Qt::Key_Return);
    } else {
        m_widget->setCurrentDir(m_tree.path(way));
    }
    QCOMPARE(m_widget->currentPath(), m_tree.root());
    QCOMPARE(place(), QStringLiteral("Local/"));

    // So nothing out there can be chosen or deleted from here.
    QVERIFY(!row(QStringLiteral("deep")).isValid());
    QVERIFY(!m_widget->deleteSelectedFile());
    QVERIFY(QFile::exists(m_tree.path("outside/deep/far.xml")));
}

void TestDirWidget::linkStayingInsideShowsItsRealPlace()
{
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    click(QStringLiteral("inward"));
    // The path is that of the link's target, not root/inward, so Back and the place field work
    // from the real folder.
    QCOMPARE(m_widget->currentPath(), m_tree.path("root/sub"));
    QCOMPARE(place(), QStringLiteral("Local/sub/"));
    QCOMPARE(shownNames(), QStringList({"deeper", "inner.xml"}));
    QTest::mouseClick(back(), Qt::LeftButton);
    QCOMPARE(place(), QStringLiteral("Local/"));
    QVERIFY(!back()->isEnabled());

    // The link may also stand in the middle of a path: root/inward/deeper is answered as
    // root/sub/deeper.
    m_widget->setCurrentDir(m_tree.path("root/inward/deeper"));
    QCOMPARE(m_widget->currentPath(), m_tree.path("root/sub/deeper"));

    // A file link chosen in the table stands for the file it leads to; one
    // that leads out stands for nothing.
    m_widget->setCurrentDir(m_tree.root());
    m_widget->tableView()->setCurrentIndex(row(QStringLiteral("alias.xml")));
    QCOMPARE(m_widget->selectedFiles(), QStringList {m_tree.path("root/sub/inner.xml")});
    m_widget->tableView()->setCurrentIndex(row(QStringLiteral("far.xml")));
    // A row is selected and yet selectedFiles() is empty, so hasSelection() does not promise that
    // the list has a first entry.
    QVERIFY(m_widget->hasSelection());
    QCOMPARE(m_widget->selectedFiles(), QStringList());
}

void TestDirWidget::rootReachedThroughALink()
{
    m_widget->setRoot(m_tree.path("rootlink"), QStringLiteral("Local"));
    QCOMPARE(place(), QStringLiteral("Local/"));
    // The root's real path differs from the path it was given by, and Back must still know that
    // this is the top.
    QVERIFY(!back()->isEnabled());
    click(QStringLiteral("sub"));
    QCOMPARE(place(), QStringLiteral("Local/sub/"));
    QTest::mouseClick(back(), Qt::LeftButton);
    QCOMPARE(place(), QStringLiteral("Local/"));
    QVERIFY(!back()->isEnabled());

    // The same folder asked for by its real name is shown below the root
    // as the user reached it.
    m_widget->setCurrentDir(m_tree.path("root/sub/deeper"));
    // The answer is spelled from the root as it was set: root/sub/deeper becomes
    // rootlink/sub/deeper.
    QCOMPARE(m_widget->currentPath(), m_tree.path("rootlink/sub/deeper"));
    QCOMPARE(place(), QStringLiteral("Local/sub/deeper/"));
}

void TestDirWidget::pathInsideRoot_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    // The paths are relative to the tree. An empty place means that the path must be refused.
    QTest::addColumn<QString>("place");
    QTest::newRow("the root") << "root"
                              << "root"
                              << "root";
    QTest::newRow("below") << "root"
                           << "root/sub"
                           << "root/sub";
    QTest::newRow("a file below") << "root"
                                  << "root/sub/inner.xml"
                                  << "root/sub/inner.xml";
    QTest::newRow("through a link that leads out") << "root"
                                                   << "root/link/deep"
                                                   << "";
    QTest::newRow("a file link that leads out") << "root"
                                                << "root/far.xml"
                                                << "";
    // A link whose target does not exist has no real place to compare with the root, so it is
    // refused like a missing path.
    QTest::newRow("a link to nothing") << "root"
                                       << "root/ghost.xml"
                                       << "";
    QTest::newRow("through a link inside") << "root"
                                           << "root/inward/deeper"
                                           << "root/sub/deeper";
    QTest::newRow("a file link inside") << "root"
                                        << "root/alias.xml"
                                        << "root/sub/inner.xml";
    // Being reachable through root/link does not make outside/deep part of the root.
    QTest::newRow("link target by its own name") << "root"
                                                 << "outside/deep"
                                                 << "";
    QTest::newRow("root through a link") << "rootlink"
                                         << "root/sub"
                                         << "rootlink/sub";
    QTest::newRow("above") << "root/sub"
                           << "root"
                           << "";
    QTest::newRow("climbing out by name") << "root"
                                          << "root/sub/../../sibling"
                                          << "";
    // The name rootside starts with the letters of root, so a comparison has to end at a path
    // separator to tell the two apart.
    QTest::newRow("beside, same start") << "root"
                                        << "rootside"
                                        << "";
    QTest::newRow("missing") << "root"
                             << "root/missing"
                             << "";
    QTest::newRow("no root") << ""
                             << "root"
                             << "";
}

void TestDirWidget::pathInsideRoot()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(QString, place);
    // m_tree.path("") is a real folder above the root, so an empty root has to be passed on as an
    // empty string, or the row would test something else.
    const QString rootPath = root.isEmpty() ? QString() : m_tree.path(root);
    QCOMPARE(Controls::pathInsideRoot(rootPath, m_tree.path(path)),
             place.isEmpty() ? QString() : m_tree.path(place));
}

void TestDirWidget::missingRootShowsNothing()
{
    // A valid root comes first, so that the second call has a path, a place and columns to clear
    // away.
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    // A pulled stick: its root is listed, the folder has gone.
    m_widget->setRoot(m_tree.path("gone"), QStringLiteral("Flash1"));
    QCOMPARE(m_widget->currentPath(), QString());
    QCOMPARE(place(), QString());
    QVERIFY(m_widget->tableView()->isColumnHidden(0));
    QVERIFY(!back()->isEnabled());
}

void TestDirWidget::folderThatHasGoneShowsTheNearestFolderLeft()
{
    // This test removes folders, so it builds its own and leaves the shared tree alone.
    QTemporaryDir stick;
    QVERIFY(stick.isValid());
    const QString root = stick.filePath(QStringLiteral("STICK"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/deeper")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub/gone")));
    m_widget->setRoot(root, QStringLiteral("Flash1"));
    click(QStringLiteral("sub"));

    // Deleted behind the table's back, then clicked while still listed.
    QVERIFY(QDir(root + QStringLiteral("/sub/gone")).removeRecursively());
    // No events are processed between the removal and the click, and the test counts on that: the
    // row must still be listed, or click() fails.
    click(QStringLiteral("gone"));
    QCOMPARE(m_widget->currentPath(), root + QStringLiteral("/sub"));
    QCOMPARE(place(), QStringLiteral("Flash1/sub/"));
    // The nearest folder left is the one already shown, but its rows must be up to date: gone is
    // missing and deeper remains.
    QCOMPARE(shownNames(), QStringList {"deeper"});
    QVERIFY(!m_widget->tableView()->isColumnHidden(0));

    // The stick pulled out: nothing, never the whole file system.
    QVERIFY(QDir(root).removeRecursively());
    click(QStringLiteral("deeper"));
    // The root itself no longer exists, so there is no folder left at or below it to show. The
    // search must end there and not go on to the folders above.
    QCOMPARE(m_widget->currentPath(), QString());
    QCOMPARE(place(), QString());
    QVERIFY(!back()->isEnabled());
    for (int column = 0; column < 4; ++column)
        QVERIFY(m_widget->tableView()->isColumnHidden(column));
}

void TestDirWidget::deleteSelectedFileDeletesOnlyFiles()
{
    // Made inside the shared tree, and deleted again through the widget at the end, which leaves
    // zeta empty for the other tests.
    const QString scrap = m_tree.path("root/zeta/old.txt");
    QFile file(scrap);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    QVERIFY(!m_widget->deleteSelectedFile());

    // A folder, selected by the keyboard without entering it.
    Controls::DirTableView *view = m_widget->tableView();
    view->setCurrentIndex(row(QStringLiteral("zeta")));
    // selectedFiles() reports folders as well, so deleteSelectedFile() itself has to tell a folder
    // from a file.
    QCOMPARE(m_widget->selectedFiles(), QStringList {m_tree.path("root/zeta")});
    QVERIFY(!m_widget->deleteSelectedFile());
    QVERIFY(QFileInfo(m_tree.path("root/zeta")).isDir());

    click(QStringLiteral("zeta"));
    click(QStringLiteral("old.txt"));
    QCOMPARE(m_widget->selectedFiles(), QStringList {scrap});
    QVERIFY(m_widget->deleteSelectedFile());
    QVERIFY(!QFile::exists(scrap));
    // The row must go together with the file: the list is read at once, without waiting for
    // events.
    QVERIFY(shownNames().isEmpty());
}

void TestDirWidget::deleteSelectedFileDeletesOnlyWhatIsShown()
{
    const QString kept = m_tree.path("root/a.xml");
    m_widget->setRoot(m_tree.root(), QStringLiteral("Local"));
    m_widget->setMultiSelection(true);
    click(QStringLiteral("a.xml"));
    // Entering a folder leaves the file chosen above.
    click(QStringLiteral("sub"));
    QCOMPARE(m_widget->currentPath(), m_tree.path("root/sub"));
    // The choice outlives the change of folder, so the list can name a file that has no row in the
    // table now. The click on sub may have added an entry of its own, hence contains().
    QVERIFY(m_widget->selectedFiles().contains(kept));
    QVERIFY(!m_widget->deleteSelectedFile());
    QVERIFY(QFile::exists(kept));

    // The same when the program shows another folder.
    m_widget->setMultiSelection(false);
    m_widget->setCurrentDir(m_tree.root());
    click(QStringLiteral("a.xml"));
    m_widget->setCurrentDir(m_tree.path("root/zeta"));
    // In single selection the earlier choice stays too, although the program and not a click
    // changed the folder.
    QCOMPARE(m_widget->selectedFiles(), QStringList {kept});
    QVERIFY(!m_widget->deleteSelectedFile());
    QVERIFY(QFile::exists(kept));
}

void TestDirWidget::deleteNeverReachesOutOfTheRoot()
{
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString root = base.filePath(QStringLiteral("root"));
    const QString outside = base.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/box")));
    QVERIFY(QDir().mkpath(outside));
    for (const QString &file :
         {root + QStringLiteral("/box/x.xml"), outside + QStringLiteral("/x.xml")}) {
        QFile created(file);
        QVERIFY(created.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(outside + QStringLiteral("/x.xml"), root + QStringLiteral("/away.xml")));

    // A file link: the link goes, never what it leads to.
    m_widget->setRoot(root, QStringLiteral("Local"));
    m_widget->tableView()->setCurrentIndex(row(QStringLiteral("away.xml")));
    QVERIFY(m_widget->deleteSelectedFile());
    // exists() follows a link and would answer for its target; isSymLink() asks about the link
    // itself.
    QVERIFY(!QFileInfo(root + QStringLiteral("/away.xml")).isSymLink());
    QVERIFY(QFile::exists(outside + QStringLiteral("/x.xml")));

    // The folder shown, swapped for a link out of the root behind the
    // table's back while its rows are still listed.
    click(QStringLiteral("box"));
    // Chosen before the swap, while the row still stands for the file inside the root.
    m_widget->tableView()->setCurrentIndex(row(QStringLiteral("x.xml")));
    QVERIFY(QDir(root).rename(QStringLiteral("box"), QStringLiteral("box.old")));
    QVERIFY(QFile::link(outside, root + QStringLiteral("/box")));
    // The text of the path has not changed since the row was listed. The refusal has to come from
    // where the path really leads at the moment of deleting.
    QVERIFY(!m_widget->deleteSelectedFile());
    QVERIFY(QFile::exists(outside + QStringLiteral("/x.xml")));
}

// The class with Q_OBJECT is defined in a cpp file, so the code moc makes for it has to be
// included below.
QTEST_MAIN(TestDirWidget)
#include "tst_dirwidget.moc"
