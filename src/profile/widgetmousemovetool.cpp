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
        // A window's place is read from the press itself: the position Qt
        // last heard from the window system can be stale just after the
        // window was shown. Its frame, if any, keeps its offset.
        m_pressWidgetPos = m_widget->isWindow()
            ? m_pressGlobal - mouse->pos() - (m_widget->geometry().topLeft() - m_widget->pos())
            : m_widget->pos();
        m_pressLocal = mouse->pos();
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            const QPoint target
                = m_pressWidgetPos + static_cast<QMouseEvent *>(event)->globalPos() - m_pressGlobal;
            m_widget->move(adjustedPosition(m_widget, target, nullptr));
        }
        break;
    case QEvent::MouseButtonRelease: {
        m_dragging = false;
        const QPoint delta = static_cast<QMouseEvent *>(event)->pos() - m_pressLocal;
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
