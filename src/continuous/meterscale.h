#pragma once

// The dB meter's two scales: their range, where a value lies on the scale
// bar, and the ticks drawn on it.

#include <QRect>
#include <QVector>

namespace Continuous {
namespace Internal {

struct MeterRange
{
    double low;
    double high;
};

// -70 to +30 dBm, or -10 to +10 dB in relative mode.
MeterRange meterRange(bool relative);

// True when the value lies on the scale, its ends included.
bool meterRangeContains(bool relative, double value);

// The x position of a value on the scale rectangle, truncated to a pixel.
int meterValueToX(const QRect &scale, double value, bool relative);

struct MeterTicks
{
    QVector<double> major; // labelled
    QVector<double> medium;
    QVector<double> minor;
};

// Absolute: majors every 10 dBm, mediums between them, minors on every other
// whole dBm. Relative: majors every 2 dB, mediums on odd dB, minors on the
// half dB.
MeterTicks meterTicks(bool relative);

} // namespace Internal
} // namespace Continuous
