/*
 * Formats numbers and durations as short texts with a unit; a duration first gets its unit, is
 * divided by that unit's factor and then goes through the plain number format.
 */
#include "graphvaluetext.h"

namespace Continuous {
namespace Internal {

QString formatNumberWithUnit(double value, const QString &unit)
{
    QString text = QString::number(value, 'f', 2);
    // Only zeros after the point go, so 100 stays 100.
    while (text.contains(QLatin1Char('.'))
           && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

QString durationUnit(double ms)
{
    if (ms < 1000.0)
        return QStringLiteral("ms");
    if (ms < 60000.0)
        return QStringLiteral("s");
    if (ms < 3600000.0)
        return QStringLiteral("min");
    return QStringLiteral("h");
}

QString formatDuration(double ms)
{
    const QString unit = durationUnit(ms);
    // 90000 ms falls below an hour, so it becomes 90000 / 60000 and reads 1.5 min.
    return formatNumberWithUnit(ms / timeUnitFactor(unit), unit);
}

double timeUnitFactor(const QString &unit)
{
    if (unit == QLatin1String("h"))
        return 3600000.0;
    if (unit == QLatin1String("min"))
        return 60000.0;
    if (unit == QLatin1String("s"))
        return 1000.0;
    return 1.0;
}

QStringList timeUnits()
{
    return {QStringLiteral("ms"), QStringLiteral("s"), QStringLiteral("min"), QStringLiteral("h")};
}

QString previousTimeUnit(const QString &unit)
{
    static const QStringList order = timeUnits();
    const int index = order.indexOf(unit);
    // The index is 0 for ms and -1 for an unknown text; both have nothing before them and give an
    // empty string.
    return index > 0 ? order.at(index - 1) : QString();
}

} // namespace Internal
} // namespace Continuous
