// The minibar's settings panel against the settings hub: every edit writes
// its value to the hub, and every change of the hub, from wherever it came,
// shows in the panel.

#include "minibar.h"

#include "powerformat.h"
#include "settingsmanager.h"
#include "tabletcombobox.h"
#include "tabletnumedit.h"
#include "tabletswitchbutton.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QtMath>

using Profile::TabletComboBox;
using Profile::TabletNumEdit;
using Profile::TabletSwitchButton;

namespace {

// Both limits, in ms, bound the window in windowToMs and setWindowMsState. The ranges in
// applySettings repeat them by hand in four units (5 ms is 5000 us there), so a change here must
// be made there too.
constexpr int minWindowMs = 5;
constexpr int maxWindowMs = 5000;

// A reference taken from a reading that was no number reads as the read-out
// shows such a reading.
QString dbmText(double dbm)
{
    return Continuous::Internal::readoutNumber(dbm, QString::number(dbm, 'f', 2))
        + QStringLiteral(" dBm");
}

} // namespace

// Only makes the connections; applySettings fills the panel with the values the hub already holds.
// A second call would connect everything again, and the handlers would then run twice.
void Minibar::bindSettings()
{
    SettingsManager *hub = SettingsManager::instance();
    connect(m_frequencyEdit, &TabletNumEdit::valueChanged, hub, &SettingsManager::setFrequency);
    connect(m_frequencyEdit, &TabletNumEdit::unitChanged, hub, &SettingsManager::setFrequencyUnit);
    connect(m_offsetEdit, &TabletNumEdit::valueChanged, hub, [this, hub](double value) {
        hub->setOffset(value);
        // The meter's range may reach past the hub's; a hub that already
        // held its limit says nothing, so the edit shows what it holds.
        setOffsetState(hub->offset());
    });
    connect(m_windowEdit, &TabletNumEdit::valueChanged, hub, [this, hub](double value) {
        // The edit's unit decides how the number reads: 0.25 with "s" becomes 250 ms, which
        // setWindowMsState then shows as 250 with "ms".
        hub->setWindowMs(windowToMs(value, m_windowEdit->unit()));
        // A window that rounds to the one the hub holds brings no change
        // back; the edit shows what is held, not what was typed.
        setWindowMsState(hub->windowMs());
    });
    // The cast drops the fraction: 12.9 is passed on as 12.
    connect(m_gateEdit, &TabletNumEdit::valueChanged, hub,
            [hub](double value) { hub->setGate(int(value)); });
    connect(m_unitCombo, &TabletComboBox::currentTextChanged, hub, &SettingsManager::setUnit);
    connect(m_relativeSwitch, &TabletSwitchButton::toggled, hub, &SettingsManager::setRelative);

    connect(hub, &SettingsManager::frequencyChanged, m_frequencyEdit, &TabletNumEdit::setValue);
    connect(hub, &SettingsManager::frequencyUnitChanged, m_frequencyEdit, &TabletNumEdit::setUnit);
    connect(hub, &SettingsManager::offsetChanged, m_offsetEdit, &TabletNumEdit::setValue);
    connect(hub, &SettingsManager::windowMsChanged, this, &Minibar::setWindowMsState);
    connect(hub, &SettingsManager::gateChanged, m_gateEdit,
            [this](int value) { m_gateEdit->setValue(value); });
    connect(hub, &SettingsManager::unitChanged, this, [this](const QString &unit) {
        m_unitCombo->setCurrentText(unit);
        m_unit = unit;
        updateDisplay();
    });
    connect(hub, &SettingsManager::relativeChanged, this, &Minibar::onRelativeChanged);
    connect(hub, &SettingsManager::relativeValueChanged, this, [this](double value) {
        // updateDisplay subtracts m_reference and compares it with the reference the label was
        // last flushed for, so the new value must be in place first. A last reading of -10 against
        // -13 reads "+3.00".
        m_reference = value;
        showReferenceText(value);
        updateDisplay();
    });
}

void Minibar::applySettings()
{
    SettingsManager *hub = SettingsManager::instance();
    m_frequencyEdit->setUnit(hub->frequencyUnit());
    m_frequencyEdit->setValue(hub->frequency());
    m_offsetEdit->setValue(hub->offset());
    setWindowMsState(hub->windowMs());
    m_gateEdit->setValue(hub->gate());
    m_windowEdit->setRange(QStringLiteral("us"), 5000, 5000000);
    m_windowEdit->setRange(QStringLiteral("ms"), 5, 5000);
    m_windowEdit->setRange(QStringLiteral("s"), 0.005, 5);
    m_windowEdit->setRange(QStringLiteral("min"), 5.0 / 60000.0, 5000.0 / 60000.0);
    m_unit = hub->unit();
    m_unitCombo->setCurrentText(m_unit);
    m_relative = hub->relative();
    m_reference = hub->relativeValue();
    m_relativeSwitch->setState(m_relative);
    m_referenceEdit->setVisible(m_relative);
    showReferenceText(m_reference);
    // Without a reading this sets the unit label alone ("dBm", "W", "dB").
    updateDisplay();
}

