#pragma once

// Window placement through the window system: the restored rectangle of a
// maximised window and the hand-over of a move to the window manager.

#include <QPoint>
#include <QRect>

class QWidget;

namespace Platform {

// The rectangle `window` takes when it is restored from the maximised or
// full-screen state; its current geometry when it is in neither. Invalid
// when the window system has not told it yet.
QRect restoredGeometry(const QWidget *window);

// Asks the window system to move `window` with the pointer from now on (the
// button is held). False when it refuses (no window manager, offscreen) or
// the window has no native window yet: the caller then moves it itself.
bool startSystemMove(QWidget *window);
// The same for a window that the press starting the move shows at `origin`
// (the top left of its frame on the screen). The window system is told
// where the pointer is through Qt's last report of the window's place, which
// can be stale just after the window was shown (a reparenting window manager
// races it): the move would start off by as much. The window takes `origin`
// first, where the press says it is.
bool startSystemMove(QWidget *window, const QPoint &origin);

// False where the program cannot place its top-level windows itself (on
// Wayland): there only the window system moves them.
bool canPlaceWindows();

} // namespace Platform
