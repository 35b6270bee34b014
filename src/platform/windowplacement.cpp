/*
 * Answers placement requests from the widget's own state, with an empty rectangle or a refused
 * move when the window is null.
 */
#include "windowplacement.h"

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

} // namespace Platform
