#pragma once

// Base of the application's dialogs: a frameless QDialog that draws its own
// draggable title bar ("m_pHeaderWidget") with a title and a close button
// ("m_pCloseButton"), above an empty content area the subclass fills.

#include <QDialog>

#include <memory>

class QKeyEvent;
class QHideEvent;
class QShowEvent;

namespace Controls {

class Dialog : public QDialog
{
    Q_OBJECT

public:
    // A null parent means the main window, which may itself be null.
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    // Empty and without a layout: subclasses give it one and build there.
    QWidget *contentWidget() const;

    // Lays the blocker over the parent, runs the dialog modally and
    // returns exec()'s result (1 accepted, 0 rejected).
    int execWithBlocker();

    // Lays the blocker over the parent and shows the dialog without a local
    // event loop.
    void showWithBlocker();

    // A transparent "dialogModalBlocker" covering the whole parent, so its
    // widgets take no presses while the dialog is open. Needs a parent.
    void showModalBlocker();

signals:
    // The close button (mouse or touch) or a close press on the title bar;
    // reject() follows at once.
    void titleBarCloseBtnClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void removeModalBlocker();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Controls
