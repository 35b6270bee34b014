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

bool canPlaceWindows()
{
    return !QGuiApplication::platformName().contains(QLatin1String("wayland"), Qt::CaseInsensitive);
}

} // namespace Platform
