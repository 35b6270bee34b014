/*
 * Turns powers and time spans into display text. formatDbmAsWatt picks the unit and pads the
 * number to a fixed field; formatDbmAsWattWithUnit strips that padding again. readoutNumber
 * screens a finished number text, and formatWindowText gets its seconds and minutes from
 * formatTrimmedNumber.
 */
#include "powerformat.h"

#include <QtGlobal>
#include <QtNumeric>

#include <cmath>

namespace Continuous {
namespace Internal {

namespace {

struct Prefix
{
    double threshold;
    double factor;
    const char16_t *unit;
};

// Largest first; the last one takes everything below fW.
constexpr Prefix prefixes[] = {
    {1e-3, 1e3, u"mW"},   {1e-6, 1e6, u"µW"},   {1e-9, 1e9, u"nW"},
    {1e-12, 1e12, u"pW"}, {1e-15, 1e15, u"fW"}, {0.0, 1e18, u"aW"},
};

} // namespace

WattText formatDbmAsWatt(double dbm)
{
    const double watts = std::pow(10.0, (dbm - 30.0) / 10.0);
    const Prefix *chosen = &prefixes[std::size(prefixes) - 1];
    // -25 dBm is about 3.16e-6 W: it fails 1e-3, passes 1e-6 and reads 3.16 µW. A NaN fails every
    // comparison and keeps the aW entry chosen above.
    for (const Prefix &prefix : prefixes) {
        if (watts >= prefix.threshold) {
            chosen = &prefix;
            break;
        }
    }
    return {QStringLiteral("%1").arg(watts * chosen->factor, 10, 'f', 2),
            QString::fromUtf16(chosen->unit)};
}

QString formatDbmAsWattWithUnit(double dbm)
{
    const WattText text = formatDbmAsWatt(dbm);
    return text.number.trimmed() + QLatin1Char(' ') + text.unit;
}

QString noReadingText()
{
    return QStringLiteral("- - - -");
}

QString readoutNumber(double value, const QString &number)
{
    if (!qIsFinite(value))
        return noReadingText();
    int characters = 0;
    for (const QChar c : number) {
        if (c == QLatin1Char(' '))
            continue;
        // Letters reject the text, so the "inf" of a finite but huge dBm value is caught here, not
        // by the check on value.
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('+'))
            return noReadingText();
        ++characters;
    }
    return characters > 0 && characters <= longestReadoutNumber ? number : noReadingText();
}

QString formatTrimmedNumber(double value)
{
    QString text = QString::number(value, 'f', 6);
    // The six decimals guarantee a point, which stops the loop before whole digits: 100 goes from
    // "100.000000" to "100." and then "100".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString formatWindowText(int windowMs)
{
    const int w = qMax(5, windowMs);
    if (w < 1000)
        return QStringLiteral("%1 ms").arg(w);
    if (w < 60000)
        return formatTrimmedNumber(w / 1000.0) + QStringLiteral(" s");
    return formatTrimmedNumber(w / 60000.0) + QStringLiteral(" min");
}

} // namespace Internal
} // namespace Continuous
