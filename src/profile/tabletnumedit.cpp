/*
 * Shows a number with its unit on a button and lets the application's one keypad edit it. A click
 * goes to openKeyboard(), which hands the keypad the profile, the adapter and a close callback;
 * the callback runs applyPending(), which takes the adapter's pending entry into the stored value
 * and unit and emits the signals. The setters for value, unit and decimals write the same state,
 * and refresh() rebuilds the value label from it.
 */
#include "tabletnumedit.h"

#include "namelabel.h"
#include "numeditadapter.h"
#include "numeditprofile.h"
#include "numeditrules.h"
#include "numkeyboard.h"
#include "tabletbuttonform.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

namespace Profile {

TabletNumEdit::TabletNumEdit(QWidget *parent)
    : QPushButton(parent)
    , m_profile(new NumEditProfile(this))
    , m_adapter(std::make_unique<NumEditAdapter>(this))
{
    const TabletButtonLabels labels = buildTabletButtonForm(
        this, QStringLiteral("TabletNumEdit"), QCoreApplication::translate("TabletNumEdit", "Name"),
        QCoreApplication::translate("TabletNumEdit", "0"));
    m_nameLabel = labels.name;
    m_valueLabel = labels.value;
    // Through our own clicked(): owners that cut its connections disable the
    // keypad.
    connect(this, &QPushButton::clicked, this, &TabletNumEdit::openKeyboard);
}

// ~QObject deletes children only after the members are destroyed, so without the explicit delete
// the profile would outlive m_adapter.
TabletNumEdit::~TabletNumEdit()
{
    // The keypad ends a use whose profile goes away; it must do so while the
    // adapter still exists.
    delete m_profile;
    m_profile = nullptr;
}

void TabletNumEdit::setName(const QString &name)
{
    m_nameLabel->setName(name);
    m_profile->setName(name);
    m_profile->setObjectName(name);
}

QString TabletNumEdit::name() const
{
    return m_profile->name();
}

void TabletNumEdit::setUnits(const QStringList &units)
{
    m_units = units;
}

// The number is not converted, nor is the unit checked against the list of units.
void TabletNumEdit::setUnit(const QString &unit)
{
    m_unit = unit;
    refresh();
}

void TabletNumEdit::setValue(double value)
{
    m_value = NumRules::roundToDecimals(value, m_decimals);
    refresh();
}

void TabletNumEdit::setValueText(const QString &text)
{
    m_valueLabel->setText(text);
}

// Rounds the stored value itself, so raising the number of decimals later does not bring lost
// digits back.
void TabletNumEdit::setDecimals(int decimals)
{
    m_decimals = decimals;
    m_value = NumRules::roundToDecimals(m_value, m_decimals);
    refresh();
}

void TabletNumEdit::setRange(const QString &unit, double minimum, double maximum)
{
    m_adapter->setRange(unit, minimum, maximum);
}

void TabletNumEdit::setStep(double step)
{
    m_adapter->setStep(step);
}

void TabletNumEdit::setStepMode(int mode)
{
    m_adapter->setStepMode(mode);
}

void TabletNumEdit::setIntegerOnly(bool integerOnly)
{
    m_adapter->setIntegerOnly(integerOnly);
}

BaseProfile *TabletNumEdit::profile() const
{
    return m_profile;
}

INumProfileAdapter *TabletNumEdit::adapter() const
{
    return m_adapter.get();
}

void TabletNumEdit::refresh()
{
    const QString text = NumRules::formatValue(m_value, m_decimals);
    m_valueLabel->setText(m_unit.isEmpty() ? text : text + QLatin1Char(' ') + m_unit);
}

void TabletNumEdit::openKeyboard()
{
    m_adapter->clearPending();
    // The keypad can outlive the button and holds the callback, which therefore must not rely on a
    // bare this.
    QPointer<TabletNumEdit> self(this);
    NumKeyboard::instance()->showFor(m_profile, m_adapter.get(), this, false, [self] {
        if (self)
            self->applyPending();
    });
}

void TabletNumEdit::applyPending()
{
    if (m_adapter->hasPending()) {
        m_adapter->clearPending();
        const double value = m_adapter->pendingValue();
        const QString unit = m_adapter->pendingUnit();
        // An empty pending unit keeps the current one. Both flags are settled before any signal,
        // so slots cannot alter the decision.
        const bool unitChangedNow = !unit.isEmpty() && unit != m_unit;
        const bool valueChangedNow = value != m_value;
        QPointer<TabletNumEdit> self(this);
        if (unitChangedNow) {
            m_unit = unit;
            refresh();
            emit unitChanged(unit);
            if (!self)
                return;
        }
        if (valueChangedNow)
            setValue(value);
        // A new unit alone is reported here too: going from 5 ms to 5 s emits unitChanged("s") and
        // then valueChanged(5).
        if (unitChangedNow || valueChangedNow)
            emit valueChanged(value);
        if (!self)
            return;
    }
    // Also reached without a pending entry, as the click that opened the keypad had checked the
    // button.
    setChecked(false);
}

} // namespace Profile
