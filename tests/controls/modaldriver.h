#pragma once

// Drives modal loops in tests: runs a step on the modal widget of type T once
// it is really on screen, from inside the loop that exec() runs.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ModalDriver {

// Polls from zero-delay and then short timers, because a dialog may still be
// inside its show handling when the first timer fires. The step is expected
// to close the widget; one it leaves open (a failed check inside the step
// returns early) is closed for it. Gives up after about twenty seconds and
// closes whatever modal widget is open; `*gaveUp` tells the test. Either way
// a failing test ends instead of hanging.
template<typename T>
void whenModal(std::function<void(T *)> step, bool *gaveUp = nullptr, int attemptsLeft = 2000)
{
    QTimer::singleShot(attemptsLeft == 2000 ? 0 : 10, [step, gaveUp, attemptsLeft] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *target = qobject_cast<T *>(modal);
        if (target && target->isVisible()) {
            QPointer<QWidget> guard(target);
            step(target);
            if (guard && guard->isVisible())
                guard->close();
            return;
        }
        if (attemptsLeft > 0) {
            whenModal<T>(step, gaveUp, attemptsLeft - 1);
            return;
        }
        if (gaveUp)
            *gaveUp = true;
        if (modal)
            modal->close();
    });
}

} // namespace ModalDriver
