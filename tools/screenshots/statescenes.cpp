#include "scenes.h"

#include "messagedialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QTimer>

namespace {

// Shoots the question box once its modal loop shows it, then answers it.
void shootWhenShown(Shooter &shooter, const QString &name, int attemptsLeft)
{
    auto *dialog = qobject_cast<MessageDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
        if (attemptsLeft > 0) {
            QTimer::singleShot(20, [&shooter, name, attemptsLeft] {
                shootWhenShown(shooter, name, attemptsLeft - 1);
            });
        } else {
            shooter.fail(name + QStringLiteral(": the question box never showed"));
        }
        return;
    }
    shooter.settle();
    shooter.saveMainWindowArea(name);
    dialog->reject();
}

} // namespace

void addStateScenes(SceneList &scenes)
{
    // Save State, when the name typed gets its extension from the window and
    // a file of that name is there already.
    scenes.append(
        {QStringLiteral("save-state-replace"), [](Shooter &shooter) {
             const QString name = QStringLiteral("save-state-replace");
             QTimer::singleShot(0, [&shooter, name] { shootWhenShown(shooter, name, 250); });
             MessageDialog::confirm(
                 shooter.mainWindow(), QCoreApplication::translate("MainWindow", "Save State"),
                 QCoreApplication::translate("MainWindow",
                                             "%1 already exists. Do you want to replace it?")
                     .arg(QStringLiteral("state_20260315_141502.xml")));
             shooter.settle(100);
         }});
}
