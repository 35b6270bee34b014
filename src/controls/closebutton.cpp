/*
 * Closes the dialog for a press that starts and ends on the button. Touch goes through event() and
 * the mouse through its two handlers, with m_pressed shared between them; both paths finish in
 * closeDialog, which signals first and rejects second.
 */
#include "closebutton.h"

#include "dialog.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace Controls {
namespace Internal {

CloseButton::CloseButton(Dialog *dialog, QWidget *parent)
    : QPushButton(parent)
    , m_dialog(dialog)
{
}

void CloseButton::closeDialog(Dialog *dialog)
{
    // A handler of the signal may delete the dialog.
    QPointer<Dialog> guard(dialog);
    if (!guard)
        return;
    emit guard->titleBarCloseBtnClick();
    if (guard)
        guard->reject();
}

bool CloseButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        m_pressed = true;
        setDown(true);
        break;
    case QEvent::TouchUpdate: {
        const auto points = static_cast<QTouchEvent *>(event)->touchPoints();
        if (!points.isEmpty())
            setDown(rect().contains(points.first().pos().toPoint()));
        break;
    }
    case QEvent::TouchEnd: {
        const auto points = static_cast<QTouchEvent *>(event)->touchPoints();
        const bool endsOnButton
            = points.isEmpty() || rect().contains(points.first().pos().toPoint());
        // The decision is taken and the state reset before closing, because a signal handler may
        // delete the dialog and this button with it; no member may be used afterwards.
        const bool close = m_pressed && endsOnButton;
        m_pressed = false;
        setDown(false);
        if (close)
            closeDialog(m_dialog);
        break;
    }
    case QEvent::TouchCancel:
        m_pressed = false;
        setDown(false);
        break;
    default:
        return QPushButton::event(event);
    }
    // An accepted touch is not turned into mouse events by Qt, which would run the mouse path as
    // well.
    event->accept();
    return true;
}

void CloseButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    QPushButton::mousePressEvent(event);
}

void CloseButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed && rect().contains(event->pos())) {
        m_pressed = false;
        QPushButton::mouseReleaseEvent(event);
        closeDialog(m_dialog);
        // Handled: a release of another button than the left one must not
        // reach the title bar and close the dialog a second time.
        event->accept();
        return;
    }
    m_pressed = false;
    QPushButton::mouseReleaseEvent(event);
}

} // namespace Internal
} // namespace Controls
