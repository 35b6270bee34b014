#pragma once

// Gives a frameless top-level window what a window manager's frame would:
// resize borders with their pointer shapes, and a caption that moves the
// window and maximises it on a double-click. It watches the pointer events
// of the native window before any widget sees them. Each resize or move is
// handed to the window system first and done by hand where that refuses.

#include "windowzones.h"

#include <QObject>
#include <QPoint>
#include <QRect>

class NativeWindowTester;
class QMouseEvent;
class QWindow;

class NativeWindowHelper : public QObject
{
    Q_OBJECT

public:
    // Border width for a side the tester leaves at 0 or less.
    static constexpr int defaultBorderWidth = 5;

    // Lives as a child of `window`; neither argument may be null. The tester
    // must outlive the helper or delete it first.
    NativeWindowHelper(QWindow *window, NativeWindowTester *tester);
    ~NativeWindowHelper() override;

    double scaleFactor() const { return m_scaleFactor; }

    // The zone under `pos` (window coordinates) as the window is now.
    Platform::WindowZone zoneAt(const QPoint &pos) const;

signals:
    void scaleFactorChanged(double factor);
    // A double-click on the caption of a window resizable both ways.
    void captionDoubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Drag { None, Resize, CaptionPressed, CaptionMove };

    bool handlesPointer() const;
    QMargins borderWidths() const;
    bool onPress(QMouseEvent *event);
    bool onMove(QMouseEvent *event);
    bool onRelease(QMouseEvent *event);
    bool onDoubleClick(QMouseEvent *event);
    void showZoneCursor(Platform::WindowZone zone);
    void clearZoneCursor();
    void updateScaleFactor();

    QWindow *m_window;
    NativeWindowTester *m_tester;
    double m_scaleFactor = 1.0;
    Drag m_drag = Drag::None;
    Qt::Edges m_edges;
    QPoint m_pressGlobal;
    QRect m_startGeometry;
    QPoint m_startFramePosition;
    bool m_cursorOverridden = false;
    Qt::CursorShape m_cursorShape = Qt::ArrowCursor;
};
