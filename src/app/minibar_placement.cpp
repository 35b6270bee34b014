// Where the minibar and its keypad may stand: the clamp into the available
// area of a screen, the check on X11 after each show, the pull back when a
// screen goes or shrinks under the minibar, and the keypad under the read-out.

#include "minibar.h"

#include "minibardiagnostics.h"
#include "numkeyboard.h"
#include "tabletnumedit.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QTimer>

using Profile::NumKeyboard;

namespace {

// The limits of step 4 of the clamping: the top-left corner of a `size`
// window kept inside `area`, as far as it fits.
QPoint clampedCorner(const QPoint &target, const QSize &size, const QRect &area)
{
    // The qMax keeps the upper bound from falling below the lower one, which qBound needs. In an
    // area from 0, 1920 wide, a 300 wide window may stand at 0 to 1620, so a target of 1700
    // becomes 1620. A 2000 wide one would get -80 as its upper bound; it gets 0 and lines up with
    // the left edge.
    const int x = qBound(area.left(), target.x(),
                         qMax(area.left(), area.left() + area.width() - size.width()));
    const int y = qBound(area.top(), target.y(),
                         qMax(area.top(), area.top() + area.height() - size.height()));
    return {x, y};
}

// The screen at `point`, else the one `widget` stands on, else the primary
// one; null only without any screen.
QScreen *screenFor(const QPoint &point, const QWidget *widget)
{
    // screenAt() returns null for a point in a gap between screens or outside them all, hence the
    // fallbacks.
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen;
}

// Takes the larger of hint and current size for width and height separately, so a widget not yet
// laid out to its full size is clamped as if it were. A hint of 320x48 and a size of 300x60 give
// 320x60. The 1x1 floor covers an invalid hint with an empty size.
QSize effectiveSize(const QWidget *widget)
{
    return widget->sizeHint().expandedTo(widget->size()).expandedTo(QSize(1, 1));
}

} // namespace

// Works on any widget, and serves both the dragged minibar and the keypad. It only computes: the
// caller does the move. Without a widget or any screen the target comes back unchanged.
QPoint Minibar::clampToAvailableGeometry(QWidget *widget, QPoint target, QPoint cursorGlobal,
                                         int edgeInset)
{
    if (!widget)
        return target;
    const QScreen *screen = screenFor(cursorGlobal, widget);
    if (!screen)
        return target;

    const QRect screenArea = screen->availableGeometry();
    QRect area = screenArea;
    // The strict comparison leaves at least one pixel in both directions; otherwise the inset is
    // dropped altogether. An inset of 10 turns a width of 1920 into 1900, starting 10 further
    // right.
    if (edgeInset > 0 && 2 * edgeInset < area.width() && 2 * edgeInset < area.height())
        area.adjust(edgeInset, edgeInset, -edgeInset, -edgeInset);
    const QSize size = effectiveSize(widget);
    const QPoint clamped = clampedCorner(target, size, area);
    if (clamped != target && minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] clamped drag position target=%1 "
                                        "clamped=%2 available=%3 screenAvailable=%4 "
                                        "edgeInset=%5 windowSize=%6 frameSize=%7")
                             .arg(minibarField(target), minibarField(clamped), minibarField(area),
                                  minibarField(screenArea))
                             .arg(edgeInset)
                             .arg(minibarField(size), minibarField(widget->frameSize())));
    }
    return clamped;
}

bool Minibar::isWayland()
{
    // A substring match, because Qt has variants of the platform name such as "wayland-egl".
    return QGuiApplication::platformName().contains(QLatin1String("wayland"), Qt::CaseInsensitive);
}

// Placing the keypad takes two events: a press on one of the four number fields arms
// m_keyboardPlacementPending, and the keypad's next Show uses it up. A Show that no such press
// came before leaves the keypad where it is. Events are only observed here, so fields and keypad
// still get them.
bool Minibar::eventFilter(QObject *watched, QEvent *event)
{
    NumKeyboard *keypad = NumKeyboard::instance();
    if (watched == keypad) {
        if (event->type() == QEvent::Show && m_keyboardPlacementPending) {
            m_keyboardPlacementPending = false;
            placeKeyboard();
        } else if (event->type() == QEvent::Move && minibarVerboseLog()) {
            writeMinibarLine(
                QStringLiteral("[MINIBAR-KEYBOARD] moved pos=%1 parent=%2")
                    .arg(minibarField(keypad->pos()), minibarNameField(keypad->parentWidget())));
        }
    } else if (watched == m_frequencyEdit || watched == m_offsetEdit || watched == m_windowEdit
               || watched == m_gateEdit) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
            m_keyboardPlacementPending = true;
    }
    return QWidget::eventFilter(watched, event);
}

void Minibar::placeKeyboard()
{
    NumKeyboard *keypad = NumKeyboard::instance();
    if (!keypad->isVisible() || !isVisible())
        return;
    // The middle of the read-out's lower edge, in global coordinates because the keypad is moved
    // as a window of its own.
    const QPoint anchor
        = m_display->mapToGlobal(QPoint(m_display->width() / 2, m_display->height()));
    // Centred under the read-out with a gap of 6 pixels: an anchor at (600,400) and a 240 wide
    // keypad give (480,406).
    QPoint target(anchor.x() - keypad->width() / 2, anchor.y() + 6);
    const bool wayland = isWayland();
    // The keypad's own size sets the limits, and the anchor picks the screen the read-out is on.
    // Near the lower edge the keypad is pushed up and may cover the read-out: 300 high in an area
    // ending at 1080, it stands no lower than 780.
    if (!wayland)
        target = clampToAvailableGeometry(keypad, target, anchor, 0);
    keypad->move(target);
    keypad->raise();
    if (!wayland)
        keypad->activateWindow();
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-KEYBOARD] positioned embeddedSurface=0 "
                                        "parent=%1 pos=%2 size=%3")
                             .arg(minibarNameField(keypad->parentWidget()),
                                  minibarField(keypad->pos()), minibarField(keypad->size())));
    }
}

