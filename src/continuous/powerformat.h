#pragma once

// Text forms of powers and times shared by the read-out and the minibar.

#include <QString>

namespace Continuous {
namespace Internal {

// A power in dBm as watts with an SI prefix: the number and its unit.
struct WattText
{
    QString number;
    QString unit;
};

// P = 10^((dBm - 30) / 10) W in the largest of mW, µW, nW, pW, fW, aW whose
// value is at least 1 (aW below that); there is no plain watt unit. The
// number has two decimals, right-aligned in a field of 10 characters.
WattText formatDbmAsWatt(double dbm);

// The same without leading blanks, a blank and the unit ("100.00 mW").
QString formatDbmAsWattWithUnit(double dbm);

// What a read-out shows in place of a number it cannot show.
QString noReadingText();

// The most characters a read-out's number has: a watt reading of up to
// 120 dBm. The 9.91E37 with which SCPI meters report "not a number" has 41.
constexpr int longestReadoutNumber = 16;

// number, the text of value (blanks that pad it to a field aside), or
// noReadingText() when value is no finite number or its text is no finite
// number of at most longestReadoutNumber characters (a watt value beyond
// the range of a double reads "inf").
QString readoutNumber(double value, const QString &number);

// A number with six decimals, trailing zeros and point removed ("1.5", "2").
QString formatTrimmedNumber(double value);

// An averaging window: "500 ms", "1.5 s", "2 min"; windows below 5 ms count
// as 5 ms.
QString formatWindowText(int windowMs);

} // namespace Internal
} // namespace Continuous
