/*
 * Reduces one history level to chart points by time bins. binStatistics reads the raw samples or
 * the buckets in the window, brings both into one common point form and feeds them in store order
 * to an accumulator, which writes a bin to the traces when a point of another bin arrives.
 * Averages are summed as linear power and turned back into dB at the end, and not-a-number entries
 * mark the gaps.
 */
#include "statisticsbinning.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Continuous {
namespace Internal {

namespace {

double notANumber()
{
    return std::numeric_limits<double>::quiet_NaN();
}

// 10 log10 of a power ratio; not-a-number when the ratio is not positive.
double powerMeanDb(double linearSum, qint64 weight)
{
    const double ratio = weight > 0 ? linearSum / double(weight) : 0.0;
    return ratio > 0.0 ? 10.0 * std::log10(ratio) : notANumber();
}

struct Point
{
    qint64 time = 0;
    bool valid = false;
    double realtime = 0.0;
    double peak = 0.0;
    double average = 0.0;
    qint64 weight = 1;
};

// Collects the points of one bin at a time. Points must come in ascending time, since a bin once
// written is not reopened, and the caller must flush after the last point. It refers to the
// traces, which must outlive it.
class BinAccumulator
{
public:
    BinAccumulator(const StatisticsBinRequest &request, StatisticsTraces &traces)
        : m_binWidth(statisticsBinWidthMs(request.windowMs, request.maxRenderPoints))
        , m_from(request.from)
        , m_window(request.windowMs)
        , m_traces(traces)
    {
    }

    void add(const Point &point)
    {
        const qint64 index = (point.time - m_from) / m_binWidth;
        if (index != m_index) {
            flush();
            m_index = index;
        }
        // Invalid points count here too: the bin then exists and can break the traces, while its
        // values stay untouched.
        m_time = point.time;
        m_hasAny = true;
        if (!point.valid)
            return;
        m_realtime = point.realtime;
        if (!m_hasValid || point.peak > m_peak)
            m_peak = point.peak;
        // Power means need linear values: -10 and -20 dB with equal weights give (0.1 + 0.01) / 2
        // = 0.055, which is about -12.6 dB and not -15 dB.
        m_linearSum += std::pow(10.0, point.average / 10.0) * double(point.weight);
        m_weight += point.weight;
        m_hasValid = true;
    }

    void flush()
    {
        if (!m_hasAny)
            return;
        // Zero stands for no origin yet; the first bin flushed, valid or not, sets it.
        if (m_origin == 0)
            m_origin = m_time;
        // A bin 60 ms after the origin gets x = 61; the bounds keep x within 1 and the window
        // length.
        const double x = double(qBound<qint64>(1, m_time - m_origin + 1, m_window));
        if (m_hasValid) {
            m_traces.keys.append(x);
            m_traces.realtime.append(m_realtime);
            m_traces.peak.append(m_peak);
            m_traces.average.append(powerMeanDb(m_linearSum, m_weight));
            m_previousValid = true;
        } else if (m_previousValid) {
            // One break per run of invalid bins.
            m_traces.keys.append(x);
            m_traces.realtime.append(notANumber());
            m_traces.peak.append(notANumber());
            m_traces.average.append(notANumber());
            m_previousValid = false;
        }
        // The origin, the bin index and the break state stay, as they span bins.
        m_time = 0;
        m_realtime = 0.0;
        m_peak = 0.0;
        m_linearSum = 0.0;
        m_weight = 0;
        m_hasValid = false;
        m_hasAny = false;
    }

private:
    const qint64 m_binWidth;
    const qint64 m_from;
    const qint64 m_window;
    StatisticsTraces &m_traces;

    qint64 m_origin = 0;
    // Starts true so that leading invalid bins also leave a break.
    bool m_previousValid = true;
    qint64 m_index = -1;

    qint64 m_time = 0;
    double m_realtime = 0.0;
    double m_peak = 0.0;
    double m_linearSum = 0.0;
    qint64 m_weight = 0;
    bool m_hasValid = false;
    bool m_hasAny = false;
};

} // namespace

void StatisticsTraces::clear()
{
    keys.clear();
    realtime.clear();
    average.clear();
    peak.clear();
}

void StatisticsTraces::reserve(int points)
{
    keys.reserve(points);
    realtime.reserve(points);
    average.reserve(points);
    peak.reserve(points);
}

int statisticsBinWidthMs(int windowMs, int maxRenderPoints)
{
    const int points = statisticsRenderPoints(maxRenderPoints);
    const double bin = std::ceil(double(windowMs) / double(points));
    // At least 1, as the accumulator divides by it: 60000 ms over 10000 points gives 6, 1000 ms
    // over 10000 points gives 1.
    return std::max(1, int(bin));
}

void binStatistics(const StatisticsSampleStore &store, const StatisticsBinRequest &request,
                   StatisticsTraces &traces)
{
    traces.clear();
    // The bins, plus one break point per run of empty ones at most.
    traces.reserve(statisticsRenderPoints(request.maxRenderPoints) + 2);
    BinAccumulator bins(request, traces);

    if (request.level == 0) {
        const auto range = store.rawRange(request.from, request.to);
        const auto &raw = store.rawSamples();
        for (std::size_t i = range.first; i < range.second; ++i) {
            const StatisticsSample &sample = raw[i];
            Point point;
            point.time = sample.time;
            point.valid = sample.valid();
            const double offset = request.relative ? sample.reference : 0.0;
            point.realtime = sample.value - offset;
            point.peak = (sample.peak > sample.value ? sample.peak : sample.value) - offset;
            point.average = sample.average - offset;
            point.weight = std::max<qint64>(1, sample.weight);
            bins.add(point);
        }
    } else {
        const auto range = store.bucketRange(request.level, request.from, request.to);
        const auto &buckets = store.buckets(request.level);
        for (std::size_t i = range.first; i < range.second; ++i) {
            const StatisticsBucket &bucket = buckets[i];
            // A bucket is drawn at its end time, so that time decides whether it belongs to the
            // window.
            if (bucket.end < request.from || bucket.end > request.to)
                continue;
            Point point;
            point.time = bucket.end;
            point.valid = bucket.validCount > 0 && bucket.weightSum > 0;
            const double offset = request.relative ? bucket.reference : 0.0;
            point.realtime = bucket.lastValue - offset;
            point.peak = bucket.maxValue - offset;
            point.average = powerMeanDb(bucket.linearSum, bucket.weightSum) - offset;
            point.weight = std::max<qint64>(1, bucket.weightSum);
            bins.add(point);
        }
    }
    // No later point closes the last bin.
    bins.flush();
}

} // namespace Internal
} // namespace Continuous
