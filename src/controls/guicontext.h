#pragma once

// Process-wide knowledge the toolkit's windows and pop-ups share: which window
// is the application's main window, the one hook every pop-up position
// passes through before the pop-up moves, and where a dragged window stands
// when the drag begins.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace Utils {

// Holds the application's main window, the default parent of dialogs and
// toasts and the frame they size and centre against. GUI thread only.
class GUIContext : public QObject
{
    Q_OBJECT

public:
    static GUIContext *instance();

    // Not owned. A destroyed window reads back as null.
    void setMainWindow(QWidget *window);

    // The registered window; without one, the active window when it is a
    // QMainWindow; else null.
    QWidget *mainWindow() const;

private:
    GUIContext();

    QPointer<QWidget> m_mainWindow;
};

} // namespace Utils

// Every computed position of a toolkit pop-up goes through here before the
// pop-up moves. `reference` is what the position was computed against (null
// for drags). Positions are returned unchanged; this is the single place to
// correct them should a platform ever need it.
QPoint adjustedPosition(QWidget *widget, const QPoint &pos, QWidget *reference);

// Where the frame of `window` stands on the screen, read from a press on it:
// at `globalPos` on the screen and `posInWindow` in the window's own
// coordinates. The place Qt last heard from the window system can be stale
// just after the window was shown (a reparenting window manager races its
// report), and a drag from it would jump; the press cannot be. A frame, if
// any, keeps its offset.
QPoint windowOriginAtPress(const QWidget *window, const QPoint &globalPos,
                           const QPoint &posInWindow);
