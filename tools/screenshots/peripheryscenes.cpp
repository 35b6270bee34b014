// Scenes of the toolkit's periphery: the open and save dialogs browsing a
// real folder, the on-screen keyboard attached to a field, and the serial
// port settings dialog.

#include "scenes.h"

#include "dirtableview.h"
#include "dirwidget.h"
#include "filewidget.h"
#include "keyboard.h"
#include "kvopenfiledlg.h"
#include "kvsavefiledlg.h"
#include "serialportsettingsdialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// The data folder of a program that has run for a while, and a memory stick.
class SampleFolders
{
public:
    // Lays out both roots under one temporary directory. A file that cannot be created is skipped
    // without a report, so the dialog then simply lists one entry fewer.
    SampleFolders()
    {
        const QDir base(m_dir.path());
        // mkpath also makes the missing parents, so these entries create "data" and "stick"
        // themselves. This has to come before the files, because QFile does not create
        // directories.
        for (const char *folder : {"data/presets", "data/screenshots", "stick/exports"})
            base.mkpath(QString::fromLatin1(folder));
        for (const char *file :
             {"data/state_20240315_141502.xml", "data/state_20240316_090015.xml",
              "data/last_state.xml", "data/Settings.ini", "data/notes.txt", "data/screen.snap",
              "data/corvalis_1.0.9.udt", "stick/state_bench_b.xml"}) {
            QFile out(base.filePath(QString::fromLatin1(file)));
            if (out.open(QIODevice::WriteOnly))
                out.write(QByteArray(1536, ' '));
        }
    }
    QString data() const { return QDir(m_dir.path()).filePath(QStringLiteral("data")); }
    QString stick() const { return QDir(m_dir.path()).filePath(QStringLiteral("stick")); }

private:
    // Deletes the whole tree when it is destroyed, so a SampleFolders must outlive any dialog that
    // browses its paths.
    QTemporaryDir m_dir;
};

// Makes the row whose first column shows exactly this name, extension included, the current one.
// Without a match the current row stays as it was; with several, the last one wins.
void selectRow(Controls::DirWidget *dir, const QString &name)
{
    QTableView *view = dir->tableView();
    // Rows are counted below the view's root index, since in a tree model the top level need not
    // be what the view shows.
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < view->model()->rowCount(root); ++r) {
        const QModelIndex index = view->model()->index(r, 0, root);
        if (index.data().toString() == name)
            view->setCurrentIndex(index);
    }
}

void shootOpenDialog(Shooter &shooter, const QString &name, bool folder)
{
    // Declared before the dialog, so it is destroyed after it and the folders exist for as long as
    // the dialog does.
    SampleFolders folders;
    Controls::KvOpenFileDlg dialog;
    dialog.setWindowTitle(folder ? QCoreApplication::translate("QObject", "Please select folder")
                                 : QCoreApplication::translate("QObject", "Please select file"));
    dialog.setSuffixes({"xml", "txt", "ini", "snap", "udt"});
    dialog.setRoots({folders.data()}, {folders.stick()});
    if (folder) {
        dialog.setOpenType(Controls::KvOpenFileDlg::Folder);
    } else {
        // Works only after setRoots, as it searches the rows already listed, and the name must be
        // one that SampleFolders creates.
        selectRow(dialog.fileWidget()->dirWidget(), QStringLiteral("state_20240315_141502.xml"));
    }
    dialog.resize(640, 440);
    dialog.showWithBlocker();
    shooter.settle();
    shooter.saveMainWindowArea(name);
    dialog.hide();
    shooter.settle(100);
}

void shootSaveDialog(Shooter &shooter)
{
    SampleFolders folders;
    Controls::KvSaveFileDlg dialog;
    dialog.setWindowTitle(QCoreApplication::translate("MainWindow", "Save State"));
    dialog.setSuffix(QStringLiteral("xml"));
    dialog.setRoots({folders.data()}, {folders.stick()});
    // The name goes in without its extension, which the dialog gets separately through setSuffix.
    // It matches none of the sample files.
    dialog.nameEdit()->setText(QStringLiteral("state_20240317_101500"));
    dialog.showWithBlocker();
    shooter.settle();
    shooter.saveMainWindowArea(QStringLiteral("save-file-dialog"));
    dialog.hide();
    shooter.settle(100);
}

void shootKeyboard(Shooter &shooter, const QString &name, bool capsLock)
{
    QWidget *central = shooter.mainWindow()->centralWidget();
    // A child of the central widget, so that it lies inside the area being shot and move() counts
    // from that widget's corner.
    auto *panel = new QWidget(central);
    panel->setObjectName(QStringLiteral("screenshotKeyboardField"));
    auto *layout = new QVBoxLayout(panel);
    auto *label = new QLabel(QCoreApplication::translate("EthConnectDialog", "IP Address:"), panel);
    auto *field = new QLineEdit(QStringLiteral("192.168.1."), panel);
    field->setMinimumWidth(260);
    layout->addWidget(label);
    layout->addWidget(field);
    panel->move(40, 40);
    panel->adjustSize();
    // A child added to a window already on screen stays hidden until it is shown explicitly.
    panel->show();

    // The keyboard is one shared instance, so whatever this scene changes on it would carry over
    // into later ones.
    Controls::Keyboard *keyboard = Controls::Keyboard::instance();
    QPushButton *caps = keyboard->key(QStringLiteral("button_caps_"));
    caps->setChecked(capsLock);
    keyboard->attachTo(field);
    shooter.settle();
    shooter.saveMainWindowArea(name);
    // Detached while the field still exists, since deleting the panel below destroys the field
    // with it.
    keyboard->detach();
    caps->setChecked(false);
    // The central widget owns the panel and outlives the scene; left alone, the panel would appear
    // in later shots.
    delete panel;
    shooter.settle(100);
}

void shootSerialDialog(Shooter &shooter)
{
    SerialPortSettingsDialog dialog(shooter.mainWindow());
    // Sized first, because the centring uses the final width and height. With the window at (100,
    // 100) sized 850x580, the centre is (524, 389), and a 400x300 dialog moves to (324, 239).
    dialog.adjustSize();
    const QRect frame = shooter.mainWindow()->geometry();
    dialog.move(frame.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    dialog.show();
    shooter.settle();
    shooter.saveMainWindowArea(QStringLiteral("serial-port-settings"));
    dialog.hide();
    shooter.settle(100);
}

} // namespace

// Only registers the scenes; nothing is shown until a scene's run is called. Lambdas supply the
// extra arguments where a function takes more than the Shooter.
void addPeripheryScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("open-file-dialog"), [](Shooter &shooter) {
                       shootOpenDialog(shooter, QStringLiteral("open-file-dialog"), false);
                   }});
    scenes.append({QStringLiteral("open-folder-dialog"), [](Shooter &shooter) {
                       shootOpenDialog(shooter, QStringLiteral("open-folder-dialog"), true);
                   }});
    scenes.append({QStringLiteral("save-file-dialog"), shootSaveDialog});
    scenes.append({QStringLiteral("keyboard"), [](Shooter &shooter) {
                       shootKeyboard(shooter, QStringLiteral("keyboard"), false);
                   }});
    scenes.append({QStringLiteral("keyboard-caps-lock"), [](Shooter &shooter) {
                       shootKeyboard(shooter, QStringLiteral("keyboard-caps-lock"), true);
                   }});
    scenes.append({QStringLiteral("serial-port-settings"), shootSerialDialog});
}
