/*
 * Filters the pointer events of a native window and turns them into resizing, moving and hover
 * cursors. zoneAt sorts a position into border, caption or client area, and a left press on one of
 * the first two starts a drag. m_drag then carries the state from press through move to release,
 * and is None whenever the window system has taken over or nothing is held. Events the filter
 * returns true for go no further; the others reach the widgets as usual.
 */
#include "nativewindowhelper.h"

#include "nativewindowtester.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>
#include <QtMath>

using Platform::WindowZone;

NativeWindowHelper::NativeWindowHelper(QWindow *window, NativeWindowTester *tester)
    : QObject(window)
    , m_window(window)
    , m_tester(tester)
{
    Q_ASSERT(window);
    Q_ASSERT(tester);
    if (QScreen *screen = m_window->screen())
        m_scaleFactor = screen->devicePixelRatio();
    m_window->installEventFilter(this);
    connect(m_window, &QWindow::screenChanged, this, &NativeWindowHelper::updateScaleFactor);
}

// The override cursor belongs to the whole application and would outlast this window if it were
// left set.
NativeWindowHelper::~NativeWindowHelper()
{
    clearZoneCursor();
}

void NativeWindowHelper::updateScaleFactor()
{
    QScreen *screen = m_window->screen();
    const double factor = screen ? screen->devicePixelRatio() : 1.0;
    if (qFuzzyCompare(factor, m_scaleFactor))
        return;
    m_scaleFactor = factor;
    emit scaleFactorChanged(m_scaleFactor);
}

bool NativeWindowHelper::handlesPointer() const
{
    // With a frame of its own the window manager does all of this.
    return m_window->flags().testFlag(Qt::FramelessWindowHint);
}

QMargins NativeWindowHelper::borderWidths() const
{
    // Widget coordinates are logical pixels here, so the margins are used
    // as they are, unlike physical-pixel platforms that scale them.
    QMargins borders = m_tester->draggableMargins();
    // Each side falls back separately: margins of 8, 0, 8, 0 become 8, 5, 8, 5.
    if (borders.left() <= 0)
        borders.setLeft(defaultBorderWidth);
    if (borders.top() <= 0)
        borders.setTop(defaultBorderWidth);
    if (borders.right() <= 0)
        borders.setRight(defaultBorderWidth);
    if (borders.bottom() <= 0)
        borders.setBottom(defaultBorderWidth);
    return borders;
}

