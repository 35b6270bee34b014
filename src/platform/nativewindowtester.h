#pragma once

// What the native window helper asks of the window it serves: how wide the
// resize borders are and whether a point is caption or client area.

#include <QMargins>
#include <QPoint>

class NativeWindowTester
{
public:
    virtual ~NativeWindowTester() = default;

    // Widths of the resize borders in logical pixels; a side of 0 or less
    // takes the platform's default width.
    virtual QMargins draggableMargins() const = 0;
    // How far a maximised window reaches beyond the available area.
    virtual QMargins maximizedMargins() const = 0;
    // True when `pos` (window coordinates) is caption, false for client.
    virtual bool hitTest(const QPoint &pos) const = 0;
};
