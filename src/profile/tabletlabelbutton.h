#pragma once

// A plain touch action button with a name label. Connect to clicked(); the
// button never stays checked.

#include <QPushButton>

class QLabel;

namespace Profile {

class NameLabel;

class TabletLabelButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TabletLabelButton(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const;

private:
    NameLabel *m_nameLabel = nullptr;
};

} // namespace Profile
