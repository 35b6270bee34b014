/*
 * Turns keypad text and step presses into a value and unit for one number edit. Typed text is
 * split, parsed, rounded, clamped and moved into a fitting unit, then held as a pending pair that
 * reads prefer over the edit's own. Steps start from that same current pair but write to the edit
 * at once and drop the pending state. The text setters leave the edit alone, so the pending pair
 * has to be collected through the accessors.
 */
#include "numeditadapter.h"

#include "baseprofile.h"
#include "numeditrules.h"
#include "tabletnumedit.h"

#include <algorithm>

namespace Profile {

using namespace NumRules;

NumEditAdapter::NumEditAdapter(TabletNumEdit *edit)
    : m_edit(edit)
{
}

NumEditAdapter::~NumEditAdapter() = default;

double NumEditAdapter::currentValue() const
{
    return m_pendingValid ? m_pendingValue : m_edit->value();
}

QString NumEditAdapter::currentUnit() const
{
    return m_pendingValid ? m_pendingUnit : m_edit->unit();
}

double NumEditAdapter::rounded(double value) const
{
    if (m_integerOnly)
        value = roundHalfAwayFromZero(value);
    return roundToDecimals(value, m_edit->decimals());
}

// A unit without a range passes unchanged. The minimum is applied last, so it wins if the limits
// cross.
void NumEditAdapter::clampToRange(double *value, const QString &unit) const
{
    const auto it = m_ranges.constFind(unit);
    if (it == m_ranges.constEnd())
        return;
    *value = std::min(*value, it->second);
    *value = std::max(*value, it->first);
}

// Compares text, not numbers: 0.12345678 without fixed decimals shows as 0.123457, and that string
// counts as untouched, while 1.50 against a shown 1.5 counts as an edit.
bool NumEditAdapter::showsCurrentValue(const QString &number, const QString &unit) const
{
    // The field's text is a rounded form of the value (six decimals at
    // most); taking it back untouched would change a value nobody edited.
    return number == formatValue(currentValue(), m_edit->decimals())
        && (unit.isEmpty() || unit == currentUnit());
}

void NumEditAdapter::setRange(const QString &unit, double minimum, double maximum)
{
    m_ranges.insert(unit, qMakePair(minimum, maximum));
}

void NumEditAdapter::editText(QString &text, QString &unit)
{
    text = displayText();
    unit = currentUnit();
}

QString NumEditAdapter::displayText()
{
    const QString unit = currentUnit();
    const QString text = formatValue(currentValue(), m_edit->decimals());
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

QStringList NumEditAdapter::units()
{
    return m_edit->units();
}

void NumEditAdapter::setEditText(const QString &text)
{
    QString number;
    QString suffix;
    splitUnitSuffix(text, m_edit->units(), &number, &suffix);
    if (showsCurrentValue(number, suffix))
        return;
    double value = 0.0;
    if (!parseNumber(number, &value))
        return;

    // Clamping uses the range of the unit as typed, because normalise may change the unit
    // afterwards.
    value = rounded(value);
    QString unit = suffix.isEmpty() ? currentUnit() : suffix;
    if (!m_ranges.isEmpty())
        clampToRange(&value, unit);
    normalise(&value, &unit, m_edit->units());

    m_pendingValue = value;
    m_pendingUnit = unit;
    m_pendingValid = true;
}

bool NumEditAdapter::setEditTextWithUnit(const QString &unit, const QString &text)
{
    const QStringList offered = m_edit->units();
    if (!offered.contains(unit))
        return false;

    QString number;
    QString suffix;
    splitUnitSuffix(text, offered, &number, &suffix);
    if (showsCurrentValue(number, suffix.isEmpty() ? unit : suffix))
        return true;
    double value = 0.0;
    // An empty field keeps the current number under the chosen unit: 5 ms with the s key becomes 5
    // s.
    if (number.isEmpty())
        value = currentValue();
    else if (!parseNumber(number, &value))
        return false;

    // A typed unit is converted to the key's: 1500 us under the ms key gives 1.5 ms. Units outside
    // the two families have no factors, so a suffix from them is refused.
    if (!suffix.isEmpty()) {
        const QStringList family = unitFamily(suffix);
        if (family.isEmpty() || !family.contains(canonicalUnit(unit)) || unitFactor(suffix) <= 0.0
            || unitFactor(unit) <= 0.0) {
            return false;
        }
        value = convertUnit(value, suffix, unit);
    }

    QString target = unit;
    // The first move picks the unit whose range applies; the second is needed because rounding can
    // reach the next unit, as 999.999 us at two decimals becomes 1000 us and then 1 ms.
    normalise(&value, &target, offered);
    clampToRange(&value, target);
    value = rounded(value);
    normalise(&value, &target, offered);

    m_pendingValue = value;
    m_pendingUnit = target;
    m_pendingValid = true;
    return true;
}

void NumEditAdapter::stepUp()
{
    double value = currentValue();
    QString unit = currentUnit();

    if (m_stepMode == Step125)
        value = step125Up(value);
    else
        value += unitStepSize(unit, m_step);

    const auto it = m_ranges.constFind(unit);
    if (it != m_ranges.constEnd())
        value = std::min(value, it->second);
    value = rounded(value);
    normalise(&value, &unit, m_edit->units());
    applyStep(value, unit);
}

void NumEditAdapter::stepDown()
{
    double value = currentValue();
    QString unit = currentUnit();

    if (m_stepMode == Step125) {
        value = step125Down(value);
    } else {
        const double size = unitStepSize(unit, m_step);
        if (isTimeUnit(unit) && size >= value) {
            // Stepping below one step of this unit borrows from the next
            // smaller unit the edit offers: 10 ms goes to 9990 us.
            const QString smaller = nearestSmallerOffered(unit, m_edit->units());
            if (!smaller.isEmpty()) {
                value = convertUnit(value, unit, smaller) - unitStepSize(smaller, m_step);
                unit = smaller;
            } else {
                value -= size;
            }
        } else {
            value -= size;
        }
    }

    // Looked up after a possible borrow, so 9990 us meets the range for us, not the one for ms.
    const auto it = m_ranges.constFind(unit);
    if (it != m_ranges.constEnd())
        value = std::max(value, it->first);
    value = rounded(value);
    normalise(&value, &unit, m_edit->units());
    applyStep(value, unit);
}

void NumEditAdapter::applyStep(double value, const QString &unit)
{
    // Unit and value are both in place before the signals below go out, so their listeners do not
    // find the new number with the old unit.
    const bool unitChanged = unit != m_edit->unit();
    if (unitChanged)
        m_edit->setUnit(unit);
    if (value != m_edit->value()) {
        m_edit->setValue(value);
        if (unitChanged)
            emit m_edit->unitChanged(unit);
        emit m_edit->valueChanged(value);
    } else if (unitChanged) {
        emit m_edit->unitChanged(unit);
        emit m_edit->valueChanged(value);
    }

    // With the flag off, reads go back to the edit; a later confirm of the unchanged text then
    // leaves no pending value.
    m_pendingValue = value;
    m_pendingUnit = unit;
    m_pendingValid = false;
    emit m_edit->profile()->profileChanged(BaseProfile::ValueChanged);
}

void NumEditAdapter::fixup(QString &text)
{
    text = text.trimmed();
    QString number;
    splitUnitSuffix(text, m_edit->units(), &number, nullptr);
    if (!parseNumber(number, nullptr))
        text = displayText();
}

} // namespace Profile
