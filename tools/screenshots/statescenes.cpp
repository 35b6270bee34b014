// Scenes of the main window's state commands: the file dialogs of Save State
// and Recall State over the program's data folder, and the question before
// Save State replaces a file.

#include "scenes.h"

#include "configdir.h"
#include "messagedialog.h"
#include "openfileservice.h"
#include "savefileservice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QTimer>

#include <functional>

namespace {

// Shoots the modal dialog the call under way shows, once it is on screen,
// then closes it.
template<class Modal>
void shootWhenShown(Shooter &shooter, const QString &name, int attemptsLeft,
                    const std::function<void(Modal *)> &place = {})
{
    auto *dialog = qobject_cast<Modal *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
        if (attemptsLeft > 0) {
            QTimer::singleShot(20, [&shooter, name, attemptsLeft, place] {
                shootWhenShown<Modal>(shooter, name, attemptsLeft - 1, place);
            });
        } else {
            shooter.fail(name + QStringLiteral(": the dialog never showed"));
        }
        return;
    }
    if (place)
        place(dialog);
    shooter.settle();
    shooter.saveMainWindowArea(name);
    dialog->reject();
}

// The platform's file dialog has no parent: it is put over the stand-in
// main window, where the program's window would be.
void centreOnMainWindow(Shooter &shooter, QFileDialog *dialog)
{
    const QRect frame = shooter.mainWindow()->frameGeometry();
    dialog->resize(qMin(dialog->width(), frame.width() - 80),
                   qMin(dialog->height(), frame.height() - 80));
    dialog->move(frame.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

// The data folder of a program that has saved a few states.
class SavedStates
{
public:
    SavedStates()
    {
        QDir(m_folder).mkpath(QStringLiteral("presets"));
        for (const char *name :
             {"state_20240315_141502.xml", "state_20240316_090015.xml", "state_bench_b.xml"}) {
            QFile file(QDir(m_folder).filePath(QLatin1String(name)));
            if (file.open(QIODevice::WriteOnly))
                file.write("<PowerMeterState/>\n");
            m_files << file.fileName();
        }
    }
    ~SavedStates()
    {
        for (const QString &file : qAsConst(m_files))
            QFile::remove(file);
        QDir(m_folder).rmdir(QStringLiteral("presets"));
    }
    QString folder() const { return m_folder; }

private:
    QString m_folder = dataDir();
    QStringList m_files;
};

} // namespace

void addStateScenes(SceneList &scenes)
{
    // Save State, as the main window asks for the file.
    scenes.append({QStringLiteral("save-state-dialog"), [](Shooter &shooter) {
                       const QString name = QStringLiteral("save-state-dialog");
                       SavedStates states;
                       QTimer::singleShot(0, [&shooter, name] {
                           shootWhenShown<QFileDialog>(shooter, name, 250,
                                                       [&shooter](QFileDialog *dialog) {
                                                           centreOnMainWindow(shooter, dialog);
                                                       });
                       });
                       SaveFileService::instance()->save(
                           QCoreApplication::translate("MainWindow", "Save State"),
                           QStringLiteral("state_20240317_101500"), QStringLiteral("xml"),
                           states.folder(), {});
                       shooter.settle(100);
                   }});

    // Recall State, with a saved state chosen.
    scenes.append({QStringLiteral("recall-state-dialog"), [](Shooter &shooter) {
                       const QString name = QStringLiteral("recall-state-dialog");
                       SavedStates states;
                       QTimer::singleShot(0, [&shooter, name, &states] {
                           shootWhenShown<QFileDialog>(
                               shooter, name, 250, [&shooter, &states](QFileDialog *dialog) {
                                   dialog->selectFile(
                                       QDir(states.folder())
                                           .filePath(QStringLiteral("state_20240316_090015.xml")));
                                   centreOnMainWindow(shooter, dialog);
                               });
                       });
                       OpenFileService::instance()->open(OpenFileService::File, states.folder(),
                                                         QStringLiteral("xml"), {}, {});
                       shooter.settle(100);
                   }});

    // Save State, when the name typed gets its extension from the window and
    // a file of that name is there already.
    scenes.append({QStringLiteral("save-state-replace"), [](Shooter &shooter) {
                       const QString name = QStringLiteral("save-state-replace");
                       QTimer::singleShot(0, [&shooter, name] {
                           shootWhenShown<MessageDialog>(shooter, name, 250);
                       });
                       MessageDialog::confirm(
                           shooter.mainWindow(),
                           QCoreApplication::translate("MainWindow", "Save State"),
                           QCoreApplication::translate(
                               "MainWindow", "%1 already exists. Do you want to replace it?")
                               .arg(QStringLiteral("state_20260315_141502.xml")));
                       shooter.settle(100);
                   }});
}
