#pragma once

// Turns the points of one history level within a time window into the three
// traces of the statistics chart: one point per time bin, with the last
// real-time value, the largest peak and the time-weighted power mean of the
// averages in the bin. Bins without a valid point break the traces.

#include "statisticssamplestore.h"

#include <QVector>

namespace Continuous {
namespace Internal {

// The traces as the plot takes them: x in ms from the first drawn bin
// (which sits at x = 1), values in dBm, or in dB in relative mode.
struct StatisticsTraces
{
    QVector<double> keys;
    QVector<double> realtime;
    QVector<double> average;
    QVector<double> peak;

    void clear();
    void reserve(int points);
    int size() const { return keys.size(); }
};

struct StatisticsBinRequest
{
    int level = 0;
    qint64 from = 0;
    qint64 to = 0;
    int windowMs = 60000;
    int maxRenderPoints = 10000;
    // Subtract each point's own reference level.
    bool relative = false;
};

// max(1, ceil(window / points)) with points taken as 100..100 000.
int statisticsBinWidthMs(int windowMs, int maxRenderPoints);

// Fills traces (cleared first) from the store.
void binStatistics(const StatisticsSampleStore &store, const StatisticsBinRequest &request,
                   StatisticsTraces &traces);

} // namespace Internal
} // namespace Continuous
