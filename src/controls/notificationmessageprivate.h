#pragma once

// One toast: a child widget of the window it is shown in. Hovering it holds
// its close timer.

#include <QPointer>
#include <QWidget>

class QTimer;

namespace Controls {
namespace Internal {

// No Q_OBJECT on purpose: to style sheets this is a plain QWidget.
class NotificationMessagePrivate : public QWidget
{
public:
    explicit NotificationMessagePrivate(QWidget *parent);

    QWidget *host() const { return m_parent.data(); }

    // Starts timer, a child of this toast, unless the pointer rests on the
    // toast; hovering stops it, leaving restarts it in full.
    void setCloseTimer(QTimer *timer, bool pointerOver);
    QTimer *closeTimer() const { return m_closeTimer; }

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPointer<QWidget> m_parent;
    bool m_hovered = false;
    QTimer *m_closeTimer = nullptr;
};

} // namespace Internal
} // namespace Controls
