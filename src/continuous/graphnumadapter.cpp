/*
 * Holds one number within fixed limits and converts it to and from keypad text. Steps and typed
 * text both end in setValue, which stores the number, copies it to the target, signals the profile
 * and then runs the callback. The unit list decides the rest: without one the number is whole and
 * has a fixed unit, with one it is kept in ms and shown in the unit chosen for its size.
 */
#include "graphnumadapter.h"

#include "graphnumprofile.h"
#include "graphvaluetext.h"

#include <QtGlobal>

#include <algorithm>

namespace Continuous {
namespace Internal {

// Takes the target's value as it stands, without limiting it or running the callback. The target
// is a bare pointer that must outlive the adapter; null is allowed and starts at 0.
GraphNumAdapter::GraphNumAdapter(double *target, double min, double max, double step,
                                 const QString &unitText, const QStringList &units,
                                 std::function<void()> onChange)
    : m_value(target ? *target : 0.0)
    , m_min(min)
    , m_max(max)
    , m_step(step)
    , m_unitText(unitText)
    , m_units(units)
    , m_onChange(std::move(onChange))
    , m_target(target)
{
}

GraphNumAdapter::~GraphNumAdapter() = default;

void GraphNumAdapter::setValue(double x)
{
    // Limited before rounding, so a huge typed number cannot overflow the
    // rounding; the dB limits are whole numbers, so the result is the same.
    m_value = std::clamp(x, m_min, m_max);
    if (!hasUnits())
        m_value = qRound(m_value);
    if (m_target)
        *m_target = m_value;
    if (m_profile)
        emit m_profile->profileChanged(Profile::BaseProfile::ValueChanged);
    if (m_onChange)
        m_onChange();
}

QString GraphNumAdapter::shownUnit() const
{
    return durationUnit(m_value);
}

double GraphNumAdapter::stepSize(int direction) const
{
    if (!hasUnits())
        return m_step;
    const QString unit = shownUnit();
    double factor = timeUnitFactor(unit);
    // Stepping down from one whole unit continues in the unit below it.
    if (direction < 0 && m_value <= factor) {
        const QString previous = previousTimeUnit(unit);
        if (!previous.isEmpty())
            factor = timeUnitFactor(previous);
    }
    // The ms unit steps by 10 instead of 1: where 1000 ms is shown as 1 s, a step up gives 2000 ms
    // and a step down 990 ms.
    return factor <= 1.0 ? 10.0 : factor;
}

void GraphNumAdapter::stepUp()
{
    setValue(m_value + stepSize(+1));
}

void GraphNumAdapter::stepDown()
{
    setValue(m_value - stepSize(-1));
}

QString GraphNumAdapter::displayText()
{
    if (!hasUnits())
        return formatNumberWithUnit(m_value, m_unitText);
    const QString unit = shownUnit();
    return formatNumberWithUnit(m_value / timeUnitFactor(unit), unit);
}

void GraphNumAdapter::editText(QString &text, QString &unit)
{
    if (!hasUnits()) {
        text = formatNumberWithUnit(m_value, QString());
        unit = m_unitText;
        return;
    }
    unit = shownUnit();
    text = formatNumberWithUnit(m_value / timeUnitFactor(unit), QString());
}

QStringList GraphNumAdapter::units()
{
    return m_units;
}

bool GraphNumAdapter::parseText(const QString &input, double *value) const
{
    QString text = input.trimmed();
    // A number typed without a unit takes the one now shown, so 5 means 5 s while the card shows
    // seconds.
    QString unit = hasUnits() ? shownUnit() : m_unitText;
    if (hasUnits()) {
        // "ms" is tried before "s", which it ends with.
        for (const QString &candidate : timeUnits()) {
            if (text.endsWith(candidate, Qt::CaseInsensitive)) {
                unit = candidate;
                text = text.left(text.size() - candidate.size()).trimmed();
                break;
            }
        }
    } else if (!m_unitText.isEmpty() && text.endsWith(m_unitText, Qt::CaseInsensitive)) {
        text = text.left(text.size() - m_unitText.size()).trimmed();
    }
    bool ok = false;
    double number = text.toDouble(&ok);
    // "inf" and "nan" read as numbers but are no scale or time.
    if (!ok || !qIsFinite(number))
        return false;
    if (hasUnits())
        number *= timeUnitFactor(unit);
    *value = number;
    return true;
}

void GraphNumAdapter::setEditText(const QString &text)
{
    double parsed = 0.0;
    // Text that does not parse changes nothing and runs no callback.
    if (parseText(text, &parsed))
        setValue(parsed);
}

void GraphNumAdapter::fixup(QString &text)
{
    text = text.trimmed();
    double parsed = 0.0;
    if (!parseText(text, &parsed)) {
        text = displayText();
        return;
    }
    // Shows what would be stored without storing it: 250 on a dB card limited to 100 turns into
    // 100.
    const double v = std::clamp(parsed, m_min, m_max);
    if (!hasUnits()) {
        text = formatNumberWithUnit(qRound(v), m_unitText);
        return;
    }
    const QString unit = durationUnit(v);
    text = formatNumberWithUnit(v / timeUnitFactor(unit), unit);
}

} // namespace Internal
} // namespace Continuous
