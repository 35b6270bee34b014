/*
 * Keeps one on/off value in m_state and mirrors it on the button. A click and setState both change
 * m_state first and then run showState, which passes it to setChecked and the value label. The
 * "Off" given to the form builder matches the initial false.
 */
#include "tabletswitchbutton.h"

#include "namelabel.h"
#include "tabletbuttonform.h"

#include <QCoreApplication>
#include <QLabel>

namespace Profile {

TabletSwitchButton::TabletSwitchButton(QWidget *parent)
    : QPushButton(parent)
{
    const TabletButtonLabels labels = buildTabletButtonForm(
        this, QStringLiteral("TabletSwitchButton"),
        QCoreApplication::translate("TabletSwitchButton", "Name"), QStringLiteral("Off"));
    m_nameLabel = labels.name;
    m_valueLabel = labels.value;
    connect(this, &QPushButton::clicked, this, &TabletSwitchButton::onClicked);
}

void TabletSwitchButton::setName(const QString &name)
{
    m_nameLabel->setName(name);
}

QString TabletSwitchButton::name() const
{
    return m_nameLabel->name();
}

void TabletSwitchButton::setState(bool state)
{
    m_state = state;
    showState();
}

void TabletSwitchButton::showState()
{
    setChecked(m_state);
    m_valueLabel->setText(m_state ? QStringLiteral("On") : QStringLiteral("Off"));
}

// Flips m_state instead of reading the checked flag. The signal goes last, so a slot already finds
// the new state() and label.
void TabletSwitchButton::onClicked()
{
    m_state = !m_state;
    showState();
    emit toggled(m_state);
}

} // namespace Profile
