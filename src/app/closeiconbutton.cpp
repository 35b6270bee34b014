/*
 * Keeps a hover flag and a press flag up to date from the mouse events and picks the image again
 * after each change, before the base class handles the event.
 */
#include "closeiconbutton.h"

#include "closebuttonicon.h"

#include <QIcon>

CloseIconButton::CloseIconButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(20, 20));
    updateIcon();
}

void CloseIconButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    updateIcon();
    QToolButton::mousePressEvent(event);
}

void CloseIconButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    // The image is reset first because the base handler emits clicked, and a connected slot may
    // close the dialog.
    updateIcon();
    QToolButton::mouseReleaseEvent(event);
}

void CloseIconButton::enterEvent(QEvent *event)
{
    m_hovered = true;
    updateIcon();
    QToolButton::enterEvent(event);
}

void CloseIconButton::leaveEvent(QEvent *event)
{
    // A press dragged off the button ends here too, so it must not stay red.
    m_hovered = false;
    m_pressed = false;
    updateIcon();
    QToolButton::leaveEvent(event);
}

void CloseIconButton::updateIcon()
{
    setIcon(QIcon(
        Controls::closeButtonIconPath(m_pressed, m_hovered, Controls::normalCloseIconPath())));
}
