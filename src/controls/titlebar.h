#pragma once

// The frameless dialog's title bar: dragging it moves the dialog; a close
// press on the visible close button's area, released there, closes it.

#include <QPoint>
#include <QWidget>

namespace Controls {

class Dialog;

namespace Internal {

class CloseButton;

// No Q_OBJECT on purpose: to style sheets this is a plain QWidget, which
// paints its background without further help.
class TitleBar : public QWidget
{
public:
    TitleBar(Dialog *dialog, QWidget *parent);

    void setCloseButton(CloseButton *button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool closeButtonContains(const QPoint &pos) const;

    Dialog *m_dialog = nullptr;
    bool m_dragging = false;
    QPoint m_windowPosAtPress;
    QPoint m_globalPosAtPress;
    CloseButton *m_closeButton = nullptr;
    bool m_closePressed = false;
};

} // namespace Internal
} // namespace Controls
