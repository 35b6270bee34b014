// The toolkit's own open and save dialogs over real folders: what enables
// Confirm, what they report chosen, how their close buttons cancel, where
// the save dialog sits, and the free-space check before saving. Also: the
// file services create both dialogs, hidden, under the main window.

#include "browsertree.h"
#include "configdir.h"
#include "controlsresources.h"
#include "dirtableview.h"
#include "dirwidget.h"
#include "diskspace.h"
#include "filedialogclosebutton.h"
#include "filewidget.h"
#include "guicontext.h"
#include "kvopenfiledlg.h"
#include "kvsavefiledlg.h"
#include "openfileservice.h"
#include "rootdirmodel.h"
#include "rootlistwidget.h"
#include "savefileservice.h"
#include "thememanager.h"
#include "touchevents.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

using Controls::KvOpenFileDlg;
using Controls::KvSaveFileDlg;
using Controls::Internal::FileDialogCloseButton;
using Utils::GUIContext;

namespace {

// Moves the current row of the table with the keyboard: selects without
// entering a folder.
void selectRowByKeyboard(Controls::DirWidget *dir, const QString &name)
{
    QTableView *view = dir->tableView();
    const QModelIndex root = view->rootIndex();
    // With no current row the first Key_Down lands on the first row shown, so as many presses as
    // the model has rows are enough to reach each of them.
    view->setCurrentIndex(QModelIndex());
    view->clearSelection();
    for (int r = 0; r < view->model()->rowCount(root); ++r) {
        QTest::keyClick(view, Qt::Key_Down);
        if (view->currentIndex().data().toString() == name)
            return;
    }
    // QFAIL returns from the function without a value, so it fits a void helper. rowNamed()
    // reports a missing row by an invalid index instead.
    QFAIL(qPrintable(QStringLiteral("no row ") + name));
}

// Finds rows the view hides as well, so a caller that means visible rows has to ask isRowHidden()
// too.
QModelIndex rowNamed(Controls::DirWidget *dir, const QString &name)
{
    const QModelIndex root = dir->tableView()->rootIndex();
    for (int r = 0; r < dir->tableView()->model()->rowCount(root); ++r) {
        const QModelIndex index = dir->tableView()->model()->index(r, 0, root);
        if (index.data().toString() == name)
            return index;
    }
    return QModelIndex();
}

} // namespace

// Each test gets a new main window, registered with GUIContext, and the dialogs take it as their
// parent. A dialog made on the stack in a test is gone before cleanup() deletes the window; the
// other way round, the window would delete a child that lives on the stack.
class TestFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void servicesCreateTheHiddenToolkitDialogs();
    void titleBarCarriesTheFileDialogCloseButton();
    void rootsOpenTheFirstLocalRoot();
    void openFileConfirmNeedsAnExistingFile();
    void openFolderConfirmsTheFolderShown();
    void openNeverChoosesWhatLeadsOut_data();
    void openNeverChoosesWhatLeadsOut();
    void confirmAcceptsThenCallsBack();
    void closeButtonCancelsLikeCancel();
    void touchEndingOutsideTheCloseButtonDoesNotCancel();
    void saveConfirmFollowsTheName();
    void activatingAFileProposesItsBaseName();
    void raisedDialogTop_data();
    void raisedDialogTop();
    void saveDialogSitsAboveTheCentre();
    void saveCloseButtonCancelsOnThePress();
    void saveReportsTheChosenFile();
    void selectedFilePathStaysInTheFolder_data();
    void selectedFilePathStaysInTheFolder();
    void saveRefusesANameThatLeadsOut();
    void saveMinimum_data();
    void saveMinimum();
    void freeSpaceIsMeasuredOnTheFolderItself();
    void saveIntoAFullVolumeShowsAToastAndCancels();

private:
    // Serves as the application's folder for the whole run, through setApplicationDirOverride().
    QTemporaryDir m_appDir;
    BrowserTree m_tree;
    QMainWindow *m_mainWindow = nullptr;
};

void TestFileDialogs::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    // Set before any window or dialog exists, so code that asks for the application's folder gets
    // the temporary one from the start.
    setApplicationDirOverride(m_appDir.path());
    Controls::initResources();
    QVERIFY(m_tree.isValid());
}

