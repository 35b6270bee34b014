/*
 * Works on plain numbers and strings through two unit tables, one for frequencies and one for
 * times, each ordered from smallest to largest. Lookups canonicalise the spelling and search the
 * tables; conversion, step size and the moves between units build on that lookup and on the
 * neighbour order. Text is parsed and formatted in the C number format, and the 1-2-5 steps split
 * a value into a decade and a mantissa. No state is kept between calls.
 */
#include "numeditrules.h"

#include <cmath>

namespace Profile {
namespace NumRules {

namespace {

struct UnitEntry
{
    const char *name;
    // Whole multiples of the family's smallest unit, so ratios of
    // neighbours are exact; `base` turns them into the published factor.
    double exact;
    // Divides `exact` to give the factor: min is 6e10 / 1e6 = 60000 ms. It also tells the families
    // apart, so it must be the same throughout one table and differ between the tables.
    double base;
    double stepSize; // 0: the edit's own step
};

// The order is relied on: normalise and nearestSmallerOffered take the neighbouring entries as the
// next smaller and larger units.
const UnitEntry frequencyUnits[] = {
    {"Hz", 1.0, 1.0, 0.0},
    {"kHz", 1e3, 1.0, 0.0},
    {"MHz", 1e6, 1.0, 0.0},
    {"GHz", 1e9, 1.0, 0.0},
};

const UnitEntry timeUnits[] = {
    {"ns", 1.0, 1e6, 10.0}, {"us", 1e3, 1e6, 10.0},  {"ms", 1e6, 1e6, 10.0},
    {"s", 1e9, 1e6, 1.0},   {"min", 6e10, 1e6, 1.0}, {"h", 3.6e12, 1e6, 1.0},
};

template<size_t N> const UnitEntry *findIn(const UnitEntry (&table)[N], const QString &unit)
{
    for (const UnitEntry &entry : table) {
        if (unit == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

const UnitEntry *findUnit(const QString &unit)
{
    const QString name = canonicalUnit(unit);
    if (const UnitEntry *entry = findIn(frequencyUnits, name))
        return entry;
    return findIn(timeUnits, name);
}

template<size_t N> QStringList names(const UnitEntry (&table)[N])
{
    QStringList list;
    for (const UnitEntry &entry : table)
        list << QLatin1String(entry.name);
    return list;
}

} // namespace

QString canonicalUnit(const QString &unit)
{
    if (unit.compare(QStringLiteral("µs"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("us");
    return unit;
}

QStringList unitFamily(const QString &unit)
{
    const QString name = canonicalUnit(unit);
    if (findIn(frequencyUnits, name))
        return names(frequencyUnits);
    if (findIn(timeUnits, name))
        return names(timeUnits);
    return {};
}

bool isTimeUnit(const QString &unit)
{
    return findIn(timeUnits, canonicalUnit(unit)) != nullptr;
}

double unitFactor(const QString &unit)
{
    const UnitEntry *entry = findUnit(unit);
    return entry ? entry->exact / entry->base : 0.0;
}

double unitRatio(const QString &from, const QString &to)
{
    const UnitEntry *a = findUnit(from);
    const UnitEntry *b = findUnit(to);
    if (!a || !b || a->base != b->base)
        return 0.0;
    return a->exact / b->exact;
}

double convertUnit(double value, const QString &from, const QString &to)
{
    const UnitEntry *a = findUnit(from);
    const UnitEntry *b = findUnit(to);
    // Within a family the whole-number factors are used, so 10 ms to us is 10 * 1e6 / 1e3 = 10000
    // exactly.
    if (!a || !b || a->base != b->base)
        return value * unitFactor(from) / unitFactor(to);
    return value * a->exact / b->exact;
}

double unitStepSize(const QString &unit, double step)
{
    const UnitEntry *entry = findUnit(unit);
    if (entry && entry->stepSize > 0.0)
        return entry->stepSize;
    return step;
}

double roundHalfAwayFromZero(double value)
{
    return std::round(value);
}

double roundToDecimals(double value, int decimals)
{
    if (decimals < 0)
        return value;
    const double f = decimals == 2 ? 100.0 : std::pow(10.0, decimals);
    return std::round(value * f) / f;
}

QString formatValue(double value, int decimals)
{
    QString text;
    // 10 starts as "10.000000" and is chopped to "10." and then "10"; without the test for a point
    // the loop would go on to eat the zero of 10.
    if (decimals < 0) {
        text = QString::number(value, 'f', 6);
        while (text.contains(QLatin1Char('.'))
               && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.')))) {
            text.chop(1);
        }
    } else {
        text = QString::number(roundToDecimals(value, decimals), 'f', decimals);
    }
    // A tiny negative value must not read "-0".
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}

bool parseNumber(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

void splitUnitSuffix(const QString &text, const QStringList &units, QString *number, QString *unit)
{
    const QString trimmed = text.trimmed();
    for (const QString &candidate : units) {
        if (!candidate.isEmpty() && trimmed.endsWith(candidate, Qt::CaseInsensitive)) {
            if (number)
                *number = trimmed.left(trimmed.size() - candidate.size()).trimmed();
            if (unit)
                *unit = candidate;
            return;
        }
    }
    if (number)
        *number = trimmed;
    if (unit)
        unit->clear();
}

void normalise(double *value, QString *unit, const QStringList &offered)
{
    // Each move lands on a value that cannot move back, so this ends; the cap
    // only guards against an odd unit table.
    for (int guard = 0; guard < 16; ++guard) {
        const QStringList family = unitFamily(*unit);
        const int index = family.indexOf(canonicalUnit(*unit));
        if (index < 0)
            return;
        if (index + 1 < family.size() && offered.contains(family.at(index + 1))) {
            const QString larger = family.at(index + 1);
            const double r = unitRatio(larger, *unit);
            // Reaching the ratio is enough: 60 s becomes exactly 1 min. Only the direct neighbour
            // is tried, so a gap in the offered units stops the climb.
            if (r > 0.0 && r <= *value) {
                *value /= r;
                *unit = larger;
                continue;
            }
        }
        // Zero and negative values stay in their unit, since no multiplying would bring them up to
        // 1. A value such as 0.5 min goes on and becomes 30 s.
        if (*value >= 1.0 || *value <= 0.0)
            return;
        if (index > 0 && offered.contains(family.at(index - 1))) {
            const QString smaller = family.at(index - 1);
            const double r = unitRatio(*unit, smaller);
            if (r > 0.0) {
                *value *= r;
                *unit = smaller;
                continue;
            }
        }
        return;
    }
}

QString nearestSmallerOffered(const QString &unit, const QStringList &offered)
{
    const QStringList family = unitFamily(unit);
    // Unlike normalise this skips units that are not offered: with only s and us offered, s gives
    // us. An unknown unit has index -1, so the loop starts at -2 and does not run.
    for (int i = family.indexOf(canonicalUnit(unit)) - 1; i >= 0; --i) {
        if (offered.contains(family.at(i)))
            return family.at(i);
    }
    return {};
}

namespace {

// The decade of x and x's mantissa in it; log10 may land just beside a
// power of ten, so the mantissa is brought back into [1, 10).
void decade(double x, double *b, double *m)
{
    *b = std::pow(10.0, std::floor(std::log10(x)));
    *m = x / *b;
    // If log10(1000) lands just under 3, b starts as 100 and m as 10; this turns them into 1000
    // and 1.
    if (*m >= 10.0 - 1e-12) {
        *b *= 10.0;
        *m = x / *b;
    } else if (*m < 1.0 - 1e-12) {
        *b /= 10.0;
        *m = x / *b;
    }
}

} // namespace

double step125Up(double value)
{
    if (value <= 0.0)
        return 1.0;
    double b;
    double m;
    decade(value, &b, &m);
    if (m < 0.999999999)
        return b;
    // Margins just below each mark keep an exact 2 from being returned as its own successor: 2
    // goes to 5, 3 to 5, and 7 to 10.
    if (m < 1.999999999)
        return 2.0 * b;
    if (m < 4.999999999)
        return 5.0 * b;
    return 10.0 * b;
}

double step125Down(double value)
{
    if (value <= 0.0)
        return 0.0;
    double b;
    double m;
    decade(value, &b, &m);
    if (m > 5.000000001)
        return 5.0 * b;
    if (m > 2.000000001)
        return 2.0 * b;
    if (m > 1.000000001)
        return b;
    // A mantissa of 1 steps into the decade below: 10 gives 5, and 1 gives 0.5.
    return 0.5 * b;
}

} // namespace NumRules
} // namespace Profile
