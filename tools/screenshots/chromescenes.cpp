// Scenes of the window chrome: the main window's title bar, wide and folded
// to the overflow button, and the minibar folded, before its first reading,
// unfolded and with the keypad it places under its read-out.

#include "scenes.h"

#include "mainwindow.h"
#include "mainwindowstage.h"
#include "minibar.h"
#include "numkeyboard.h"
#include "titlebar.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

QRect titleBarArea(const QWidget *window, int height)
{
    const QRect frame = window->frameGeometry();
    return QRect(frame.topLeft(), QSize(frame.width(), height));
}

// The minibar at the top right of the stand-in main window, as the main
// window puts it when it hands over.
std::unique_ptr<Minibar> showMinibar(Shooter &shooter)
{
    auto minibar = std::make_unique<Minibar>();
    minibar->setDeviceAvailable(true);
    minibar->setRunning(true);
    minibar->setPower(-23.47);
    const QRect place = shooter.mainWindow()->geometry();
    minibar->move(place.right() - 260, place.top() + 60);
    minibar->show();
    minibar->raise();
    // The read-out shows a reading once its detection window has passed.
    shooter.settle(800);
    return minibar;
}

QRect around(const QRect &area)
{
    return area.adjusted(-24, -24, 24, 24);
}

void expand(Minibar *minibar)
{
    if (auto *button = minibar->findChild<QPushButton *>(QStringLiteral("minibarExpandBtn")))
        button->click();
}

// At the main window's narrowest, 824 pixels; where every menu still fits
// there (short Chinese words), just narrower than they all need. The
// overflow menu is open.
void shootFoldedTitleBar(Shooter &shooter)
{
    MainWindowStage stage(shooter, QSize(824, 580), true);
    stage.run(1000);
    MainWindow *window = stage.window();
    auto *overflow = window->findChild<QToolButton *>(QStringLiteral("overflowButton"));
    if (!overflow) {
        shooter.fail(QStringLiteral("the title bar has no overflow button"));
        return;
    }
    const int narrowest = window->titleBar()->minimumSizeHint().width();
    window->setMinimumWidth(narrowest);
    for (int width = 824; overflow->isHidden() && width > narrowest; width -= 4) {
        window->resize(width, window->height());
        stage.run(30);
    }
    if (overflow->isHidden()) {
        shooter.fail(QStringLiteral("no menu folded"));
        return;
    }
    overflow->menu()->popup(overflow->mapToGlobal(QPoint(0, overflow->height())));
    stage.run(300);
    const int bottom = overflow->menu()->geometry().bottom() - window->frameGeometry().top() + 12;
    shooter.saveArea(titleBarArea(window, qMax(120, bottom)), QStringLiteral("title-bar-folded"));
    overflow->menu()->hide();
}

// A click with the pointer, as the minibar watches for it to place the
// keypad.
void pressAndRelease(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, centre, widget->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

} // namespace

void addChromeScenes(SceneList &scenes)
{
    // Measuring (in the window's simulation mode): Stop is offered.
    scenes.append({QStringLiteral("title-bar"), [](Shooter &shooter) {
                       MainWindowStage stage(shooter, QSize(1000, 580), true);
                       stage.run(1000);
                       shooter.saveArea(titleBarArea(stage.window(), 120),
                                        QStringLiteral("title-bar"));
                   }});

    scenes.append({QStringLiteral("title-bar-folded"), shootFoldedTitleBar});

    scenes.append({QStringLiteral("minibar"), [](Shooter &shooter) {
                       auto minibar = showMinibar(shooter);
                       shooter.saveArea(around(minibar->frameGeometry()),
                                        QStringLiteral("minibar"));
                       minibar->closeForShutdown();
                   }});

    // Connected and measuring, before the first reading has come.
    scenes.append({QStringLiteral("minibar-no-reading"), [](Shooter &shooter) {
                       Minibar minibar;
                       minibar.setDeviceAvailable(true);
                       minibar.setRunning(true);
                       const QRect place = shooter.mainWindow()->geometry();
                       minibar.move(place.right() - 260, place.top() + 60);
                       minibar.show();
                       minibar.raise();
                       shooter.settle(800);
                       shooter.saveArea(around(minibar.frameGeometry()),
                                        QStringLiteral("minibar-no-reading"));
                       minibar.closeForShutdown();
                   }});

    // Relative mode shows every control of the panel.
    scenes.append({QStringLiteral("minibar-expanded"), [](Shooter &shooter) {
                       auto minibar = showMinibar(shooter);
                       minibar->setRelativeState(true, -20.0);
                       expand(minibar.get());
                       shooter.settle();
                       shooter.saveArea(around(minibar->frameGeometry()),
                                        QStringLiteral("minibar-expanded"));
                       minibar->closeForShutdown();
                   }});

    scenes.append(
        {QStringLiteral("minibar-keypad"), [](Shooter &shooter) {
             auto minibar = showMinibar(shooter);
             expand(minibar.get());
             shooter.settle(100);
             if (auto *edit = minibar->findChild<QPushButton *>(QStringLiteral("FrequencyBtn")))
                 pressAndRelease(edit);
             shooter.settle();
             Profile::NumKeyboard *keypad = Profile::NumKeyboard::instance();
             if (!keypad->isVisible())
                 shooter.fail(QStringLiteral("the keypad did not open"));
             shooter.saveArea(around(minibar->frameGeometry().united(keypad->frameGeometry())),
                              QStringLiteral("minibar-keypad"));
             keypad->hide();
             minibar->closeForShutdown();
         }});
}
