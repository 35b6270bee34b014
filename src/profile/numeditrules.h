#pragma once

// Value rules of the tablet number edit, kept free of widgets so they can be
// checked directly: unit families and factors, rounding, formatting, unit
// suffixes, moving a value into a better unit and the 1-2-5 sequence.

#include <QString>
#include <QStringList>

namespace Profile {
namespace NumRules {

// "µs" in any case becomes "us"; every other text is returned as it is.
QString canonicalUnit(const QString &unit);

// The units of the family a unit belongs to, smallest first: "Hz" to "GHz"
// or "ns" to "h". Empty for a unit outside both families.
QStringList unitFamily(const QString &unit);

bool isTimeUnit(const QString &unit);

// Factor of a unit to its family's base (Hz, or ms for times); 0 for a unit
// outside both families.
double unitFactor(const QString &unit);

// factor(from) / factor(to), computed from exact whole-number factors so that
// neighbouring units relate by exactly 1000 (or 60); 0 when either is unknown.
double unitRatio(const QString &from, const QString &to);

// value x factor(from) / factor(to) without the rounding error of the
// fractional time factors.
double convertUnit(double value, const QString &from, const QString &to);

// The step of one press of up or down: fixed per time unit, else `step`.
double unitStepSize(const QString &unit, double step);

// Rounds halves away from zero (-2.5 gives -3), unlike qRound.
double roundHalfAwayFromZero(double value);

// Rounds to `decimals` places; below 0 the value is returned unchanged.
double roundToDecimals(double value, int decimals);

// Below 0 decimals: six decimals with trailing zeros and a trailing point
// removed ("1.5", "2", "10"); otherwise fixed notation with that many.
QString formatValue(double value, int decimals);

// Converts a finite number; "inf", "nan" and text that is not a number fail.
bool parseNumber(const QString &text, double *value);

// Splits `text` into a number and the first offered unit it ends with
// (ignoring case). Without a matching unit, `unit` is empty and `number` is
// the whole text trimmed.
void splitUnitSuffix(const QString &text, const QStringList &units, QString *number, QString *unit);

// Moves (value, unit) into the next larger offered unit while the value
// reaches it, or into the next smaller one while 0 < value < 1.
void normalise(double *value, QString *unit, const QStringList &offered);

// The nearest offered unit below `unit` in its family; empty when none.
QString nearestSmallerOffered(const QString &unit, const QStringList &offered);

// The 1-2-5 sequence: up from 0 or less gives 1, down from 0 or less gives 0.
double step125Up(double value);
double step125Down(double value);

} // namespace NumRules
} // namespace Profile
