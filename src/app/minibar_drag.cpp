// Dragging the minibar by any part that is not a control: handed to the
// window system when it takes the move, moved by hand and kept on the screen
// under the pointer when it refuses; where the minibar comes to rest is
// stored.

#include "minibar.h"

#include "minibardiagnostics.h"
#include "settingsmanager.h"
#include "windowplacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTouchEvent>
#include <QWindow>

namespace {

// Labels where Qt got a mouse event from, so a finger turned into mouse events can be told from a
// real mouse in the "manual move" trace line. It has no effect on the move itself.
QString eventSourceName(Qt::MouseEventSource source)
{
    switch (source) {
    case Qt::MouseEventNotSynthesized:
        return QStringLiteral("mouse");
    case Qt::MouseEventSynthesizedBySystem:
        return QStringLiteral("system");
    case Qt::MouseEventSynthesizedByQt:
        return QStringLiteral("qt");
    case Qt::MouseEventSynthesizedByApplication:
        return QStringLiteral("application");
    }
    return QStringLiteral("unknown");
}

} // namespace

bool Minibar::startSystemMove(QWidget *widget)
{
    // A widget without a native window has no handle. That counts as a refusal, and the && below
    // then keeps Platform::startSystemMove from being called at all, also for a null widget.
    const QWindow *handle = widget ? widget->windowHandle() : nullptr;
    const bool accepted = handle && Platform::startSystemMove(widget);
    if (accepted && !minibarVerboseLog())
        return true;
    // A refusal is always written: it is why the minibar moves itself.
    writeMinibarLine(
        QStringLiteral("[MINIBAR-MOVE] startSystemMove platform=%1 widget=%2 "
                       "window=%3 visible=%4 active=%5 result=%6")
            .arg(QGuiApplication::platformName(), minibarNameField(widget),
                 minibarWindowField(widget), minibarField(widget && widget->isVisible()),
                 minibarField(widget && widget->isActiveWindow()), minibarField(accepted)));
    return accepted;
}

bool Minibar::isOnControl(const QWidget *widget) const
{
    // Climbs from the hit widget towards the minibar, so a child inside a button or anywhere in
    // the settings panel counts as that control. Null, which childAt() gives for bare background,
    // ends the loop at once and returns false: the background drags.
    for (const QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        if (w == m_settingPanel || qobject_cast<const QPushButton *>(w))
            return true;
    }
    return false;
}

// Pointer and window position are captured together and stay fixed for the whole drag. Each later
// position is the start plus the total delta, so clamping at an edge adds no drift: pressed at
// (500,100) with the window at (400,80), a pointer at (530,110) gives (430,90).
void Minibar::beginDrag(const QPoint &globalPos)
{
    m_systemMoveSettle->stop();
    m_pressed = true;
    m_moved = false;
    m_systemMove = false;
    m_pressPoint = globalPos;
    m_windowStart = pos();
}

void Minibar::dragTo(const QPoint &globalPos, const QString &source)
{
    const QPoint delta = globalPos - m_pressPoint;
    if (m_systemMove)
        return;
    if (!m_moved) {
        // A shorter way still counts as a click. With a drag distance of 10, a delta of (6,3) sums
        // to 9 and is ignored, while (6,4) starts the drag.
        if (delta.manhattanLength() < QApplication::startDragDistance())
            return;
        // Set before the window system is asked, so it is asked once per drag. After a refusal the
        // later events skip this block and go straight to moveBy(), even when the pointer comes
        // back near its start.
        m_moved = true;
        if (startSystemMove(this)) {
            m_systemMove = true;
            // Started here as well as on Move events, so the wait also runs out when the window
            // never moves after the handover.
            m_systemMoveSettle->start();
            return;
        }
    }
    moveBy(delta, globalPos, source);
}

void Minibar::moveBy(const QPoint &delta, const QPoint &globalPos, const QString &source)
{
    // Clamped to the screen under the pointer rather than the minibar's own, which lets a drag
    // carry it over to another screen.
    const QPoint position = clampToAvailableGeometry(this, m_windowStart + delta, globalPos, 0);
    move(position);
    setProperty("minibarLayerShellPosition", position);
    raise();
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] manual move platform=%1 source=%2 "
                                        "delta=%3 position=%4")
                             .arg(QGuiApplication::platformName(), source, minibarField(delta),
                                  minibarField(position)));
    }
}

// Called where a drag ends, not for each step of it. The corrections in keepOnScreen() and
// clampXWaylandPosition() move the window without storing anything.
void Minibar::storePosition(const QString &event)
{
    SettingsManager::instance()->setMinibarX(x());
    SettingsManager::instance()->setMinibarY(y());
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] %1 platform=%2 position=%3")
                             .arg(event, QGuiApplication::platformName(), minibarField(pos())));
    }
}

void Minibar::onSystemMoveSettled()
{
    // The window manager that moved us keeps the button's release; the
    // place where the minibar came to rest is stored instead.
    if (m_systemMove)
        storePosition(QStringLiteral("system move finished"));
}

// Clearing m_systemMove also disarms the settle timer's work: Move events no longer restart it,
// and a timeout still pending stores nothing.
void Minibar::resetDrag()
{
    m_pressPoint = QPoint();
    m_windowStart = QPoint();
    m_pressed = false;
    m_moved = false;
    m_systemMove = false;
}

void Minibar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget *hit = childAt(event->pos());
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] minibar mouse press local=%1 global=%2 "
                                        "hit=%3 hitClass=%4 window=%5")
                             .arg(minibarField(event->pos()), minibarField(event->globalPos()),
                                  minibarNameField(hit), minibarClassField(hit),
                                  minibarWindowField(this)));
    }
    // The drag state stays untouched here, so the moves and the release that follow a press on a
    // control go to the base class too.
    if (isOnControl(hit)) {
        QWidget::mousePressEvent(event);
        return;
    }
    beginDrag(event->globalPos());
    event->accept();
}

void Minibar::mouseMoveEvent(QMouseEvent *event)
{
    // For a move event button() is Qt::NoButton, so the held button has to be read from buttons().
    if (!(m_pressed || m_moved) || !event->buttons().testFlag(Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragTo(event->globalPos(), eventSourceName(event->source()));
    event->accept();
}

void Minibar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // A click without a drag brings the minibar to the front and leaves the stored position alone.
    if (m_pressed && !m_moved) {
        resetDrag();
        raise();
        event->accept();
        return;
    }
    // This release belongs to a press that started no drag, such as one on a control.
    if (!m_pressed && !m_moved) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    storePosition(QStringLiteral("manual move finished"));
    resetDrag();
    raise();
    event->accept();
}

bool Minibar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // False means the touch is not a drag of the minibar, and QWidget::event() below handles
        // it as usual.
        if (touchDragEvent(static_cast<QTouchEvent *>(event)))
            return true;
        break;
    case QEvent::Move:
        if (m_systemMove)
            m_systemMoveSettle->start();
        break;
    case QEvent::Hide:
        // A move that ends with the minibar hidden is the main window's.
        m_systemMoveSettle->stop();
        // Without this a drag cut short by hiding would still be marked as pressed at the next
        // show.
        resetDrag();
        closeKeypadOfPanel();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
