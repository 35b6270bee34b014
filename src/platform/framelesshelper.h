#pragma once

// Makes a frameless top-level window behave like a framed one: resizable at
// its edges, moved by its caption, maximised and restored. The window tells
// it the height of its title band and which widgets in that band are
// controls (client widgets); a client widget gets the pointer itself, so a
// title bar registered as one moves the window on its own.

#include <QMargins>
#include <QObject>
#include <QPoint>

#include <memory>

class FramelessHelperPrivate;
class NativeWindowHelper;
class QWidget;

class FramelessHelper : public QObject
{
    Q_OBJECT

public:
    // `window` (not null) is the frameless window and the helper's parent.
    explicit FramelessHelper(QWidget *window);
    ~FramelessHelper() override;

    void addClientWidget(QWidget *widget);

    int titleBarHeight() const;
    double scaleFactor() const;

    // True when `pos` (window coordinates) moves the window: inside the
    // title band and over no client widget. False before the window has a
    // native window.
    bool hitTest(const QPoint &pos) const;

    // The helper of the native window, once there is one; for tests.
    NativeWindowHelper *nativeWindowHelper() const;

public slots:
    void setTitleBarHeight(int value);
    void triggerMinimizeButtonAction();
    void triggerMaximizeButtonAction();
    void triggerCloseButtonAction();

signals:
    void titleBarHeightChanged(int newValue);
    void scaleFactorChanged(double factor);
    void maximizedChanged(bool maximized);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachNativeWindow();

    std::unique_ptr<FramelessHelperPrivate> d;
};
