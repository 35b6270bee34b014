/*
 * Filters the events of one widget: a press records where pointer and widget stand, moves during
 * the drag place the widget relative to that record, and a release ends the drag. Events are
 * passed on, so the widget still handles them itself.
 */
#include "widgetmousemovetool.h"

#include "guicontext.h"

#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>

namespace Profile {

WidgetMouseMoveTool::WidgetMouseMoveTool(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    widget->installEventFilter(this);
}

bool WidgetMouseMoveTool::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_dragging = true;
        m_pressGlobal = mouse->globalPos();
        m_pressWidgetPos = m_widget->isWindow()
            ? windowOriginAtPress(m_widget, m_pressGlobal, mouse->pos())
            : m_widget->pos();
        m_pressLocal = mouse->pos();
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            // Measured from the press, so errors of earlier moves do not add up: widget x 100,
            // pressed at 300, pointer now at 320 gives 120.
            const QPoint target
                = m_pressWidgetPos + static_cast<QMouseEvent *>(event)->globalPos() - m_pressGlobal;
            m_widget->move(adjustedPosition(m_widget, target, nullptr));
        }
        break;
    case QEvent::MouseButtonRelease: {
        m_dragging = false;
        const QPoint delta = static_cast<QMouseEvent *>(event)->pos() - m_pressLocal;
        // In the widget's own coordinates, 4 pixels off on both axes still counts as a click; 5 on
        // either does not.
        if (std::abs(delta.x()) < 5 && std::abs(delta.y()) < 5)
            emit clicked();
        break;
    }
    case QEvent::Hide:
        emit clicked();
        break;
    default:
        break;
    }
    return false;
}

} // namespace Profile
