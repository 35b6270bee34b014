/*
 * Chooses resource paths for close button images. The idle path is looked up from the current
 * theme on each call, so a stored result does not follow a theme change.
 */
#include "closebuttonicon.h"

#include "thememanager.h"

namespace Controls {

QString closeButtonIconPath(bool pressed, bool hovered, const QString &normalPath)
{
    if (pressed)
        return QStringLiteral(":/App/Image/close_pressed");
    if (hovered)
        return QStringLiteral(":/App/Image/close_hover");
    return normalPath;
}

QString normalCloseIconPath()
{
    return ThemeManager::instance()->theme() == ThemeManager::Light
        ? QStringLiteral(":/App/Image/close_normal_light")
        : QStringLiteral(":/App/Image/close_normal");
}

} // namespace Controls
