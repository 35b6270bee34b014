#pragma once

// Shared by the statistics tests: a start time on every slot boundary and
// samples made from their values.

#include "statisticssamplestore.h"

#include <limits>

// A time on every slot boundary of every level (a multiple of 60 s).
constexpr qint64 t0 = 1699999980000;
const double notANumber = std::numeric_limits<double>::quiet_NaN();

inline Continuous::Internal::StatisticsPendingSample entry(qint64 time, double value, double peak,
                                                           double average)
{
    Continuous::Internal::StatisticsPendingSample e;
    e.time = time;
    e.value = value;
    e.peak = peak;
    e.average = average;
    return e;
}

// The peak 1 dB above the value, the average 1 dB below.
inline Continuous::Internal::StatisticsPendingSample entry(qint64 time, double value = -20.0)
{
    return entry(time, value, value + 1.0, value - 1.0);
}