void TestFileDialogs::init()
{
    m_mainWindow = new QMainWindow;
    // saveDialogSitsAboveTheCentre() measures against this window, so it needs a place and a size
    // of its own.
    m_mainWindow->setGeometry(0, 0, 780, 580);
    m_mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_mainWindow));
    // The dialogs are built without a parent argument and get this window through the context, so
    // it has to be set before a test makes one.
    GUIContext::instance()->setMainWindow(m_mainWindow);
}

void TestFileDialogs::cleanup()
{
    // Cleared before the window is deleted, so the context never holds a pointer to a window that
    // is gone.
    GUIContext::instance()->setMainWindow(nullptr);
    delete m_mainWindow;
    m_mainWindow = nullptr;
    // Objects passed to deleteLater() wait for an event loop, and none runs between tests. Sending
    // the deletions now keeps such leftovers out of the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestFileDialogs::servicesCreateTheHiddenToolkitDialogs()
{
    // The window is new and has no dialogs yet, so those found below were made by the two
    // instance() calls.
    QVERIFY(m_mainWindow->findChildren<KvOpenFileDlg *>().isEmpty());
    OpenFileService::instance();
    SaveFileService::instance();
    const auto opens = m_mainWindow->findChildren<KvOpenFileDlg *>();
    const auto saves = m_mainWindow->findChildren<KvSaveFileDlg *>();
    QCOMPARE(opens.size(), 1);
    QCOMPARE(saves.size(), 1);
    QVERIFY(opens.first()->isHidden());
    QVERIFY(saves.first()->isHidden());
    // Once for the process.
    OpenFileService::instance();
    QCOMPARE(m_mainWindow->findChildren<KvOpenFileDlg *>().size(), 1);
}

void TestFileDialogs::titleBarCarriesTheFileDialogCloseButton()
{
    KvOpenFileDlg open;
    KvSaveFileDlg save;
    // The two dialogs are of different types, and the list needs one type, so both are cast to
    // their common base.
    for (Controls::Dialog *dialog :
         {static_cast<Controls::Dialog *>(&open), static_cast<Controls::Dialog *>(&save)}) {
        QCOMPARE(dialog->parentWidget(), m_mainWindow);
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->property("fileDialog"), QVariant(true));
        auto *header = dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
        QCOMPARE(header->height(), 35);
        // The header's usual close button still exists but stays hidden; the file dialogs put
        // their own into the same header, as tall as the header itself.
        QVERIFY(dialog->findChild<QPushButton *>(QStringLiteral("m_pCloseButton"))->isHidden());
        auto *close = dialog->findChild<FileDialogCloseButton *>();
        QVERIFY(close);
        QCOMPARE(close->parentWidget(), header);
        QCOMPARE(close->size(), QSize(35, 35));
    }
    QVERIFY(!open.confirmButton()->isEnabled());
    QCOMPARE(open.cancelButton()->objectName(), QStringLiteral("canceBtn"));
    // The idle close image follows the theme; hovering and pressing win.
    auto *close = open.closeButton();
    // The theme manager is shared by the whole process, so the theme set last, Dark, stays for the
    // tests that follow.
    ThemeManager::instance()->setTheme(ThemeManager::Light);
    QCOMPARE(close->iconPath(), QStringLiteral(":/App/Image/close_normal_light"));
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
    QCOMPARE(close->iconPath(), QStringLiteral(":/App/Image/close_normal"));
    // Sent by hand, so the check does not depend on where the real mouse pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(close, &enter);
    QCOMPARE(close->iconPath(), QStringLiteral(":/App/Image/close_hover"));
}

void TestFileDialogs::rootsOpenTheFirstLocalRoot()
{
    KvOpenFileDlg dialog;
    Controls::RootListWidget *roots = dialog.fileWidget()->rootListWidget();
    Controls::DirWidget *dir = dialog.fileWidget()->dirWidget();

    // Without roots the list is empty, which is a valid state and not an error.
    dialog.setRoots({}, {});
    QCOMPARE(roots->model()->rowCount(), 0);

    // External roots only: listed, none opened.
    dialog.setRoots({}, {m_tree.path("outside")});
    QCOMPARE(roots->model()->rowCount(), 1);
    // Only a local root is opened by itself; an external one waits until it is picked.
    QVERIFY(!roots->listView()->currentIndex().isValid());
    QCOMPARE(dir->currentPath(), QString());

    // Three paths are given and two rows appear: the missing folder is left out. The labels come
    // from the kind of root, Local for the local one and Flash1 for the first external one.
    dialog.setRoots({m_tree.root(), m_tree.path("missing")}, {m_tree.path("outside")});
    QCOMPARE(roots->model()->rowCount(), 2);
    QCOMPARE(roots->model()->index(0).data().toString(), QStringLiteral("Local"));
    QCOMPARE(roots->model()->index(1).data().toString(), QStringLiteral("Flash1"));
    QCOMPARE(dir->currentPath(), m_tree.root());

    // Picking the other root opens it.
    roots->listView()->setCurrentIndex(roots->model()->index(1));
    QCOMPARE(dir->currentPath(), m_tree.path("outside"));
}

