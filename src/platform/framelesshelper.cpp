/*
 * Links a frameless widget to the helper of its native window. FramelessHelper filters the
 * widget's events to learn when a native window appears and when the maximised state changes.
 * NativeWindowHelper handles the pointer and calls back through the private class to ask what is
 * caption; its signals come back here as a scale change or a maximise toggle. The native helper
 * belongs to the QWindow, so it can vanish before this object does and is held through a QPointer.
 */
#include "framelesshelper.h"

#include "nativewindowhelper.h"
#include "nativewindowtester.h"
#include "windowzones.h"

#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

// Holds the state of FramelessHelper and also answers the native helper's questions, so it must
// stay alive as long as that helper does.
class FramelessHelperPrivate : public NativeWindowTester
{
public:
    QMargins draggableMargins() const override { return draggable; }
    QMargins maximizedMargins() const override { return maximized; }
    bool hitTest(const QPoint &pos) const override
    {
        if (!nativeHelper || !window)
            return false;
        return Platform::isCaptionAt(window, pos, titleBarHeight, clientWidgets);
    }

    QPointer<QWidget> window;
    QPointer<NativeWindowHelper> nativeHelper;
    // Nothing sets them: the platform's border width applies.
    QMargins draggable;
    QMargins maximized;
    int titleBarHeight = 0;
    QSet<const QWidget *> clientWidgets;
    bool isMaximized = false;
};

FramelessHelper::FramelessHelper(QWidget *window)
    : QObject(window)
    , d(std::make_unique<FramelessHelperPrivate>())
{
    Q_ASSERT(window);
    d->window = window;
    window->installEventFilter(this);
    d->isMaximized = window->isMaximized();
    // A window made native before the helper came sends no further
    // WinIdChange.
    if (window->windowHandle())
        attachNativeWindow();
}

// The pointer is already null when the native window went first, and deleting null does nothing.
FramelessHelper::~FramelessHelper()
{
    // The native helper lives with the native window but asks us.
    delete d->nativeHelper.data();
}

void FramelessHelper::addClientWidget(QWidget *widget)
{
    if (!widget || d->clientWidgets.contains(widget))
        return;
    d->clientWidgets.insert(widget);
    // A later widget at the same address must not inherit the registration.
    connect(widget, &QObject::destroyed, this, [this, widget] { d->clientWidgets.remove(widget); });
}

int FramelessHelper::titleBarHeight() const
{
    return d->titleBarHeight;
}

double FramelessHelper::scaleFactor() const
{
    return d->nativeHelper ? d->nativeHelper->scaleFactor() : 1.0;
}

bool FramelessHelper::hitTest(const QPoint &pos) const
{
    return d->hitTest(pos);
}

NativeWindowHelper *FramelessHelper::nativeWindowHelper() const
{
    return d->nativeHelper;
}

void FramelessHelper::setTitleBarHeight(int value)
{
    if (value == d->titleBarHeight)
        return;
    d->titleBarHeight = value;
    emit titleBarHeightChanged(value);
}

void FramelessHelper::triggerMinimizeButtonAction()
{
    if (d->window)
        d->window->showMinimized();
}

void FramelessHelper::triggerMaximizeButtonAction()
{
    if (!d->window)
        return;
    if (d->window->isMaximized())
        d->window->showNormal();
    else
        d->window->showMaximized();
}

void FramelessHelper::triggerCloseButtonAction()
{
    if (d->window)
        d->window->close();
}

bool FramelessHelper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->window) {
        if (event->type() == QEvent::WindowStateChange) {
            const bool maximized = d->window->windowState().testFlag(Qt::WindowMaximized);
            // State changes also arrive for minimising or full screen; comparing with the
            // remembered flag lets the signal out only when the maximised state flips.
            if (maximized != d->isMaximized) {
                d->isMaximized = maximized;
                emit maximizedChanged(maximized);
            }
        } else if (event->type() == QEvent::WinIdChange && !d->nativeHelper) {
            // A destroyed native window takes its helper along and so clears the pointer, which
            // lets the next id change attach a new one. While a helper lives, id changes are
            // ignored.
            attachNativeWindow();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FramelessHelper::attachNativeWindow()
{
    QWindow *handle = d->window ? d->window->windowHandle() : nullptr;
    if (!handle)
        return;
    // The window becomes the owner; the tester passed along stays ours.
    d->nativeHelper = new NativeWindowHelper(handle, d.get());
    connect(d->nativeHelper, &NativeWindowHelper::scaleFactorChanged, this,
            &FramelessHelper::scaleFactorChanged);
    connect(d->nativeHelper, &NativeWindowHelper::captionDoubleClicked, this,
            &FramelessHelper::triggerMaximizeButtonAction);
    // The native helper reads its factor while being constructed, before the connection above
    // exists, so a factor other than 1.0 has to be announced here.
    if (!qFuzzyCompare(d->nativeHelper->scaleFactor(), 1.0))
        emit scaleFactorChanged(d->nativeHelper->scaleFactor());
}
