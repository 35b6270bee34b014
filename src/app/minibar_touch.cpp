// Dragging the minibar with a finger: the first touch point decides, in
// screen coordinates, as the mouse does.

#include "minibar.h"

#include <QTouchEvent>

bool Minibar::touchDragEvent(QTouchEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin: {
        if (event->touchPoints().isEmpty())
            return false;
        const QTouchEvent::TouchPoint &point = event->touchPoints().constFirst();
        // A touch that begins on a control starts no drag and is left unhandled.
        if (isOnControl(childAt(point.pos().toPoint())))
            return false;
        beginDrag(point.screenPos().toPoint());
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate:
        if (event->touchPoints().isEmpty())
            return false;
        // Updates are accepted even when no drag is under way, but then move nothing.
        if (m_pressed || m_moved)
            dragTo(event->touchPoints().constFirst().screenPos().toPoint(),
                   QStringLiteral("touch"));
        event->accept();
        return true;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // A cancelled touch ends like a lifted finger: a bar that was dragged has its position
        // stored, before the drag state is reset; one that never moved stores nothing.
        if (m_moved)
            storePosition(QStringLiteral("manual move finished"));
        resetDrag();
        event->accept();
        return true;
    default:
        return false;
    }
}
