#pragma once

// The close button the file dialogs put into their title bar in place of the
// base dialog's: the theme's close images by state, mouse and touch.

#include <QToolButton>

#include <functional>

namespace Controls {
namespace Internal {

class FileDialogCloseButton : public QToolButton
{
    Q_OBJECT

public:
    // When the click runs: on a release inside the button, or already on a
    // left press inside it.
    enum class ClickOn { Release, LeftPress };

    explicit FileDialogCloseButton(QWidget *parent = nullptr, ClickOn clickOn = ClickOn::Release);

    void setClickCallback(std::function<void()> callback) { m_clickCallback = std::move(callback); }

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    // The image for the state: pressed, else hovered, else the theme's idle
    // close image.
    QString iconPath() const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateIcon();
    void click();

    std::function<void()> m_clickCallback;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_touchActive = false;
    ClickOn m_clickOn;
    // A left press that already clicked: its release only restores the look.
    bool m_clickedOnPress = false;
};

} // namespace Internal
} // namespace Controls
