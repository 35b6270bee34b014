/*
 * Holds the numbers of the absolute and the relative scale and maps a value linearly from its
 * range to pixels.
 */
#include "meterscale.h"

namespace Continuous {
namespace Internal {

MeterRange meterRange(bool relative)
{
    return relative ? MeterRange {-10.0, 10.0} : MeterRange {-70.0, 30.0};
}

bool meterRangeContains(bool relative, double value)
{
    const MeterRange range = meterRange(relative);
    return range.low <= value && value <= range.high;
}

int meterValueToX(const QRect &scale, double value, bool relative)
{
    const MeterRange range = meterRange(relative);
    // Values off the scale are not clamped and land outside the rectangle; -20 on the absolute
    // scale is 50 / 100 of the width.
    return static_cast<int>(scale.left()
                            + scale.width() * (value - range.low) / (range.high - range.low));
}

MeterTicks meterTicks(bool relative)
{
    MeterTicks ticks;
    if (relative) {
        for (int v = -10; v <= 10; v += 2)
            ticks.major.append(v);
        for (int v = -9; v <= 9; v += 2)
            ticks.medium.append(v);
        // Counts odd halves in integers, from -19 / 2.0 = -9.5 up to 9.5, so no rounding error
        // builds up.
        for (int v = -19; v <= 19; v += 2)
            ticks.minor.append(v / 2.0);
    } else {
        for (int v = -70; v <= 30; v += 10)
            ticks.major.append(v);
        for (int v = -65; v <= 25; v += 10)
            ticks.medium.append(v);
        for (int v = -69; v <= 29; ++v) {
            // Multiples of 5 already carry a major or medium tick.
            if (v % 5 != 0)
                ticks.minor.append(v);
        }
    }
    return ticks;
}

} // namespace Internal
} // namespace Continuous