void Minibar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    if (minibarVerboseLog()) {
        writeMinibarLine(
            QStringLiteral("[MINIBAR-MOVE] showEvent platform=%1 desktopFileName=%2 "
                           "applicationName=%3 windowTitle=%4 window=%5 windowType=%6 "
                           "windowFlags=0x%7 displayNative=%8 geometry=%9")
                .arg(QGuiApplication::platformName(), QGuiApplication::desktopFileName(),
                     QCoreApplication::applicationName(), windowTitle(), minibarWindowField(this))
                .arg(int(windowType()))
                .arg(QString::number(quint32(windowFlags()), 16))
                .arg(minibarField(m_display->testAttribute(Qt::WA_NativeWindow)))
                .arg(minibarField(geometry())));
        writeMinibarLine(QStringLiteral("[MINIBAR-LAYER] runtime status buildSupport=0 active=0 "
                                        "embeddedSurfaceExperiment=0"));
        auto env = [](const char *name) {
            return qEnvironmentVariable(name);
        };
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] wayland environment WAYLAND_DISPLAY=%1 "
                                        "XDG_CURRENT_DESKTOP=%2 XDG_SESSION_DESKTOP=%3 "
                                        "QT_QPA_PLATFORM=%4 QT_WAYLAND_SHELL_INTEGRATION=%5")
                             .arg(env("WAYLAND_DISPLAY"), env("XDG_CURRENT_DESKTOP"),
                                  env("XDG_SESSION_DESKTOP"), env("QT_QPA_PLATFORM"),
                                  env("QT_WAYLAND_SHELL_INTEGRATION")));
    }
    // The check waits half a second after each show, so that it sees the geometry the window
    // manager has settled on. With `this` as context the call is dropped if the minibar is
    // destroyed first.
    QTimer::singleShot(500, this, &Minibar::clampXWaylandPosition);
}

// Meant to be called once per screen, as a second call would connect the signal twice. The
// connection ends by itself when either the screen or the minibar is destroyed.
void Minibar::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::availableGeometryChanged, this, &Minibar::keepOnScreenSoon);
}

// The frame's centre is read when the timer fires, not when the signal arrives, so it reflects any
// move Qt made in between.
void Minibar::keepOnScreenSoon()
{
    // Once Qt has given the windows of a screen that went away to another.
    QTimer::singleShot(0, this, [this] { keepOnScreen(frameGeometry().center()); });
}

void Minibar::keepOnScreen(const QPoint &standsAt)
{
    // Wayland places windows itself.
    if (!isVisible() || isWayland())
        return;
    // Measured with the window frame, since move() places the frame's top-left corner and not that
    // of the contents.
    const QRect frame = frameGeometry();
    QRegion available;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        available += screen->availableGeometry();
    // Across two screens is fine; any part off them all is not.
    if (QRegion(frame).subtracted(available).isEmpty())
        return;
    // From here on a single screen counts. With only a 1920 wide screen left, a 300 wide minibar
    // at x 1800 reaches to 2100 and is moved to 1620.
    const QScreen *screen = screenFor(standsAt, this);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint corner = clampedCorner(frame.topLeft(), frame.size(), area);
    // Reached when the minibar is larger than the area and already stands in its corner; no move
    // would bring more of it into view.
    if (corner == frame.topLeft())
        return;
    move(corner);
    setProperty("minibarLayerShellPosition", corner);
    if (minibarVerboseLog()) {
        writeMinibarLine(
            QStringLiteral("[MINIBAR-MOVE] kept on screen from=%1 to=%2 available=%3")
                .arg(minibarField(frame.topLeft()), minibarField(corner), minibarField(area)));
    }
}

// Runs once after each show. Unlike keepOnScreen() it does not accept a place across two screens:
// the frame is brought wholly into the available area of one, as far as it fits.
void Minibar::clampXWaylandPosition()
{
    // "xcb" is Qt's X11 platform, which also runs under XWayland. On other platforms only the
    // trace line at the end remains.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QScreen *screen = this->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            const QRect frame = frameGeometry();
            const QPoint corner = clampedCorner(frame.topLeft(), frame.size(), area);
            // Moves only when the corner really changes, and that correction is logged even
            // without verbose logging.
            if (corner != frame.topLeft()) {
                move(corner);
                setProperty("minibarLayerShellPosition", corner);
                writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] clamped XWayland position "
                                                "from=%1 to=%2 available=%3")
                                     .arg(minibarField(frame.topLeft()), minibarField(corner),
                                          minibarField(area)));
            }
        }
    }
    // Comes after the correction, so the line shows where the minibar ended up.
    if (minibarVerboseLog()) {
        writeMinibarLine(QStringLiteral("[MINIBAR-MOVE] ready window=%1 visible=%2 active=%3 "
                                        "frameGeometry=%4 embeddedSurface=0 minibarPosition=%5 "
                                        "minibarSize=%6")
                             .arg(minibarWindowField(this), minibarField(isVisible()),
                                  minibarField(isActiveWindow()), minibarField(frameGeometry()),
                                  minibarField(pos()), minibarField(effectiveSize(this))));
    }
}