// Milliseconds in one of the unit: multiplying by it leads to ms, dividing leads back. "ms" and
// any unit text not listed give 1.
double Minibar::windowUnitFactor(const QString &unit)
{
    if (unit.compare(QLatin1String("us"), Qt::CaseInsensitive) == 0)
        return 0.001;
    if (unit.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0)
        return 1000.0;
    if (unit.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0)
        return 60000.0;
    return 1.0;
}

int Minibar::windowToMs(double value, const QString &unit)
{
    const double ms = value * windowUnitFactor(unit);
    // NaN has no place between the limits and no integer to round to, so it becomes the minimum.
    if (qIsNaN(ms))
        return minWindowMs;
    // Bounding before rounding keeps a huge value within int: 2 min is 120000 ms and gives 5000,
    // 1000 us is 1 ms and gives 5, 7.6 ms gives 8.
    return qRound(qBound(double(minWindowMs), ms, double(maxWindowMs)));
}

void Minibar::showReferenceText(double dbm)
{
    m_referenceEdit->setValueText(dbmText(dbm));
}

void Minibar::onRelativeChanged(bool enabled)
{
    m_relativeSwitch->setState(enabled);
    // Set before the reference goes to the hub, because the relativeValueChanged handler, which
    // stores m_reference, already updates the display and must do so in dB.
    m_relative = enabled;
    m_referenceEdit->setVisible(enabled);
    if (enabled) {
        SettingsManager::instance()->setRelativeValue(m_lastPower);
        showReferenceText(m_lastPower);
    }
    refit();
    updateDisplay();
}

// Shows the values without writing them to the hub: the blocker holds back the edit's signals
// until the method returns.
void Minibar::setFrequencyState(double value, const QString &unit)
{
    const QSignalBlocker blocker(m_frequencyEdit);
    m_frequencyEdit->setUnit(unit);
    m_frequencyEdit->setValue(value);
}

void Minibar::setOffsetRange(double minDb, double maxDb)
{
    // An inverted range leaves the previous one in force; equal limits are accepted.
    if (minDb <= maxDb)
        m_offsetEdit->setRange(QStringLiteral("dB"), minDb, maxDb);
}

void Minibar::setOffsetState(double value)
{
    const QSignalBlocker blocker(m_offsetEdit);
    m_offsetEdit->setValue(value);
}

void Minibar::setAvgCountState(int value)
{
    setWindowMsState(value);
}

// 1500 is shown as 1.5 with "s", 999 as 999 with "ms"; a value outside the limits shows as the
// nearer limit.
void Minibar::setWindowMsState(int value)
{
    const QSignalBlocker blocker(m_windowEdit);
    const int ms = qBound(minWindowMs, value, maxWindowMs);
    const QString unit = ms < 1000 ? QStringLiteral("ms")
        : ms < 60000               ? QStringLiteral("s")
                                   : QStringLiteral("min");
    m_windowEdit->setUnit(unit);
    m_windowEdit->setValue(ms / windowUnitFactor(unit));
}

void Minibar::setGateState(int value)
{
    const QSignalBlocker blocker(m_gateEdit);
    m_gateEdit->setValue(value);
}

void Minibar::setUnitState(const QString &unit)
{
    // The blocked combo box tells the hub nothing, so no unitChanged comes back to set m_unit; it
    // is set here.
    m_unit = unit;
    {
        const QSignalBlocker blocker(m_unitCombo);
        m_unitCombo->setCurrentText(unit);
    }
    updateDisplay();
}

void Minibar::setRelativeState(bool enabled, double referenceValue)
{
    {
        // An unblocked toggle would reach the hub's setRelative, and a relativeChanged from there
        // would run onRelativeChanged, which replaces the given reference with the last reading.
        const QSignalBlocker blocker(m_relativeSwitch);
        m_relative = enabled;
        m_reference = referenceValue;
        m_relativeSwitch->setState(enabled);
    }
    m_referenceEdit->setVisible(enabled);
    showReferenceText(referenceValue);
    refit();
    updateDisplay();
}
