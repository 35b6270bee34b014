/*
 * Does the arithmetic of moving and resizing a frameless window and keeps no state. resizeZoneAt()
 * turns a pointer position into a zone, edgesOfZone() and cursorOfZone() translate that zone into
 * edges and a pointer shape, and resizedGeometry() turns edges and a dragged distance into a new
 * rectangle. isCaptionAt() is a separate test over the widget tree: resizeZoneAt() does not answer
 * Caption, so telling all zones apart takes both.
 */
#include "windowzones.h"

#include <QWidget>

namespace Platform {

WindowZone resizeZoneAt(const QRect &frame, const QPoint &pos, const QMargins &borders,
                        bool horizontallyResizable, bool verticallyResizable)
{
    // Without this test a point far to the left of the frame would still pass the comparison for
    // the left border.
    if (!frame.contains(pos))
        return WindowZone::Client;
    // QRect's right() and bottom() are the last pixels inside. For a frame 100 wide from x = 0
    // with borders of 8, left covers 0 to 7 and right 92 to 99; a border of 0 matches no point.
    const bool top = pos.y() < frame.top() + borders.top();
    const bool left = pos.x() < frame.left() + borders.left();
    const bool right = pos.x() > frame.right() - borders.right();
    const bool bottom = pos.y() > frame.bottom() - borders.bottom();
    const bool both = horizontallyResizable && verticallyResizable;

    // A window narrower or lower than its two borders has points on opposite
    // sides at once; those, like the inside, are client area.
    if (top && !bottom && !left && !right)
        return verticallyResizable ? WindowZone::Top : WindowZone::Client;
    if (bottom && !top && !left && !right)
        return verticallyResizable ? WindowZone::Bottom : WindowZone::Client;
    if (left && !right && !top && !bottom)
        return horizontallyResizable ? WindowZone::Left : WindowZone::Client;
    if (right && !left && !top && !bottom)
        return horizontallyResizable ? WindowZone::Right : WindowZone::Client;
    if (top && left && !bottom && !right)
        return both ? WindowZone::TopLeft : WindowZone::Client;
    if (top && right && !bottom && !left)
        return both ? WindowZone::TopRight : WindowZone::Client;
    if (bottom && left && !top && !right)
        return both ? WindowZone::BottomLeft : WindowZone::Client;
    if (bottom && right && !top && !left)
        return both ? WindowZone::BottomRight : WindowZone::Client;
    return WindowZone::Client;
}

Qt::Edges edgesOfZone(WindowZone zone)
{
    switch (zone) {
    case WindowZone::Left:
        return Qt::LeftEdge;
    case WindowZone::Top:
        return Qt::TopEdge;
    case WindowZone::Right:
        return Qt::RightEdge;
    case WindowZone::Bottom:
        return Qt::BottomEdge;
    case WindowZone::TopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case WindowZone::TopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case WindowZone::BottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case WindowZone::BottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    // With no default label, a compiler that checks enum switches can point out a zone added
    // later.
    case WindowZone::Client:
    case WindowZone::Caption:
        break;
    }
    return {};
}

Qt::CursorShape cursorOfZone(WindowZone zone)
{
    switch (zone) {
    case WindowZone::Left:
    case WindowZone::Right:
        return Qt::SizeHorCursor;
    case WindowZone::Top:
    case WindowZone::Bottom:
        return Qt::SizeVerCursor;
    case WindowZone::TopLeft:
    case WindowZone::BottomRight:
        return Qt::SizeFDiagCursor;
    case WindowZone::TopRight:
    case WindowZone::BottomLeft:
        return Qt::SizeBDiagCursor;
    case WindowZone::Client:
    case WindowZone::Caption:
        break;
    }
    return Qt::ArrowCursor;
}

namespace {

// The length along one axis after dragging, within [minimum, maximum].
int boundedLength(int length, int minimum, int maximum)
{
    const int low = qMax(0, minimum);
    // A maximum of 0 or less means the largest size a widget can have, and a maximum below the
    // minimum gives way to it, so qBound gets an ordered range.
    const int high = maximum > 0 ? qMax(low, maximum) : QWIDGETSIZE_MAX;
    return qBound(low, length, high);
}

} // namespace

QRect resizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta,
                      const QSize &minimum, const QSize &maximum)
{
    QRect result = start;
    if (edges & Qt::LeftEdge) {
        const int width
            = boundedLength(start.width() - delta.x(), minimum.width(), maximum.width());
        // The width is bounded first and the left edge derived from it, so the right edge cannot
        // shift. With left 100, width 200, minimum 100 and a delta of 150, the width 50 becomes
        // 100 and left 300 - 100 = 200; right stays 299.
        result.setLeft(start.right() + 1 - width);
    } else if (edges & Qt::RightEdge) {
        result.setWidth(boundedLength(start.width() + delta.x(), minimum.width(), maximum.width()));
    }
    if (edges & Qt::TopEdge) {
        const int height
            = boundedLength(start.height() - delta.y(), minimum.height(), maximum.height());
        result.setTop(start.bottom() + 1 - height);
    } else if (edges & Qt::BottomEdge) {
        result.setHeight(
            boundedLength(start.height() + delta.y(), minimum.height(), maximum.height()));
    }
    return result;
}

bool isCaptionAt(const QWidget *window, const QPoint &pos, int band,
                 const QSet<const QWidget *> &clientWidgets)
{
    if (!window || band <= 0 || pos.y() >= band)
        return false;
    // childAt answers with the deepest visible widget that takes the mouse.
    const QWidget *hit = window->childAt(pos);
    // A null hit means bare window and counts as caption. The walk ends below the window, so
    // listing the window itself as a client has no effect.
    for (const QWidget *widget = hit; widget && widget != window; widget = widget->parentWidget()) {
        if (clientWidgets.contains(widget))
            return false;
    }
    return true;
}

} // namespace Platform