WindowZone NativeWindowHelper::zoneAt(const QPoint &pos) const
{
    if (!handlesPointer())
        return WindowZone::Client;
    const Qt::WindowStates states = m_window->windowStates();
    // A maximised or full-screen window has no resize borders, so its outermost pixels count as
    // caption or client area.
    const bool restored = !(states & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (restored) {
        // A direction whose minimum equals its maximum cannot be resized: a width fixed at 400
        // makes horizontal false.
        const bool horizontal = m_window->minimumWidth() < m_window->maximumWidth();
        const bool vertical = m_window->minimumHeight() < m_window->maximumHeight();
        const WindowZone zone = Platform::resizeZoneAt(QRect(QPoint(0, 0), m_window->size()), pos,
                                                       borderWidths(), horizontal, vertical);
        // Borders are asked before the caption, so they win where the two overlap.
        if (zone != WindowZone::Client)
            return zone;
    }
    return m_tester->hitTest(pos) ? WindowZone::Caption : WindowZone::Client;
}

bool NativeWindowHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return onPress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return onMove(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return onRelease(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonDblClick:
        return onDoubleClick(static_cast<QMouseEvent *>(event));
    case QEvent::Leave:
    case QEvent::Hide:
        // During a drag done by hand the pointer may leave the window, and the resize shape has to
        // stay until the button is released.
        if (m_drag == Drag::None)
            clearZoneCursor();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool NativeWindowHelper::onPress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const WindowZone zone = zoneAt(event->pos());
    if (zone == WindowZone::Client)
        return false;
    // Kept in global coordinates, because positions relative to the window shift while the window
    // itself moves.
    m_pressGlobal = event->globalPos();
    if (zone == WindowZone::Caption) {
        m_drag = Drag::CaptionPressed;
        m_startFramePosition = m_window->framePosition();
        return true;
    }
    m_edges = Platform::edgesOfZone(zone);
    // On success the window system runs the resize, so no drag is tracked here; on refusal the
    // starting geometry is kept for onMove.
    if (m_window->startSystemResize(m_edges)) {
        m_drag = Drag::None;
        return true;
    }
    m_drag = Drag::Resize;
    m_startGeometry = m_window->geometry();
    return true;
}

bool NativeWindowHelper::onMove(QMouseEvent *event)
{
    const bool leftHeld = event->buttons().testFlag(Qt::LeftButton);
    if (m_drag != Drag::None && !leftHeld)
        m_drag = Drag::None; // the release went elsewhere (a system move)
    // Measured from the press, not from the last move, and applied to the stored start, so steps
    // cannot add up to an error. A press at (100, 100) and a pointer at (130, 90) give (30, -10),
    // which takes a frame from (400, 300) to (430, 290).
    const QPoint delta = event->globalPos() - m_pressGlobal;
    switch (m_drag) {
    case Drag::None:
        showZoneCursor(zoneAt(event->pos()));
        return false;
    case Drag::Resize:
        m_window->setGeometry(Platform::resizedGeometry(
            m_startGeometry, m_edges, delta, m_window->minimumSize(), m_window->maximumSize()));
        return true;
    case Drag::CaptionPressed:
        if (delta.manhattanLength() < QGuiApplication::styleHints()->startDragDistance())
            return true;
        // Handed over only past the drag distance, so that a double-click
        // stays ours.
        if (m_window->startSystemMove()) {
            m_drag = Drag::None;
            return true;
        }
        // From here on the window is moved by hand, and the system is not asked again until the
        // next press.
        m_drag = Drag::CaptionMove;
        m_window->setFramePosition(m_startFramePosition + delta);
        return true;
    case Drag::CaptionMove:
        m_window->setFramePosition(m_startFramePosition + delta);
        return true;
    }
    return false;
}

bool NativeWindowHelper::onRelease(QMouseEvent *event)
{
    // Without a drag of ours the release belongs to the widgets and is passed on.
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return false;
    m_drag = Drag::None;
    // The shape was not updated during the drag, so it is matched to the zone now under the
    // pointer.
    showZoneCursor(zoneAt(event->pos()));
    return true;
}

bool NativeWindowHelper::onDoubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || zoneAt(event->pos()) != WindowZone::Caption)
        return false;
    // A window that cannot grow both ways does not maximise; the click is
    // swallowed all the same, as a caption's would be.
    const bool growable = m_window->minimumWidth() < m_window->maximumWidth()
        && m_window->minimumHeight() < m_window->maximumHeight();
    // A caption press may still be pending; dropping it keeps further pointer movement from
    // dragging the window.
    m_drag = Drag::None;
    if (growable)
        emit captionDoubleClicked();
    return true;
}

void NativeWindowHelper::showZoneCursor(WindowZone zone)
{
    const Qt::CursorShape shape = Platform::cursorOfZone(zone);
    if (shape == Qt::ArrowCursor) {
        clearZoneCursor();
        return;
    }
    // An override: widgets under the border set their own shapes on enter,
    // which would replace a shape set on the window.
    if (!m_cursorOverridden) {
        // Override cursors form a stack. One entry is pushed at most, and later shapes replace it
        // in place, so a single restore undoes it.
        QGuiApplication::setOverrideCursor(QCursor(shape));
        m_cursorOverridden = true;
    } else if (shape != m_cursorShape) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    }
    m_cursorShape = shape;
}

void NativeWindowHelper::clearZoneCursor()
{
    // Restoring without an entry of our own would remove an override set elsewhere in the
    // application, such as a wait cursor.
    if (!m_cursorOverridden)
        return;
    QGuiApplication::restoreOverrideCursor();
    m_cursorOverridden = false;
    m_cursorShape = Qt::ArrowCursor;
}
