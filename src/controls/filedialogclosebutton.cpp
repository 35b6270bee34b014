/*
 * Picks the button's image from its pressed and hovered flags and turns mouse or touch input into
 * a call of the click callback. event() handles touches completely, while mouse input goes through
 * the press and release handlers; both ways share m_pressed and updateIcon(). The LeftPress mode
 * concerns the mouse alone: a touch clicks when it ends.
 */
#include "filedialogclosebutton.h"

#include "closebuttonicon.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace Controls {
namespace Internal {

FileDialogCloseButton::FileDialogCloseButton(QWidget *parent, ClickOn clickOn)
    : QToolButton(parent)
    , m_clickOn(clickOn)
{
    setFixedSize(35, 35);
    setCursor(Qt::ArrowCursor);
    setAutoRaise(false);
    // Pressing the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setIconSize(QSize(25, 25));
    setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    updateIcon();
}

QString FileDialogCloseButton::iconPath() const
{
    return closeButtonIconPath(m_pressed, m_hovered, normalCloseIconPath());
}

void FileDialogCloseButton::updateIcon()
{
    setIcon(QIcon(iconPath()));
}

// Hides the non-virtual QAbstractButton::click(): it runs the callback, if one is set, and does
// not emit clicked().
void FileDialogCloseButton::click()
{
    if (m_clickCallback)
        m_clickCallback();
}

bool FileDialogCloseButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        m_pressed = true;
        m_touchActive = true;
        updateIcon();
        // Accepting the touch keeps Qt from sending it again as mouse events, which would click a
        // second time.
        event->accept();
        return true;
    case QEvent::TouchUpdate: {
        const auto points = static_cast<QTouchEvent *>(event)->touchPoints();
        // A finger that slides off shows the button released, and pressed again once it slides
        // back.
        if (!points.isEmpty())
            m_pressed = rect().contains(points.first().pos().toPoint());
        updateIcon();
        event->accept();
        return true;
    }
    case QEvent::TouchEnd: {
        const auto points = static_cast<QTouchEvent *>(event)->touchPoints();
        // An end without touch points counts as inside.
        const bool inside = points.isEmpty() || rect().contains(points.first().pos().toPoint());
        const bool clicks = m_touchActive && inside;
        m_pressed = false;
        m_touchActive = false;
        updateIcon();
        event->accept();
        // The flags and the icon are settled before the callback runs, and no member is touched
        // after it, as it may close the dialog.
        if (clicks)
            click();
        return true;
    }
    case QEvent::TouchCancel:
        m_pressed = false;
        m_touchActive = false;
        updateIcon();
        event->accept();
        return true;
    default:
        return QToolButton::event(event);
    }
}

void FileDialogCloseButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    updateIcon();
    if (m_clickOn == ClickOn::LeftPress && event->button() == Qt::LeftButton
        && rect().contains(event->pos())) {
        // Set before click(), so that a release arriving while the callback still runs is already
        // recognised as spent.
        m_clickedOnPress = true;
        event->accept();
        click();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void FileDialogCloseButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    updateIcon();
    if (m_clickedOnPress) {
        m_clickedOnPress = false;
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
    if (rect().contains(event->pos()))
        click();
}

void FileDialogCloseButton::enterEvent(QEvent *event)
{
    m_hovered = true;
    updateIcon();
    QToolButton::enterEvent(event);
}

void FileDialogCloseButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_pressed = false;
    updateIcon();
    QToolButton::leaveEvent(event);
}

} // namespace Internal
} // namespace Controls