void TestFileDialogs::openFileConfirmNeedsAnExistingFile()
{
    KvOpenFileDlg dialog;
    dialog.setSuffix(QStringLiteral("xml"));
    dialog.setRoots({m_tree.root()}, {});
    Controls::DirWidget *dir = dialog.fileWidget()->dirWidget();
    QCOMPARE(dir->suffixes(), QStringList {"xml"});
    // A root is open but no row is selected, and in file mode the folder shown does not count as a
    // choice.
    QVERIFY(!dialog.confirmButton()->isEnabled());

    selectRowByKeyboard(dir, QStringLiteral("sub"));
    // The path of the selected folder is reported while Confirm stays off, so a path that is not
    // empty does not mean that it can be confirmed.
    QCOMPARE(dialog.selectedPath(), m_tree.path("root/sub"));
    QVERIFY(!dialog.confirmButton()->isEnabled());

    selectRowByKeyboard(dir, QStringLiteral("a.xml"));
    QCOMPARE(dialog.selectedPath(), m_tree.path("root/a.xml"));
    QVERIFY(dialog.confirmButton()->isEnabled());

    // Files and Size/Date columns in file mode.
    QVERIFY(!dir->tableView()->isColumnHidden(1));
}

void TestFileDialogs::openFolderConfirmsTheFolderShown()
{
    KvOpenFileDlg dialog;
    dialog.setRoots({m_tree.root()}, {});
    // Set after the roots, so the change of type itself has to bring Confirm and the path up to
    // date.
    dialog.setOpenType(KvOpenFileDlg::Folder);
    Controls::DirWidget *dir = dialog.fileWidget()->dirWidget();
    QVERIFY(dialog.confirmButton()->isEnabled());
    // With no row selected, the folder shown is the choice.
    QCOMPARE(dialog.selectedPath(), m_tree.root());
    // Folders only, by name only.
    QVERIFY(!rowNamed(dir, QStringLiteral("a.xml")).isValid()
            || dir->tableView()->isRowHidden(rowNamed(dir, QStringLiteral("a.xml")).row()));
    QVERIFY(rowNamed(dir, QStringLiteral("sub")).isValid());
    QVERIFY(dir->tableView()->isColumnHidden(1));

    dialog.setOpenType(KvOpenFileDlg::File);
    QVERIFY(!dialog.confirmButton()->isEnabled());
    // Back in file mode the folder shown stops counting, so the path is empty again and Confirm is
    // off.
    QCOMPARE(dialog.selectedPath(), QString());
}

void TestFileDialogs::openNeverChoosesWhatLeadsOut_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("name");
    // Relative to the tree. Empty means that nothing may be chosen and Confirm must be off.
    QTest::addColumn<QString>("chosen");
    QTest::newRow("file link that leads out") << false << "far.xml"
                                              << "";
    QTest::newRow("file link inside") << false << "alias.xml"
                                      << "root/sub/inner.xml";
    // In folder mode the folder shown counts when no row is selected. With this link selected the
    // answer must be empty all the same, and not fall back to the root.
    QTest::newRow("folder link that leads out") << true << "link"
                                                << "";
    QTest::newRow("folder link inside") << true << "inward"
                                        << "root/sub";
}

void TestFileDialogs::openNeverChoosesWhatLeadsOut()
{
    QFETCH(bool, folder);
    QFETCH(QString, name);
    QFETCH(QString, chosen);
    KvOpenFileDlg dialog;
    dialog.setRoots({m_tree.root()}, {});
    if (folder)
        dialog.setOpenType(KvOpenFileDlg::Folder);
    // The keyboard only selects, so the link itself is judged here; a click on inward would enter
    // the folder it leads to.
    selectRowByKeyboard(dialog.fileWidget()->dirWidget(), name);
    // What a link leads to is chosen, never a place out of the root.
    QCOMPARE(dialog.selectedPath(), chosen.isEmpty() ? QString() : m_tree.path(chosen));
    QCOMPARE(dialog.confirmButton()->isEnabled(), !chosen.isEmpty());
}

