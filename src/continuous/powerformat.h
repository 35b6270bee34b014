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

// A number with six decimals, trailing zeros and point removed ("1.5", "2").
QString formatTrimmedNumber(double value);

// An averaging window: "500 ms", "1.5 s", "2 min"; windows below 5 ms count
// as 5 ms.
QString formatWindowText(int windowMs);

} // namespace Internal
} // namespace Continuous
