#pragma once

// The text rules of the graph settings cards: numbers with up to two
// decimals and a unit, durations in the largest fitting unit, and the time
// units the range card steps through.

#include <QString>
#include <QStringList>

namespace Continuous {
namespace Internal {

// Two decimals with trailing zeros and a trailing point dropped, then " " and
// the unit when there is one: 2.5 dB, 10 dB, 3.14.
QString formatNumberWithUnit(double value, const QString &unit);

// ms below 1 s, s below 1 min, min below 1 h, else h.
QString formatDuration(double ms);

// The unit a duration is shown in, as formatDuration picks it.
QString durationUnit(double ms);

// Milliseconds per unit: "h", "min", "s"; anything else counts as ms.
double timeUnitFactor(const QString &unit);

// The time card's units, in stepping order: ms, s, min, h.
QStringList timeUnits();

// The unit before this one in timeUnits(); empty for "ms" and other texts.
QString previousTimeUnit(const QString &unit);

} // namespace Internal
} // namespace Continuous
