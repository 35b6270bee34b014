#pragma once

// The application's one on-screen numeric keypad: a frameless tool window
// that edits a value through a profile and adapter on behalf of a source
// widget, and calls the source's on-close callback when it hides. A press
// outside it closes it. A source with the dynamic property
// "keyboardStaysOnTop" keeps it above other windows.

#include <QHash>
#include <QMetaObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace Profile {

class BaseProfile;
class INumProfileAdapter;
class KeypadKey;
class NameLabel;
class NumKeyboardEdit;

class NumKeyboard : public QWidget
{
    Q_OBJECT
public:
    using CloseCallback = std::function<void()>;

    static constexpr int keyboardWidth = 340;
    static constexpr int keyboardHeight = 535;

    static NumKeyboard *instance();

    // Ends the current use, then opens for `source`: right-aligned on the
    // main window, or centred on it.
    void showFor(BaseProfile *profile, INumProfileAdapter *adapter, QWidget *source, bool centred,
                 CloseCallback onClose);

    QWidget *source() const { return m_source; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    NumKeyboard();

    void buildForm();
    KeypadKey *addButton(const QString &name, const QString &text);
    void sendKey(QPushButton *button);
    void toggleSign();
    void step(bool up);
    void confirm();
    void chooseUnit(KeypadKey *button);
    void markSource(bool checked);
    void endUse();
    // The source or the profile is going away: end the use without touching
    // either again and without the callback, whose owner is gone.
    void abandonUse(bool sourceGone);
    void watch(QObject *object, bool isSource);
    void unwatch();
    bool handleDragEvent(QEvent *event);
    // Whether a press at `at` in `receiver` is on the keypad's window, one of
    // its widgets or a pop-up of one.
    bool isPartOfKeypad(const QObject *receiver, const QPoint &at) const;
    void closeOnOutsidePress(QObject *receiver, QEvent *event);

    QPointer<QWidget> m_source;
    CloseCallback m_onClose;
    QPointer<BaseProfile> m_profile;
    INumProfileAdapter *m_adapter = nullptr;
    QMetaObject::Connection m_sourceWatch;
    QMetaObject::Connection m_profileWatch;

    NameLabel *m_nameLabel = nullptr;
    NumKeyboardEdit *m_edit = nullptr;
    KeypadKey *m_unitButtons[4] = {};
    KeypadKey *m_okButton = nullptr;
    QHash<QPushButton *, QPair<int, QString>> m_keys;

    int m_useSerial = 0;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_pressWindowPos;
};

} // namespace Profile
