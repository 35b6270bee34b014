#pragma once

// A touch button that flips between "On" and "Off". Connect to
// &TabletSwitchButton::toggled: it is emitted once per click and never by
// setState, unlike QAbstractButton::toggled, which follows every change of
// the checked state.

#include <QPushButton>

class QLabel;

namespace Profile {

class NameLabel;

class TabletSwitchButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TabletSwitchButton(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const;
    // No signal.
    void setState(bool state);
    bool state() const { return m_state; }

signals:
    void toggled(bool checked);

private:
    void onClicked();
    void showState();

    NameLabel *m_nameLabel = nullptr;
    QLabel *m_valueLabel = nullptr;
    bool m_state = false;
};

} // namespace Profile
