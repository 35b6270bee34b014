#pragma once

// The title-bar close button of the shell's own dialogs: a tool button drawn
// from the close images, whose image follows hover and press.

#include "dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

class CloseIconButton : public QToolButton
{
public:
    // Without focus, hover-aware, with a 20 x 20 image; subclasses give it
    // its size and cursor.
    explicit CloseIconButton(QWidget *parent);

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Pressed wins over hovered; otherwise the idle image of the theme.
    void updateIcon();

    bool m_hovered = false;
    bool m_pressed = false;
};

// Hides the base's close button and appends a new Button to the dialog's
// title bar, where a click on it closes the dialog. Null when the title bar
// is missing or not laid out in a row: the dialog then has no close button.
template<class Button> Button *replaceTitleBarCloseButton(Controls::Dialog *dialog)
{
    if (auto *baseClose = dialog->findChild<QPushButton *>(QStringLiteral("m_pCloseButton")))
        baseClose->hide();
    auto *header = dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
    auto *layout = header ? qobject_cast<QHBoxLayout *>(header->layout()) : nullptr;
    if (!layout)
        return nullptr;
    auto *button = new Button(header);
    layout->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, dialog, &QWidget::close);
    return button;
}
