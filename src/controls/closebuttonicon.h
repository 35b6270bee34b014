#pragma once

// The images of the application's own close buttons, by button state and
// theme.

#include <QString>

namespace Controls {

// Pressed wins over hovered; otherwise the idle image normalPath.
QString closeButtonIconPath(bool pressed, bool hovered, const QString &normalPath);

// The idle close image of the current theme.
QString normalCloseIconPath();

} // namespace Controls
