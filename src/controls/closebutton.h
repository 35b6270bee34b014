#pragma once

// The frameless dialog's own close button: a click or a tap that ends on it
// emits the dialog's titleBarCloseBtnClick and rejects the dialog.

#include <QPointer>
#include <QPushButton>

namespace Controls {

class Dialog;

namespace Internal {

class CloseButton : public QPushButton
{
public:
    CloseButton(Dialog *dialog, QWidget *parent);

    // Emits the dialog's titleBarCloseBtnClick, then rejects it.
    static void closeDialog(Dialog *dialog);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<Dialog> m_dialog;
    bool m_pressed = false;
};

} // namespace Internal
} // namespace Controls
