#pragma once

// Where a point of a frameless window falls: on a resize border, on the
// caption (the part of the title band that moves the window) or on the
// client area. Pure rules over the geometry and the widget tree, so the
// window helper and the tests share them.

#include <QCursor>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>

class QWidget;

namespace Platform {

enum class WindowZone {
    Client,
    Caption,
    Left,
    Top,
    Right,
    Bottom,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// The resize zone of `pos` in `frame` (both in one coordinate system; right
// and bottom of the frame are inclusive) with borders of the given widths.
// A side counts only when the window can be resized across it; a corner
// only when it can be resized both ways. Client for every other point, also
// for points outside the frame.
WindowZone resizeZoneAt(const QRect &frame, const QPoint &pos, const QMargins &borders,
                        bool horizontallyResizable, bool verticallyResizable);

// The window edges a zone resizes; none for Client and Caption.
Qt::Edges edgesOfZone(WindowZone zone);

// The pointer shape shown over a zone; the arrow for Client and Caption.
Qt::CursorShape cursorOfZone(WindowZone zone);

// `start` resized by dragging `edges` by `delta`, the opposite edges staying
// where they are, the size kept within [minimum, maximum] (an empty maximum
// component means no limit).
QRect resizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta,
                      const QSize &minimum, const QSize &maximum);

// Whether `pos` (window coordinates) lies on the caption: inside the top
// `band` pixels of `window` and over the window itself or a widget none of
// whose ancestors below the window is a client widget.
bool isCaptionAt(const QWidget *window, const QPoint &pos, int band,
                 const QSet<const QWidget *> &clientWidgets);

} // namespace Platform
