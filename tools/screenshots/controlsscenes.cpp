/*
 * Adds five scenes to the list: a bare dialog, two question boxes and two toasts, each shot over
 * the shooter's main window. The shots are grabbed from the screen, so every helper lets the event
 * loop run through settle() before saving, and again at the end so that its widget is gone before
 * the next scene. The question box blocks its caller, so it is shot from a timer that fires inside
 * its modal loop.
 */
#include "scenes.h"

#include "dialog.h"
#include "messagedialog.h"
#include "notificationmessage.h"

#include <QApplication>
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

// Runs a question box through the real confirm() call.
void shootQuestion(Shooter &shooter, const QString &name, const QString &text, bool hoverClose)
{
    // Must be queued before confirm(), which doesn't return until the box is answered.
    QTimer::singleShot(
        0, [&shooter, name, hoverClose] { shootWhenShown(shooter, name, hoverClose, 250); });
    MessageDialog::confirm(shooter.mainWindow(), QStringLiteral("Info"), text);
    shooter.settle(100);
}

// The bare dialog base as the theme sheets dress it, close button included.
void shootBaseDialog(Shooter &shooter)
{
    Controls::Dialog dialog;
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    auto *layout = new QVBoxLayout(dialog.contentWidget());
    layout->setContentsMargins(20, 16, 20, 20);
    layout->addWidget(
        new QLabel(QStringLiteral("Content built by the subclass."), dialog.contentWidget()));
    dialog.resize(360, 140);
    // Returns while the dialog is still up, so the shot can follow directly without a timer.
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

// The name in the list selects a scene on the command line, while the one passed to the helper
// names the picture; keep them equal.
void addControlsScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("dialog-base"), shootBaseDialog});
    scenes.append({QStringLiteral("message-dialog"), [](Shooter &shooter) {
                       shootQuestion(shooter, QStringLiteral("message-dialog"),
                                     QStringLiteral("Whether to exit the application?"), false);
                   }});
    scenes.append({QStringLiteral("message-dialog-long"), [](Shooter &shooter) {
                       shootQuestion(shooter, QStringLiteral("message-dialog-long"),
                                     QStringLiteral("The application will close and the update "
                                                    "will start. Continue? Unsaved measurements "
                                                    "of this run are kept in the last state."),
                                     true);
                   }});
    scenes.append({QStringLiteral("toast-titled"), [](Shooter &shooter) {
                       shootToast(shooter, QStringLiteral("toast-titled"),
                                  QStringLiteral("Screenshot completed.;;;Local/"
                                                 "Screenshot_20240315_141502.png"),
                                  QStringLiteral(":/App/Image/complete.png"));
                   }});
    scenes.append({QStringLiteral("toast-untitled"), [](Shooter &shooter) {
                       shootToast(shooter, QStringLiteral("toast-untitled"),
                                  QStringLiteral("Insufficient Disk Capacity!"), QString());
                   }});
}
