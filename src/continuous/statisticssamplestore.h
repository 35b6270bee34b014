#pragma once

// The statistics chart's history: the raw samples of the last 10 minutes and
// time buckets of 1 s, 10 s and 60 s kept for 1, 10 and 24 hours, with the
// choice of the level a time window is drawn from. Pure bookkeeping on given
// timestamps, so it runs the same on the wall clock and on a synthetic one.
//
// Times are milliseconds since the epoch; 0 means "none", so a clock must
// start above 0.

#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <utility>

namespace Continuous {
namespace Internal {

// Level 0 holds the raw samples, levels 1 to 3 the buckets.
constexpr int statisticsLevelCount = 4;

// How long a level keeps its points, in ms.
qint64 statisticsLevelRetentionMs(int level);

// The bucket width of a level in ms; 0 for the raw level.
int statisticsBucketWidthMs(int level);

// The bucket level whose buckets have this width; -1 for another width.
int statisticsLevelOfWidth(int widthMs);

// A sample as handed over by appendSample, before it is applied.
struct StatisticsPendingSample
{
    qint64 time = 0;
    double value = 0.0;
    double peak = 0.0;
    double average = 0.0;
};

// One applied sample of the raw list.
struct StatisticsSample
{
    qint64 time = 0;
    double value = 0.0;
    double peak = 0.0;
    double average = 0.0;
    // ms since the previously applied sample, at least 1.
    qint64 weight = 1;
    // The chart's reference level when the sample was applied.
    double reference = 0.0;

    // Value, peak and average are all finite. Derived rather than stored: a
    // full raw list at 1 kHz holds 600 000 samples, and the flag would cost
    // a padded 8 bytes each.
    bool valid() const;
};

// The aggregate of one time slot of one bucket level.
struct StatisticsBucket
{
    int width = 0;
    qint64 start = 0;
    qint64 end = 0;
    double lastValue = 0.0;
    // The largest of max(value, peak) over the valid samples.
    double maxValue = 0.0;
    // Sum of 10^(average / 10) x w over the valid samples, w being the
    // sample's weight capped at the width.
    double linearSum = 0.0;
    qint64 weightSum = 0;
    qint64 validCount = 0;
    double reference = 0.0;
};

// Inserts a bucket into a level list ordered by (start, width), then drops
// buckets from the front whose end is earlier than the new bucket's end
// minus the retention. Returns the number of buckets dropped.
int insertStatisticsBucket(std::deque<StatisticsBucket> &list, const StatisticsBucket &bucket,
                           qint64 retentionMs);

// The inclusive time window [from, to] a chart of windowMs shows.
struct StatisticsTimeWindow
{
    qint64 from = 0;
    qint64 to = 0;
};

// The window ends at the last sample (at now when there is none) and starts
// at the first sample while the history is shorter than the window.
StatisticsTimeWindow statisticsTimeWindow(qint64 firstSampleTime, qint64 lastSampleTime, qint64 now,
                                          int windowMs);

// maxRenderPoints as the level choice and the binning take it: 100..100 000.
int statisticsRenderPoints(int maxRenderPoints);

class StatisticsSampleStore
{
public:
    // Applies one sample with the reference level in force. Returns the
    // bucket levels that completed a bucket, as bits (1 << level).
    //
    // Raw times never go backwards: a sample stamped earlier than the last
    // one is kept in the raw list with the last one's time, so the list stays
    // sorted for bisection and pruning. Buckets take the stamped time, so a
    // clock set back opens a bucket of the earlier slot.
    int apply(const StatisticsPendingSample &entry, double reference);

    // Commits every open bucket, so that the next sample opens new ones
    // (with the reference then in force).
    void commitOpenBuckets();

    // Forgets every sample and bucket.
    void clear();

    // Points of a level within the inclusive window: raw samples whose time
    // lies in it, or buckets that overlap it (end >= from, start <= to).
    int countPointsInRange(int level, qint64 from, qint64 to) const;

    // The level a window is drawn from: the first that has points, covers
    // the span or the whole history within its retention, and has at most
    // twice maxRenderPoints points in the window; else the last level with
    // points, or 0.
    int chooseLevel(qint64 from, qint64 to, int maxRenderPoints) const;

    // Index ranges [first, last) of the points countPointsInRange counts.
    // Found by bisection started next to the previous answer: the chart asks
    // for nearly the same window after every sample, so a search costs a
    // probe or two instead of a walk across the whole list.
    std::pair<std::size_t, std::size_t> rawRange(qint64 from, qint64 to) const;
    std::pair<std::size_t, std::size_t> bucketRange(int level, qint64 from, qint64 to) const;

    const std::deque<StatisticsSample> &rawSamples() const { return m_raw; }
    // The committed buckets of level 1, 2 or 3.
    const std::deque<StatisticsBucket> &buckets(int level) const;
    // The open bucket of level 1, 2 or 3; null while none is open.
    const StatisticsBucket *openBucket(int level) const;

    qint64 firstSampleTime() const { return m_firstSampleTime; }
    qint64 lastSampleTime() const { return m_lastSampleTime; }
    // lastSampleTime - firstSampleTime, 0 without two distinct times.
    qint64 historyMs() const;

private:
    struct OpenSlot
    {
        StatisticsBucket bucket;
        bool open = false;
    };

    bool accumulateBucket(OpenSlot &slot, int width, qint64 time, const StatisticsSample &sample,
                          double linearAverage, double reference);
    void commitBucket(const StatisticsBucket &bucket);
    void pruneHistory(qint64 t);

    // Where the last search of a level ended, counted from the first point
    // ever stored in it, so that points dropped from the front keep the
    // hints in place.
    struct SearchHint
    {
        quint64 first = 0;
        quint64 last = 0;
    };

    std::deque<StatisticsSample> m_raw;
    std::deque<StatisticsBucket> m_levels[statisticsLevelCount - 1];
    OpenSlot m_open[statisticsLevelCount - 1];
    quint64 m_dropped[statisticsLevelCount] = {};
    mutable SearchHint m_hints[statisticsLevelCount];
    qint64 m_firstSampleTime = 0;
    qint64 m_lastSampleTime = 0;
};

} // namespace Internal
} // namespace Continuous
