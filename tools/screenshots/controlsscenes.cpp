#include "scenes.h"

#include "dialog.h"
#include "messagedialog.h"
#include "notificationmessage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shoots the question box once its modal loop shows it, then answers it.
void shootWhenShown(Shooter &shooter, const QString &name, bool hoverClose, int attemptsLeft)
{
    // The cast gives null both when no modal widget is up and when another kind is, so either case
    // leads to another try.
    auto *dialog = qobject_cast<MessageDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
        if (attemptsLeft > 0) {
            // Each retry waits 20 ms and passes on one attempt less: starting from 250, the box
            // gets about 5 seconds before the scene counts as failed.
            QTimer::singleShot(20, [&shooter, name, hoverClose, attemptsLeft] {
                shootWhenShown(shooter, name, hoverClose, attemptsLeft - 1);
            });
        } else {
            shooter.fail(name + QStringLiteral(": the question box never showed"));
        }
        return;
    }
    if (hoverClose) {
        auto *close = dialog->findChild<QToolButton *>(QStringLiteral("messageDialogCloseButton"));
        // Sent straight to the button, so the hover look doesn't depend on where the pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(close, &enter);
    }
    shooter.settle();
    shooter.saveMainWindowArea(name);
    // Ends the modal loop, which lets confirm() return to shootQuestion().
    dialog->reject();
}

// Runs a question box through the real confirm() call, with the title and
// text the program asks it with, in the program's own translation.
void shootQuestion(Shooter &shooter, const QString &name, const char *context, const char *text,
                   bool hoverClose)
{
    QTimer::singleShot(
        0, [&shooter, name, hoverClose] { shootWhenShown(shooter, name, hoverClose, 250); });
    MessageDialog::confirm(shooter.mainWindow(), QCoreApplication::translate(context, "Info"),
                           QCoreApplication::translate(context, text));
    shooter.settle(100);
}

// The bare dialog base as the theme sheets dress it, close button included,
// with a title and a text the program shows in a dialog of its own.
void shootBaseDialog(Shooter &shooter)
{
    Controls::Dialog dialog;
    dialog.setWindowTitle(QCoreApplication::translate("EthConfigDialog", "ETH Config"));
    auto *layout = new QVBoxLayout(dialog.contentWidget());
    layout->setContentsMargins(20, 16, 20, 20);
    layout->addWidget(
        new QLabel(QCoreApplication::translate(
                       "EthConfigDialog", "No configurable devices have been found at present."),
                   dialog.contentWidget()));
    dialog.resize(360, 140);
    dialog.showWithBlocker();
    shooter.settle();
    shooter.saveMainWindowArea(QStringLiteral("dialog-base"));
    dialog.hide();
    shooter.settle(100);
}

// The two waits add up to 3800 ms, past the 3100 ms of slide-in and stay, so toasts don't overlap
// in consecutive shots.
void shootToast(Shooter &shooter, const QString &name, const QString &message,
                const QString &iconPath)
{
    Controls::NotificationMessage::show(message, 4, nullptr, iconPath);
    // The slide-in takes 100 ms; the toast stays three seconds.
    shooter.settle(600);
    shooter.saveMainWindowArea(name);
    // Let it go before the next scene.
    shooter.settle(3200);
}

} // namespace

void addControlsScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("dialog-base"), shootBaseDialog});
    // The question before the program ends.
    scenes.append({QStringLiteral("message-dialog"), [](Shooter &shooter) {
                       shootQuestion(shooter, QStringLiteral("message-dialog"), "MainWindow",
                                     "Whether to exit the application?", false);
                   }});
    // The longest question the program asks, before an update.
    scenes.append({QStringLiteral("message-dialog-long"), [](Shooter &shooter) {
                       shootQuestion(
                           shooter, QStringLiteral("message-dialog-long"), "Update::UpdateDialog",
                           "The application will close and the update will start. Continue?", true);
                   }});
    // As the main window announces a screenshot it has saved.
    scenes.append({QStringLiteral("toast-titled"), [](Shooter &shooter) {
                       shootToast(shooter, QStringLiteral("toast-titled"),
                                  QCoreApplication::translate("MainWindow", "Screenshot completed.")
                                      + QStringLiteral(";;;Local/20240315_141502.png"),
                                  QStringLiteral(":/App/Image/complete.png"));
                   }});
    // As the save dialog refuses a full disk.
    scenes.append({QStringLiteral("toast-untitled"), [](Shooter &shooter) {
                       shootToast(shooter, QStringLiteral("toast-untitled"),
                                  QCoreApplication::translate("Controls::KvSaveFileDlg",
                                                              "Insufficient Disk Capacity!"),
                                  QString());
                   }});
}
