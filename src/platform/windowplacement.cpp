/*
 * Finds the geometry a window returns to and hands interactive moves to the window system; a null
 * window gives an empty rectangle or false.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace Platform {

QRect restoredGeometry(const QWidget *window)
{
    if (!window)
        return {};
    if (window->isMaximized() || window->isFullScreen())
        return window->normalGeometry();
    return window->geometry();
}

bool startSystemMove(QWidget *window)
{
    QWindow *handle = window ? window->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

bool startSystemMove(QWidget *window, const QPoint &origin)
{
    // Checked before the move below, so a call that cannot start a drag leaves the position alone.
    if (!window || !window->windowHandle())
        return false;
    // Where it already is on the screen: only Qt's idea of the place changes.
    if (canPlaceWindows() && window->pos() != origin)
        window->move(origin);
    return startSystemMove(window);
}

bool canPlaceWindows()
{
    // Wayland gives clients no say in where their top-level windows stand. Matching a part of the
    // name also covers variants such as "wayland-egl".
    return !QGuiApplication::platformName().contains(QLatin1String("wayland"), Qt::CaseInsensitive);
}

} // namespace Platform