void TestFileDialogs::confirmAcceptsThenCallsBack()
{
    KvOpenFileDlg dialog;
    dialog.setRoots({m_tree.root()}, {});
    QStringList log;
    // The callbacks log the state they find, which proves the order: "confirm 1 b.txt" means that
    // the result was already Accepted and the path still readable when the callback ran.
    dialog.setConfirmCallback([&] {
        log << QStringLiteral("confirm %1 %2")
                   .arg(dialog.result() == QDialog::Accepted)
                   .arg(QFileInfo(dialog.selectedPath()).fileName());
    });
    dialog.setCancelCallback([&] { log << QStringLiteral("cancel %1").arg(dialog.result()); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    selectRowByKeyboard(dialog.fileWidget()->dirWidget(), QStringLiteral("b.txt"));
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    QCOMPARE(log, QStringList {"confirm 1 b.txt"});
    QVERIFY(dialog.isHidden());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    // The 0 is QDialog::Rejected: the result of the earlier Confirm must not survive into this
    // second showing.
    QCOMPARE(log.last(), QStringLiteral("cancel 0"));
}

void TestFileDialogs::closeButtonCancelsLikeCancel()
{
    KvOpenFileDlg dialog;
    int cancels = 0;
    dialog.setCancelCallback([&] {
        // The dialog has to be hidden before the callback runs, not after it.
        QVERIFY(dialog.isHidden());
        ++cancels;
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    FileDialogCloseButton *close = dialog.closeButton();
    // A press alone does nothing; the release inside cancels.
    QTest::mousePress(close, Qt::LeftButton);
    QVERIFY(close->isPressed());
    QCOMPARE(cancels, 0);
    QTest::mouseRelease(close, Qt::LeftButton);
    QCOMPARE(cancels, 1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // A release outside the button does not.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mousePress(close, Qt::LeftButton);
    // Qt sends the release to the widget that took the press, wherever the pointer is by then, so
    // the button must check the position itself. An x of -20 lies to the left of it.
    QTest::mouseRelease(close, Qt::LeftButton, {}, QPoint(-20, 10));
    // Still the one cancel from the first half of the test.
    QCOMPARE(cancels, 1);
    QVERIFY(dialog.isVisible());
}

void TestFileDialogs::touchEndingOutsideTheCloseButtonDoesNotCancel()
{
    KvOpenFileDlg dialog;
    int cancels = 0;
    dialog.setCancelCallback([&] { ++cancels; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    FileDialogCloseButton *close = dialog.closeButton();
    // The button is 35 by 35, so this is its middle; the other point lies 30 to the left of its
    // edge.
    const QPoint inside(17, 17);
    const QPoint outside(-30, 17);

    sendTouch(close, QEvent::TouchBegin, {touchPoint(inside, Qt::TouchPointPressed)});
    QVERIFY(close->isPressed());
    sendTouch(close, QEvent::TouchUpdate, {touchPoint(outside, Qt::TouchPointMoved)});
    // Sliding off ends the pressed state at once, before the finger is lifted.
    QVERIFY(!close->isPressed());
    sendTouch(close, QEvent::TouchEnd, {touchPoint(outside, Qt::TouchPointReleased)});
    QCOMPARE(cancels, 0);
    QVERIFY(dialog.isVisible());

    // A second, complete touch shows that the abandoned one left nothing behind that blocks the
    // button.
    sendTouch(close, QEvent::TouchBegin, {touchPoint(inside, Qt::TouchPointPressed)});
    sendTouch(close, QEvent::TouchEnd, {touchPoint(inside, Qt::TouchPointReleased)});
    QCOMPARE(cancels, 1);
    QVERIFY(dialog.isHidden());
}

void TestFileDialogs::saveConfirmFollowsTheName()
{
    KvSaveFileDlg dialog;
    // A name is proposed from the start, so Confirm is on before anything is typed.
    QCOMPARE(dialog.fileName(), QStringLiteral("xxxxxx"));
    QVERIFY(dialog.confirmButton()->isEnabled());
    dialog.nameEdit()->clear();
    QVERIFY(!dialog.confirmButton()->isEnabled());
    QTest::keyClicks(dialog.nameEdit(), QStringLiteral("r"));
    QVERIFY(dialog.confirmButton()->isEnabled());

    dialog.setSuffix(QStringLiteral("xml"));
    QCOMPARE(dialog.suffix(), QStringLiteral("xml"));
    // The suffix is shown in a field of its own that cannot be edited; the same suffix also
    // filters the files listed.
    QVERIFY(!dialog.findChild<QLineEdit *>(QStringLiteral("suffix"))->isEnabled());
    QCOMPARE(dialog.fileWidget()->dirWidget()->suffixes(), QStringList {"xml"});
}

void TestFileDialogs::activatingAFileProposesItsBaseName()
{
    KvSaveFileDlg dialog;
    dialog.setSuffix(QStringLiteral("xml"));
    dialog.setRoots({m_tree.root()}, {});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Controls::DirWidget *dir = dialog.fileWidget()->dirWidget();
    QTableView *view = dir->tableView();

    // A double click activates a row.
    const auto doubleClick = [view](const QModelIndex &index) {
        // Worked out once and used for both calls, so the two clicks fall on the same spot.
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(rowNamed(dir, QStringLiteral("state.1.xml")));
    // The name is cut at the first dot, not the last: state.1.xml gives state, and a.b.c.xml below
    // gives a.
    QCOMPARE(dialog.fileName(), QStringLiteral("state"));
    doubleClick(rowNamed(dir, QStringLiteral("a.b.c.xml")));
    QCOMPARE(dialog.fileName(), QStringLiteral("a"));

    // A folder leaves the name alone.
    selectRowByKeyboard(dir, QStringLiteral("zeta"));
    // Called directly, because the first click of a double click would already enter the folder.
    dialog.onActivated(view->currentIndex());
    QCOMPARE(dialog.fileName(), QStringLiteral("a"));
}

void TestFileDialogs::raisedDialogTop_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("raised");
    // 300 / 6 is 50, more than the least lift of 40, so the top goes from 100 to 50.
    QTest::newRow("a sixth of its height") << 100 << 300 << 50;
    // 180 / 6 is only 30, so the least lift of 40 applies: 100 - 40 is 60.
    QTest::newRow("at least 40") << 100 << 180 << 60;
    // 20 - 50 would be -30, above the screen's edge, so the top stops at 8. The next row ends
    // there too, from 0 - 40, and is moved down by it.
    QTest::newRow("never above 8") << 20 << 300 << 8;
    QTest::newRow("already high") << 0 << 100 << 8;
}

void TestFileDialogs::raisedDialogTop()
{
    QFETCH(int, top);
    QFETCH(int, height);
    QFETCH(int, raised);
    QCOMPARE(Controls::raisedDialogTop(top, height), raised);
}

void TestFileDialogs::saveDialogSitsAboveTheCentre()
{
    KvSaveFileDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint centre = m_mainWindow->mapToGlobal(QPoint(m_mainWindow->width() / 2, 0));
    QCOMPARE(dialog.x(), centre.x() - dialog.width() / 2);
    // The top the dialog would have if it were centred. The lift is then taken from
    // raisedDialogTop(), whose numbers have a test of their own, so this one checks that the
    // dialog applies it.
    const int centredTop = m_mainWindow->mapToGlobal(QPoint(0, m_mainWindow->height() / 2)).y()
        - dialog.height() / 2;
    QCOMPARE(dialog.y(), Controls::raisedDialogTop(centredTop, dialog.height()));
    // The proposed name is selected, ready to be typed over.
    QCOMPARE(dialog.nameEdit()->selectedText(), QStringLiteral("xxxxxx"));
}

void TestFileDialogs::saveCloseButtonCancelsOnThePress()
{
    KvSaveFileDlg dialog;
    bool confirmed = false;
    dialog.setConfirmCallback([&] { confirmed = true; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    FileDialogCloseButton *close = dialog.closeButton();
    QTest::mousePress(close, Qt::LeftButton);
    // Unlike the open dialog, which waits for the release, the save dialog is gone as soon as the
    // left button goes down.
    QVERIFY(dialog.isHidden());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The release arrives after the dialog is hidden. It must clear the pressed state and not set
    // off anything more.
    QTest::mouseRelease(close, Qt::LeftButton);
    QVERIFY(!close->isPressed());
    QVERIFY(!confirmed);

    // Other buttons still cancel on the release.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mousePress(close, Qt::RightButton);
    QVERIFY(dialog.isVisible());
    QTest::mouseRelease(close, Qt::RightButton);
    QVERIFY(dialog.isHidden());
}

void TestFileDialogs::saveReportsTheChosenFile()
{
    KvSaveFileDlg dialog;
    dialog.setSuffix(QStringLiteral("xml"));
    dialog.setRoots({m_tree.root()}, {});
    QString chosen;
    // Read inside the callback, so the whole path has to be ready by then: the folder entered, the
    // name typed and the suffix give root/sub/bench run.xml.
    dialog.setConfirmCallback([&] { chosen = dialog.selectedFilePath(); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Controls::DirWidget *dir = dialog.fileWidget()->dirWidget();
    QTableView *view = dir->tableView();
    const QModelIndex sub = rowNamed(dir, QStringLiteral("sub"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(sub).center());
    // Typing then replaces the proposed name; otherwise the new text would be added to it.
    dialog.nameEdit()->selectAll();
    QTest::keyClicks(dialog.nameEdit(), QStringLiteral("bench run"));
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedFolder(), m_tree.path("root/sub"));
    QCOMPARE(chosen, m_tree.path("root/sub/bench run.xml"));
}

void TestFileDialogs::selectedFilePathStaysInTheFolder_data()
{
    QTest::addColumn<QString>("name");
    // Empty when the name must be refused.
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "run"
                           << "root/run.xml";
    // The suffix is recognised whatever its case, so no second one is added, and the spelling
    // typed is kept.
    QTest::newRow("suffix typed") << "run.XML"
                                  << "root/run.XML";
    // What follows the last dot is not the suffix, so .xml is added after it.
    QTest::newRow("other dots") << "run.1"
                                << "root/run.1.xml";
    QTest::newRow("up a folder") << "../run"
                                 << "";
    // This would stay inside the root, but the field takes a name, not a path.
    QTest::newRow("into a folder") << "sub/run"
                                   << "";
    QTest::newRow("absolute") << "/tmp/run"
                              << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    // far becomes far.xml, which exists as a link, and saving would write through it to the file
    // outside.
    QTest::newRow("a link that leads out") << "far"
                                           << "";
    // Nothing exists at the link's target yet, but saving would create a file there, so checking
    // only for an existing target would not do.
    QTest::newRow("a link to nothing yet") << "ghost"
                                           << "";
    // alias becomes alias.xml, and the answer is the file that link leads to, which is what would
    // be written.
    QTest::newRow("a link inside") << "alias"
                                   << "root/sub/inner.xml";
}

void TestFileDialogs::selectedFilePathStaysInTheFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    KvSaveFileDlg dialog;
    dialog.setSuffix(QStringLiteral("xml"));
    dialog.setRoots({m_tree.root()}, {});
    dialog.nameEdit()->setText(name);
    QCOMPARE(dialog.selectedFilePath(), path.isEmpty() ? QString() : m_tree.path(path));
}

void TestFileDialogs::saveRefusesANameThatLeadsOut()
{
    KvSaveFileDlg dialog;
    dialog.setSuffix(QStringLiteral("xml"));
    dialog.setRoots({m_tree.root()}, {});
    int confirms = 0;
    dialog.setConfirmCallback([&] { ++confirms; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.nameEdit()->setText(QStringLiteral("far"));
    // The field is not empty, so Confirm is enabled; the refusal comes on the click, and the
    // dialog stays open.
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    // Left to choose another name, and told why.
    QVERIFY(dialog.isVisible());
    QCOMPARE(confirms, 0);
    // The message may appear a little later, so this waits with events running before the text is
    // read. It is looked for inside the dialog, which is still open.
    QTRY_VERIFY(dialog.findChild<QWidget *>(QStringLiteral("NotificationMessage")));
    auto *toast = dialog.findChild<QWidget *>(QStringLiteral("NotificationMessage"));
    QCOMPARE(toast->findChild<QLabel *>(QStringLiteral("contentLabel"))->text(),
             QStringLiteral("This name would save outside the folder shown. Choose another name."));
    QVERIFY(QFile::exists(m_tree.path("outside/deep/far.xml")));

    dialog.nameEdit()->setText(QStringLiteral("run"));
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    // After a refusal the same dialog must still be able to confirm.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(confirms, 1);
}

void TestFileDialogs::saveMinimum_data()
{
    QTest::addColumn<qint64>("free");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("low");
    // Widened before the shift, so the arithmetic is done in 64 bits.
    const qint64 gigabyte = qint64(1) << 30;
    // The limit itself is enough: 1048576 bytes pass, 1048575 do not.
    QTest::newRow("exactly 1 MiB") << qint64(1048576) << qint64(1048576) << false;
    QTest::newRow("one byte less") << qint64(1048575) << qint64(1048575) << true;
    QTest::newRow("nothing") << qint64(0) << qint64(0) << true;
    QTest::newRow("a gigabyte") << gigabyte << gigabyte << false;
    // Blocks reserved for the administrator are free, but not this user's.
    QTest::newRow("free only for the administrator") << gigabyte << qint64(0) << true;
    QTest::newRow("reserve leaves one byte too few") << gigabyte << qint64(1048575) << true;
    QTest::newRow("reserve leaves just enough") << gigabyte << qint64(1048576) << false;
}

void TestFileDialogs::saveMinimum()
{
    QFETCH(qint64, free);
    QFETCH(qint64, available);
    QFETCH(bool, low);
    // Both figures are of the same type, so swapping them would still compile. The free one comes
    // first.
    QCOMPARE(Controls::isSpaceLow({free, available}), low);
}

void TestFileDialogs::freeSpaceIsMeasuredOnTheFolderItself()
{
    const QStorageInfo temporary(m_tree.root());
    // The margin over the minimum leaves room for other programs that write to the volume while
    // the test runs.
    if (temporary.bytesAvailable() < 16 * Controls::minimumBytesToSave)
        QSKIP("the temporary folder's volume is nearly full");
    QVERIFY(!Controls::isDiskSpaceLow(m_tree.root()));
    // A folder that cannot be measured counts as full, and so does an empty path.
    QVERIFY(Controls::isDiskSpaceLow(m_tree.path("missing")));
    QVERIFY(Controls::isDiskSpaceLow(QString()));
    // Where the volume keeps blocks for the administrator (this one does
    // when its two figures differ), the user's share is the smaller figure.
    const std::optional<Controls::VolumeSpace> space = Controls::volumeSpace(m_tree.root());
    // The value is read through the optional below, so it must be there first.
    QVERIFY(space);
    const bool reserved = temporary.bytesFree() > temporary.bytesAvailable();
    // The two figures must differ exactly when Qt reports that they do; on a volume without a
    // reserve they are equal.
    QCOMPARE(space->bytesAvailable < space->bytesFree, reserved);

    // A folder that is a mount point: its own volume has nothing to offer,
    // though the volume of its parent has room.
    const QStorageInfo proc(QStringLiteral("/proc"));
    const QStorageInfo system(QStringLiteral("/"));
    // The check makes sense only where /proc is a volume of its own with nothing available while
    // the root volume has room. Elsewhere the test is skipped.
    if (proc.rootPath() != QLatin1String("/proc") || proc.bytesAvailable() != 0
        || system.bytesAvailable() < Controls::minimumBytesToSave)
        QSKIP("no empty volume mounted at /proc");
    // Measuring the parent's volume instead would find enough room, and this would fail.
    QVERIFY(Controls::isDiskSpaceLow(QStringLiteral("/proc")));
}

void TestFileDialogs::saveIntoAFullVolumeShowsAToastAndCancels()
{
    const QStorageInfo proc(QStringLiteral("/proc"));
    if (proc.rootPath() != QLatin1String("/proc") || proc.bytesAvailable() != 0)
        QSKIP("no empty volume mounted at /proc");
    KvSaveFileDlg dialog;
    dialog.setRoots({QStringLiteral("/proc")}, {});
    bool confirmed = false;
    dialog.setConfirmCallback([&] { confirmed = true; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The proposed name already enables Confirm, so nothing needs to be typed.
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    QVERIFY(dialog.isHidden());
    // A click on Confirm ends as Rejected here: the lack of space turns it into a cancel, and the
    // confirm callback is never called.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!confirmed);
    // The dialog is hidden by now, so the message belongs to the main window, unlike the one for a
    // refused name.
    QTRY_VERIFY(m_mainWindow->findChild<QWidget *>(QStringLiteral("NotificationMessage")));
    auto *toast = m_mainWindow->findChild<QWidget *>(QStringLiteral("NotificationMessage"));
    QCOMPARE(toast->findChild<QLabel *>(QStringLiteral("contentLabel"))->text(),
             QStringLiteral("Insufficient Disk Capacity!"));
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
