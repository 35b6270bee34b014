#pragma once

// A switch of two buttons side by side: checked is the left one.

#include <QWidget>

class QPushButton;

namespace Controls {

class OrigSwitchButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked)
    Q_PROPERTY(QString leftText READ leftText WRITE setLeftText)
    Q_PROPERTY(QString rightText READ rightText WRITE setRightText)

public:
    explicit OrigSwitchButton(QWidget *parent = nullptr);

    // The left button's state.
    bool isChecked() const;
    // Checks one button and unchecks the other; announces every write,
    // changed or not.
    void setChecked(bool checked);

    QString leftText() const;
    void setLeftText(const QString &text);
    QString rightText() const;
    void setRightText(const QString &text);

    QPushButton *leftButton() const { return m_left; }
    QPushButton *rightButton() const { return m_right; }

signals:
    void toggled(bool checked);

private:
    QPushButton *m_left = nullptr;
    QPushButton *m_right = nullptr;
    bool m_checked = false;
};

} // namespace Controls
