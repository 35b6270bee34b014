/*
 * Keeps the power history at four levels of detail and answers which of them suits a time window.
 * Each sample goes into the raw list and into one open bucket per coarser level; a bucket moves to
 * its level's list when a sample falls in another slot, or when commitOpenBuckets is called. Old
 * entries leave from the front, and m_dropped counts them so that the search hints stay aligned
 * with the shortened lists. Range queries return index pairs into those lists, and chooseLevel
 * builds on their counts. Nothing here locks, so callers must keep to one thread.
 */
#include "statisticssamplestore.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace Continuous {
namespace Internal {

namespace {

// Indexed by level, raw samples first: 10 minutes, 1 hour, 10 hours and 24 hours. The table of
// widths below uses the same index, with 0 for raw.
constexpr qint64 retentionMs[statisticsLevelCount] = {600000, 3600000, 36000000, 86400000};
constexpr int bucketWidthMs[statisticsLevelCount] = {0, 1000, 10000, 60000};

bool orderedBefore(const StatisticsBucket &a, const StatisticsBucket &b)
{
    return a.start < b.start || (a.start == b.start && a.width < b.width);
}

// The first index of a sequence partitioned by `before` (every element for
// which it holds comes first) whose element it does not hold for. Gallops
// from the hint in steps that double, then bisects what is left: a probe or
// two near the hint, never more than twice a plain bisection.
template<typename Sequence, typename Before>
std::size_t partitionPointNear(const Sequence &sequence, std::size_t hint, Before before)
{
    const std::size_t n = sequence.size();
    hint = std::min(hint, n);
    // Every index below lo is before; the answer is at most hi.
    std::size_t lo = 0;
    std::size_t hi = n;
    std::size_t step = 1;
    // Forward search. With hint 10 and the answer at 13, indexes 10, 11 and 12 hold, the probe at
    // 13 fails, and nothing is left to bisect but index 12.
    if (hint < n && before(sequence[hint])) {
        lo = hint + 1;
        while (lo < n) {
            const std::size_t probe = std::min(n - 1, lo + step - 1);
            if (!before(sequence[probe])) {
                hi = probe;
                break;
            }
            lo = probe + 1;
            step *= 2;
        }
    } else {
        // Backward search, also taken when the hint is the end of the list. With hint 10 and the
        // answer at 7, the probes 9 and 7 lower hi, the probe at 3 sets lo to 4, and the bisection
        // covers 4 to 6.
        hi = hint;
        while (hi > 0) {
            const std::size_t probe = hi > step ? hi - step : 0;
            if (before(sequence[probe])) {
                lo = probe + 1;
                break;
            }
            hi = probe;
            step *= 2;
        }
    }
    const auto begin = sequence.begin();
    return std::size_t(std::partition_point(begin + lo, begin + hi, before) - begin);
}

// Hints count from the first element ever stored, including those dropped since. A hint of 1250
// after 1200 drops is index 50; one that points at a dropped element becomes 0.
std::size_t hintIndex(quint64 hint, quint64 dropped)
{
    return hint > dropped ? std::size_t(hint - dropped) : 0;
}

} // namespace

qint64 statisticsLevelRetentionMs(int level)
{
    return level >= 0 && level < statisticsLevelCount ? retentionMs[level] : 0;
}

int statisticsBucketWidthMs(int level)
{
    return level >= 0 && level < statisticsLevelCount ? bucketWidthMs[level] : 0;
}

int statisticsLevelOfWidth(int widthMs)
{
    // Starts at 1 so that the raw level's width of 0 is not taken for a bucket level.
    for (int level = 1; level < statisticsLevelCount; ++level) {
        if (bucketWidthMs[level] == widthMs)
            return level;
    }
    return -1;
}

bool StatisticsSample::valid() const
{
    return qIsFinite(value) && qIsFinite(peak) && qIsFinite(average);
}

// Inserts in order of start, then drops buckets that ended more than the retention before this
// one's end. Returns how many were dropped, which the caller must add to its count.
int insertStatisticsBucket(std::deque<StatisticsBucket> &list, const StatisticsBucket &bucket,
                           qint64 retentionMs)
{
    if (list.empty() || list.back().start <= bucket.start) {
        list.push_back(bucket);
    } else {
        // Only a clock set back brings a bucket older than the newest one.
        const auto at = std::lower_bound(list.begin(), list.end(), bucket, orderedBefore);
        list.insert(at, bucket);
    }
    const qint64 oldestEnd = bucket.end - retentionMs;
    int dropped = 0;
    while (!list.empty() && list.front().end < oldestEnd) {
        list.pop_front();
        ++dropped;
    }
    return dropped;
}

StatisticsTimeWindow statisticsTimeWindow(qint64 firstSampleTime, qint64 lastSampleTime, qint64 now,
                                          int windowMs)
{
    StatisticsTimeWindow window;
    const qint64 end = lastSampleTime > 0 ? lastSampleTime : now;
    window.from = firstSampleTime;
    // Until the window is full it starts at the first sample and reaches past the last one, so
    // traces grow from the left; afterwards it slides. With a first sample at 1000 and a window of
    // 60000, a last sample at 5000 gives 1000 to 60999, and one at 61000 gives 1001 to 61000.
    if (firstSampleTime <= 0 || end - firstSampleTime >= windowMs)
        window.from = end - windowMs + 1;
    window.to = window.from + windowMs - 1;
    return window;
}

int statisticsRenderPoints(int maxRenderPoints)
{
    return qBound(100, maxRenderPoints, 100000);
}

// Returns a mask with bit 1 << level set for each level whose bucket this sample closed. A sample
// that opens a new minute after a busy one closes all three and returns 14.
int StatisticsSampleStore::apply(const StatisticsPendingSample &entry, double reference)
{
    StatisticsSample sample;
    sample.time = entry.time;
    if (m_lastSampleTime > 0) {
        // Raw times must not decrease, since the range searches bisect them. The weight is the
        // time since the previous sample, at least 1 ms.
        sample.time = std::max(entry.time, m_lastSampleTime);
        sample.weight = std::max<qint64>(1, sample.time - m_lastSampleTime);
    }
    sample.value = entry.value;
    sample.peak = entry.peak;
    sample.average = entry.average;
    sample.reference = reference;

    // Zero stands for no sample yet. The value stays when the raw sample itself is pruned, so
    // historyMs covers everything since the last clear.
    if (m_firstSampleTime == 0)
        m_firstSampleTime = sample.time;
    m_lastSampleTime = sample.time;
    m_raw.push_back(sample);

    // One power per sample serves all three levels.
    const double linearAverage = sample.valid() ? std::pow(10.0, sample.average / 10.0) : 0.0;
    int closedLevels = 0;
    for (int level = 1; level < statisticsLevelCount; ++level) {
        if (accumulateBucket(m_open[level - 1], bucketWidthMs[level], entry.time, sample,
                             linearAverage, reference))
            closedLevels |= 1 << level;
    }
    pruneHistory(sample.time);
    return closedLevels;
}

bool StatisticsSampleStore::accumulateBucket(OpenSlot &slot, int width, qint64 time,
                                             const StatisticsSample &sample, double linearAverage,
                                             double reference)
{
    // Floor division, so that a time before the epoch still lands in the
    // slot that contains it.
    qint64 remainder = time % width;
    if (remainder < 0)
        remainder += width;
    // With a width of 10000, time 12345 gives slot 10000; with a width of 1000, time -1 gives slot
    // -1000.
    const qint64 slotStart = time - remainder;

    bool closed = false;
    // Any other slot closes the bucket, an earlier one too. Slots without samples leave no bucket
    // behind.
    if (slot.open && slot.bucket.start != slotStart) {
        commitBucket(slot.bucket);
        slot.open = false;
        closed = true;
    }
    if (!slot.open) {
        slot.bucket = StatisticsBucket();
        slot.bucket.width = width;
        slot.bucket.start = slotStart;
        slot.bucket.end = slotStart + width;
        slot.bucket.reference = reference;
        slot.open = true;
    }
    // An invalid sample has still closed and opened buckets above, so a bucket can be committed
    // with a validCount of 0.
    if (!sample.valid())
        return closed;

    StatisticsBucket &bucket = slot.bucket;
    // Capped at the bucket's width: after a gap of five minutes a sample counts 1000 in a 1 s
    // bucket, not 300000.
    const qint64 w = std::max<qint64>(1, std::min<qint64>(sample.weight, width));
    bucket.lastValue = sample.value;
    // Sums linear power, since decibels do not average. 10 dBm for 300 ms and 0 dBm for 700 ms add
    // up to 10 * 300 + 1 * 700 = 3700 over a weight of 1000.
    bucket.linearSum += linearAverage * double(w);
    bucket.weightSum += w;
    const double candidate = sample.peak > sample.value ? sample.peak : sample.value;
    // The first valid sample sets the maximum whatever it is; power in dBm is often negative and
    // could lose against an initial value. The count must therefore rise after this test.
    if (bucket.validCount == 0 || candidate > bucket.maxValue)
        bucket.maxValue = candidate;
    ++bucket.validCount;
    return closed;
}

void StatisticsSampleStore::commitBucket(const StatisticsBucket &bucket)
{
    const int level = statisticsLevelOfWidth(bucket.width);
    if (level < 1)
        return;
    m_dropped[level] += insertStatisticsBucket(m_levels[level - 1], bucket, retentionMs[level]);
}

// Commits buckets before their time is up. The next sample may open another one for the same slot,
// so a list can hold two buckets with equal starts.
void StatisticsSampleStore::commitOpenBuckets()
{
    for (OpenSlot &slot : m_open) {
        if (slot.open) {
            commitBucket(slot.bucket);
            slot.open = false;
        }
    }
}

// Drops by the latest sample's time, so bucket lists also age between commits. Each drop must be
// counted, or the hints would drift.
void StatisticsSampleStore::pruneHistory(qint64 t)
{
    const qint64 oldestRaw = t - retentionMs[0];
    while (!m_raw.empty() && m_raw.front().time < oldestRaw) {
        m_raw.pop_front();
        ++m_dropped[0];
    }
    for (int level = 1; level < statisticsLevelCount; ++level) {
        std::deque<StatisticsBucket> &list = m_levels[level - 1];
        const qint64 oldestEnd = t - retentionMs[level];
        while (!list.empty() && list.front().end < oldestEnd) {
            list.pop_front();
            ++m_dropped[level];
        }
    }
}

void StatisticsSampleStore::clear()
{
    m_raw.clear();
    for (auto &list : m_levels)
        list.clear();
    // Open buckets are discarded, not committed.
    for (OpenSlot &slot : m_open)
        slot.open = false;
    m_firstSampleTime = 0;
    m_lastSampleTime = 0;
    // Drop counts and hints are reset together, as hints are meaningful only relative to the
    // counts.
    for (int level = 0; level < statisticsLevelCount; ++level) {
        m_dropped[level] = 0;
        m_hints[level] = SearchHint();
    }
}

// Returns the half-open index range of samples with times from `from` to `to`, both included.
// Although const, it moves the hints, so the next query for a nearby window starts close to its
// answer.
std::pair<std::size_t, std::size_t> StatisticsSampleStore::rawRange(qint64 from, qint64 to) const
{
    // Bisections, so the count does not grow with the window's content.
    SearchHint &hint = m_hints[0];
    const quint64 dropped = m_dropped[0];
    const std::size_t first
        = partitionPointNear(m_raw, hintIndex(hint.first, dropped),
                             [from](const StatisticsSample &sample) { return sample.time < from; });
    const std::size_t last = std::max(
        first,
        partitionPointNear(m_raw, hintIndex(hint.last, dropped),
                           [to](const StatisticsSample &sample) { return sample.time <= to; }));
    hint.first = dropped + first;
    hint.last = dropped + last;
    return {first, last};
}

// Selects closed buckets that overlap the range, not just those inside it: 1500 to 3200 takes the
// 1 s buckets starting at 1000, 2000 and 3000.
std::pair<std::size_t, std::size_t> StatisticsSampleStore::bucketRange(int level, qint64 from,
                                                                       qint64 to) const
{
    if (level < 1 || level >= statisticsLevelCount)
        return {0, 0};
    const std::deque<StatisticsBucket> &list = m_levels[level - 1];
    SearchHint &hint = m_hints[level];
    const quint64 dropped = m_dropped[level];
    // Buckets of one level share their width, so ends are ordered as starts.
    const std::size_t first
        = partitionPointNear(list, hintIndex(hint.first, dropped),
                             [from](const StatisticsBucket &bucket) { return bucket.end < from; });
    const std::size_t last = std::max(
        first,
        partitionPointNear(list, hintIndex(hint.last, dropped),
                           [to](const StatisticsBucket &bucket) { return bucket.start <= to; }));
    hint.first = dropped + first;
    hint.last = dropped + last;
    return {first, last};
}

int StatisticsSampleStore::countPointsInRange(int level, qint64 from, qint64 to) const
{
    if (level < 0 || level >= statisticsLevelCount || to < from)
        return 0;
    const auto range = level == 0 ? rawRange(from, to) : bucketRange(level, from, to);
    return int(range.second - range.first);
}

// Picks the finest level that has points, reaches back far enough and stays within twice the point
// limit. With a limit of 1000 points, ten minutes at 100 samples a second hold 60000 raw points,
// above 2000, so the 600 buckets of level 1 are used.
int StatisticsSampleStore::chooseLevel(qint64 from, qint64 to, int maxRenderPoints) const
{
    const qint64 limit = 2 * qint64(statisticsRenderPoints(maxRenderPoints));
    const qint64 span = std::max<qint64>(1, to - from + 1);
    const qint64 history = historyMs();
    int lastWithPoints = -1;
    for (int level = 0; level < statisticsLevelCount; ++level) {
        const int n = countPointsInRange(level, from, to);
        if (n <= 0)
            continue;
        lastWithPoints = level;
        const qint64 retention = retentionMs[level];
        // A level also suffices for a longer span while the whole history is within its retention,
        // as nothing has aged out of it yet.
        if ((span <= retention || history <= retention) && n <= limit)
            return level;
    }
    // If no level qualifies, the coarsest one with points serves; an empty range gives raw.
    return lastWithPoints >= 0 ? lastWithPoints : 0;
}

const std::deque<StatisticsBucket> &StatisticsSampleStore::buckets(int level) const
{
    static const std::deque<StatisticsBucket> none;
    return level >= 1 && level < statisticsLevelCount ? m_levels[level - 1] : none;
}

// Null when no bucket is open. The pointer leads into the live slot, so later samples change what
// it shows.
const StatisticsBucket *StatisticsSampleStore::openBucket(int level) const
{
    if (level < 1 || level >= statisticsLevelCount || !m_open[level - 1].open)
        return nullptr;
    return &m_open[level - 1].bucket;
}

qint64 StatisticsSampleStore::historyMs() const
{
    if (m_firstSampleTime > 0 && m_lastSampleTime > m_firstSampleTime)
        return m_lastSampleTime - m_firstSampleTime;
    return 0;
}

} // namespace Internal
} // namespace Continuous
