#pragma once

// The on-screen QWERTY keyboard for touch screens: attached to one text
// field, it sends that field key presses, follows its Caps Lock key, sits at
// the bottom centre of the main window and hides when the user presses
// anywhere outside it and outside the field. One keyboard serves the whole
// program.

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace Controls {

// Whether text fields that could use a keyboard attach this one, or ask the
// platform for its input panel. Neither is used: the program runs with a
// hardware keyboard.
constexpr bool useCustomKeyboard = false;
constexpr bool useSystemKeyboard = false;

class Keyboard : public QWidget
{
    Q_OBJECT

public:
    static Keyboard *instance();

    // Shows the keyboard for `input`, which gets the focus; its window
    // becomes the keyboard's transient parent, and the keyboard hides when
    // that window is destroyed.
    void attachTo(QWidget *input);
    // Hides the keyboard and lets go of the field and its window.
    void detach();

    QWidget *target() const { return m_target; }
    QWidget *host() const { return m_host; }
    QList<QPushButton *> letterKeys() const { return m_letterKeys; }
    QPushButton *key(const QString &objectName) const;

public slots:
    // Letter keys show upper case while Caps Lock is on, else lower case.
    void updateText();
    // One press and one release to the field, or to the focus widget when
    // the field is gone; Shift while Caps Lock is on.
    void sendKeyEvent(const QString &text, int key = -1);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Keyboard();

    void buildForm();
    void retranslate();
    void connectKeys();
    void detachHost();
    void hideForOutsidePress(const QPoint &globalPos);

    QList<QPushButton *> m_letterKeys;
    QPointer<QWidget> m_target;
    QPointer<QWidget> m_host;
    QMetaObject::Connection m_hostConnection;
    QPushButton *m_backKey = nullptr;
    QPushButton *m_capsKey = nullptr;
    QPushButton *m_spaceKey = nullptr;
};

} // namespace Controls
