/*
 * The toast widget counts down only while the pointer is off it: entering stops the timer, leaving
 * starts the full interval again.
 */
#include "notificationmessageprivate.h"

#include <QTimer>
#include <QVBoxLayout>

namespace Controls {
namespace Internal {

NotificationMessagePrivate::NotificationMessagePrivate(QWidget *parent)
    : QWidget(parent)
    , m_parent(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("NotificationMessage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void NotificationMessagePrivate::setCloseTimer(QTimer *timer, bool pointerOver)
{
    m_closeTimer = timer;
    // Two sources are checked: the caller's own measurement, and an enter event that may have come
    // before the timer was handed over.
    if (!pointerOver && !m_hovered)
        m_closeTimer->start();
}

void NotificationMessagePrivate::enterEvent(QEvent *event)
{
    m_hovered = true;
    if (m_closeTimer)
        m_closeTimer->stop();
    QWidget::enterEvent(event);
}

void NotificationMessagePrivate::leaveEvent(QEvent *event)
{
    m_hovered = false;
    if (m_closeTimer)
        m_closeTimer->start();
    QWidget::leaveEvent(event);
}

} // namespace Internal
} // namespace Controls
