// The statistics chart's history on synthetic timestamps: weights, bucket
// slots and contents, retention at every level, the level choice, a clock set
// back, and the whole store against a plain recomputation over random input.

#include "statisticssamplestore.h"
#include "statisticstestsupport.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Continuous::Internal;

namespace {

// Feeds samples every periodMs over [from, from + durationMs).
void feed(StatisticsSampleStore &store, qint64 from, qint64 durationMs, qint64 periodMs,
          double reference = 0.0)
{
    for (qint64 t = from; t < from + durationMs; t += periodMs)
        store.apply(entry(t), reference);
}

bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b || std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

// What the store must hold, recomputed from the applied samples alone with
// times that never go back: every run of samples in one slot is a bucket,
// the last run of each level is still open, and each level keeps what ends
// within its retention of the newest sample.
struct NaiveHistory
{
    std::vector<StatisticsSample> raw;
    std::vector<StatisticsBucket> levels[statisticsLevelCount];
    StatisticsBucket open[statisticsLevelCount];

    static NaiveHistory of(const std::vector<StatisticsPendingSample> &entries)
    {
        NaiveHistory h;
        std::vector<StatisticsSample> all;
        for (const StatisticsPendingSample &e : entries) {
            StatisticsSample s;
            s.time = e.time;
            s.value = e.value;
            s.peak = e.peak;
            s.average = e.average;
            s.weight = all.empty() ? 1 : std::max<qint64>(1, e.time - all.back().time);
            all.push_back(s);
        }
        const qint64 last = all.back().time;
        for (const StatisticsSample &s : all) {
            if (s.time >= last - statisticsLevelRetentionMs(0))
                h.raw.push_back(s);
        }
        for (int level = 1; level < statisticsLevelCount; ++level) {
            const int width = statisticsBucketWidthMs(level);
            std::vector<StatisticsBucket> buckets;
            for (const StatisticsSample &s : all) {
                const qint64 start = s.time - s.time % width;
                if (buckets.empty() || buckets.back().start != start) {
                    StatisticsBucket b;
                    b.width = width;
                    b.start = start;
                    b.end = start + width;
                    buckets.push_back(b);
                }
                if (!s.valid())
                    continue;
                StatisticsBucket &b = buckets.back();
                const qint64 w = std::max<qint64>(1, std::min<qint64>(s.weight, width));
                b.lastValue = s.value;
                b.linearSum += std::pow(10.0, s.average / 10.0) * double(w);
                b.weightSum += w;
                const double candidate = std::max(s.value, s.peak);
                if (b.validCount == 0 || candidate > b.maxValue)
                    b.maxValue = candidate;
                ++b.validCount;
            }
            h.open[level] = buckets.back();
            buckets.pop_back();
            for (const StatisticsBucket &b : buckets) {
                if (b.end >= last - statisticsLevelRetentionMs(level))
                    h.levels[level].push_back(b);
            }
        }
        return h;
    }

    // The count as first written down: find the start, then walk.
    int countLinear(int level, qint64 from, qint64 to) const
    {
        int n = 0;
        if (level == 0) {
            for (const StatisticsSample &s : raw)
                n += s.time >= from && s.time <= to;
        } else {
            for (const StatisticsBucket &b : levels[level])
                n += b.end >= from && b.start <= to;
        }
        return n;
    }

    int chooseLevel(qint64 from, qint64 to, int maxRenderPoints, qint64 history) const
    {
        const qint64 limit = 2 * qBound(100, maxRenderPoints, 100000);
        const qint64 span = std::max<qint64>(1, to - from + 1);
        int lastWithPoints = -1;
        for (int level = 0; level < statisticsLevelCount; ++level) {
            const int n = countLinear(level, from, to);
            if (n <= 0)
                continue;
            lastWithPoints = level;
            const qint64 retention = statisticsLevelRetentionMs(level);
            if ((span <= retention || history <= retention) && n <= limit)
                return level;
        }
        return std::max(lastWithPoints, 0);
    }
};

QString describe(const StatisticsBucket &b)
{
    return QStringLiteral("[%1 +%2: last %3 max %4 sum %5 weight %6 valid %7]")
        .arg(b.start)
        .arg(b.width)
        .arg(b.lastValue)
        .arg(b.maxValue)
        .arg(b.linearSum, 0, 'g', 17)
        .arg(b.weightSum)
        .arg(b.validCount);
}

bool sameBucket(const StatisticsBucket &a, const StatisticsBucket &b)
{
    return a.width == b.width && a.start == b.start && a.end == b.end && a.weightSum == b.weightSum
        && a.validCount == b.validCount
        && (a.validCount == 0
            || (sameDouble(a.lastValue, b.lastValue) && sameDouble(a.maxValue, b.maxValue)
                && sameDouble(a.linearSum, b.linearSum)));
}

} // namespace

class TestStatisticsSampleStore : public QObject
{
    Q_OBJECT

private slots:
    void weights();
    void slotBoundaries_data();
    void slotBoundaries();
    void bucketContents();
    void invalidSamplesKeepTimeOnly();
    void retentionAtEveryLevel();
    void chooseLevel_data();
    void chooseLevel();
    void chooseLevelFallsBackToCoarsestWithPoints();
    void windowOfTheChart_data();
    void windowOfTheChart();
    void clockSetBack();
    void insertOrdersByStartAndWidth();
    void commitOpenBuckets();
    void matchesPlainRecomputation_data();
    void matchesPlainRecomputation();
};

void TestStatisticsSampleStore::weights()
{
    StatisticsSampleStore store;
    store.apply(entry(t0 + 5), 0.0);
    store.apply(entry(t0 + 255), 0.0);
    store.apply(entry(t0 + 255), 0.0);
    const auto &raw = store.rawSamples();
    QCOMPARE(int(raw.size()), 3);
    QCOMPARE(raw[0].weight, qint64(1));
    QCOMPARE(raw[1].weight, qint64(250));
    QCOMPARE(raw[2].weight, qint64(1));
    QCOMPARE(store.firstSampleTime(), t0 + 5);
    QCOMPARE(store.lastSampleTime(), t0 + 255);

    store.clear();
    QCOMPARE(int(store.rawSamples().size()), 0);
    QCOMPARE(store.firstSampleTime(), qint64(0));
    store.apply(entry(t0 + 900000), 0.0);
    QCOMPARE(store.rawSamples().front().weight, qint64(1));
}

void TestStatisticsSampleStore::slotBoundaries_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("second");
    QTest::addColumn<int>("closedLevels");

    QTest::newRow("same second") << t0 << t0 + 999 << 0;
    QTest::newRow("next second") << t0 + 999 << t0 + 1000 << (1 << 1);
    QTest::newRow("next 10 s") << t0 + 9999 << t0 + 10000 << ((1 << 1) | (1 << 2));
    QTest::newRow("next minute") << t0 + 59999 << t0 + 60000 << ((1 << 1) | (1 << 2) | (1 << 3));
    QTest::newRow("a second later within 10 s") << t0 + 1000 << t0 + 2000 << (1 << 1);
}

void TestStatisticsSampleStore::slotBoundaries()
{
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(int, closedLevels);

    StatisticsSampleStore store;
    QCOMPARE(store.apply(entry(first), 0.0), 0);
    for (int level = 1; level < statisticsLevelCount; ++level) {
        const int width = statisticsBucketWidthMs(level);
        QVERIFY(store.openBucket(level));
        QCOMPARE(store.openBucket(level)->start, first - first % width);
        QCOMPARE(store.openBucket(level)->end, first - first % width + width);
    }
    QCOMPARE(store.apply(entry(second), 0.0), closedLevels);
    for (int level = 1; level < statisticsLevelCount; ++level) {
        const bool closed = closedLevels & (1 << level);
        QCOMPARE(int(store.buckets(level).size()), closed ? 1 : 0);
        const int width = statisticsBucketWidthMs(level);
        QCOMPARE(store.openBucket(level)->start, second - second % width);
    }
}

void TestStatisticsSampleStore::bucketContents()
{
    StatisticsSampleStore store;
    // 400 ms apart: weights 1, 400, 400; the 1 s bucket caps nothing here,
    // but a 1.5 s gap into the next bucket is capped at its width.
    store.apply(entry(t0 + 100, -10, -9, -10), -3.0);
    store.apply(entry(t0 + 500, -20, -25, -10), -3.0);
    store.apply(entry(t0 + 900, -15, -14, -20), -3.0);
    store.apply(entry(t0 + 2400, -30, -30, -30), -3.0);
    store.apply(entry(t0 + 3000), -3.0);

    const auto &level1 = store.buckets(1);
    QCOMPARE(int(level1.size()), 2);
    const StatisticsBucket &a = level1[0];
    QCOMPARE(a.start, t0);
    QCOMPARE(a.reference, -3.0);
    QCOMPARE(a.validCount, qint64(3));
    QCOMPARE(a.lastValue, -15.0);
    QCOMPARE(a.maxValue, -9.0);
    QCOMPARE(a.weightSum, qint64(1 + 400 + 400));
    QVERIFY(sameDouble(a.linearSum, 0.1 * 1 + 0.1 * 400 + 0.01 * 400));
    const StatisticsBucket &b = level1[1];
    QCOMPARE(b.start, t0 + 2000);
    QCOMPARE(b.weightSum, qint64(1000));
    QVERIFY(sameDouble(b.linearSum, 0.001 * 1000));
    // The 10 s bucket takes the whole 1.5 s gap.
    QCOMPARE(store.openBucket(2)->weightSum, qint64(1 + 400 + 400 + 1500 + 600));
}

void TestStatisticsSampleStore::invalidSamplesKeepTimeOnly()
{
    StatisticsSampleStore store;
    store.apply(entry(t0 + 100, -10, -10, -10), 0.0);
    const StatisticsBucket before = *store.openBucket(1);
    store.apply(entry(t0 + 300, -10, -10, notANumber), 0.0);
    store.apply(entry(t0 + 400, std::numeric_limits<double>::infinity(), 0, 0), 0.0);
    QVERIFY(sameBucket(*store.openBucket(1), before));
    QCOMPARE(store.lastSampleTime(), t0 + 400);
    QVERIFY(!store.rawSamples()[1].valid());
    QVERIFY(!store.rawSamples()[2].valid());

    // The weight of the next sample counts from the invalid one.
    store.apply(entry(t0 + 450, -10, -10, -10), 0.0);
    QCOMPARE(store.rawSamples().back().weight, qint64(50));
    QCOMPARE(store.openBucket(1)->weightSum, qint64(1 + 50));

    // A slot of invalid samples only still becomes a bucket, without values.
    store.apply(entry(t0 + 1100, notANumber, notANumber, notANumber), 0.0);
    store.apply(entry(t0 + 2100, -10, -10, -10), 0.0);
    QCOMPARE(int(store.buckets(1).size()), 2);
    QCOMPARE(store.buckets(1)[1].validCount, qint64(0));
    QCOMPARE(store.buckets(1)[1].weightSum, qint64(0));
}

void TestStatisticsSampleStore::retentionAtEveryLevel()
{
    StatisticsSampleStore store;
    // 25 hours at a period that puts the last sample off every slot start,
    // so that each retention boundary falls inside a slot.
    const qint64 period = 700;
    const qint64 duration = 25 * 3600000LL;
    feed(store, t0, duration, period);
    const qint64 last = store.lastSampleTime();
    QVERIFY(last % 1000 != 0);

    const auto &raw = store.rawSamples();
    QVERIFY(raw.front().time >= last - 600000);
    QVERIFY(raw.front().time - period < last - 600000);
    for (int level = 1; level < statisticsLevelCount; ++level) {
        const auto &list = store.buckets(level);
        const qint64 retention = statisticsLevelRetentionMs(level);
        const int width = statisticsBucketWidthMs(level);
        const QByteArray name = QByteArray::number(level);
        // The oldest kept bucket ends within the retention, the one before
        // it did not; no slot between is missing, and the newest is the one
        // before the open bucket.
        QVERIFY2(list.front().end >= last - retention, name);
        QVERIFY2(list.front().end - width < last - retention, name);
        QCOMPARE(qint64(list.size()), (list.back().start - list.front().start) / width + 1);
        QCOMPARE(list.back().end, store.openBucket(level)->start);
    }
    // Raw samples older than 10 minutes are gone: a 30-minute window comes
    // from the 1 s buckets.
    QCOMPARE(store.chooseLevel(last - 1800000 + 1, last, 10000), 1);
}

void TestStatisticsSampleStore::chooseLevel_data()
{
    QTest::addColumn<qint64>("historyMs");
    QTest::addColumn<qint64>("periodMs");
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<int>("maxRenderPoints");
    QTest::addColumn<int>("level");

    // 12 000 raw samples in a 60 s window: within 2 x 10 000, beyond 2 x 100.
    QTest::newRow("60 s window, 10 000 points")
        << qint64(120000) << qint64(5) << 60000 << 10000 << 0;
    QTest::newRow("60 s window, 100 points") << qint64(120000) << qint64(5) << 60000 << 100 << 1;
    // Point limits below 100 count as 100, above 100 000 as 100 000.
    QTest::newRow("60 s window, 10 points count as 100")
        << qint64(120000) << qint64(5) << 60000 << 10 << 1;
    QTest::newRow("10 min at 1 kHz, 500 000 points count as 100 000")
        << qint64(600000) << qint64(1) << 600000 << 500000 << 1;
    // A 24 h window with a short history: the history rule lets raw in.
    QTest::newRow("24 h window, 60 s of history")
        << qint64(60000) << qint64(5) << 86400000 << 10000 << 0;
    QTest::newRow("24 h window, 30 min of history")
        << qint64(1800000) << qint64(5) << 86400000 << 10000 << 1;
    QTest::newRow("24 h window, 2 h of history")
        << qint64(7200000) << qint64(50) << 86400000 << 10000 << 2;
}

void TestStatisticsSampleStore::chooseLevel()
{
    QFETCH(qint64, historyMs);
    QFETCH(qint64, periodMs);
    QFETCH(int, windowMs);
    QFETCH(int, maxRenderPoints);
    QFETCH(int, level);

    StatisticsSampleStore store;
    feed(store, t0, historyMs + periodMs, periodMs);
    const StatisticsTimeWindow window
        = statisticsTimeWindow(store.firstSampleTime(), store.lastSampleTime(), 0, windowMs);
    QCOMPARE(store.chooseLevel(window.from, window.to, maxRenderPoints), level);
}

void TestStatisticsSampleStore::chooseLevelFallsBackToCoarsestWithPoints()
{
    StatisticsSampleStore store;
    QCOMPARE(store.chooseLevel(t0, t0 + 60000, 10000), 0);
    // Under a second of samples: no bucket is complete, so raw it is,
    // however many there are.
    feed(store, t0, 900, 1);
    QCOMPARE(store.chooseLevel(t0 - 86400000, t0 + 900, 100), 0);
    // 25 hours at one sample a second in a 24 h window with 100 points
    // (limit 200): 601 raw samples, 3 600 buckets of 1 s and of 10 s and
    // 1 440 of 60 s. Nothing qualifies; the coarsest level is taken.
    feed(store, t0 + 1000, 25 * 3600000LL, 1000);
    const qint64 last = store.lastSampleTime();
    QCOMPARE(store.chooseLevel(last - 86400000 + 1, last, 100), 3);
    // With 1 000 points the 60 s buckets fit.
    QCOMPARE(store.chooseLevel(last - 86400000 + 1, last, 1000), 3);
    // A 10-hour window with 10 000 points is drawn from 10 s buckets.
    QCOMPARE(store.chooseLevel(last - 36000000 + 1, last, 10000), 2);
}

void TestStatisticsSampleStore::windowOfTheChart_data()
{
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("from");

    QTest::newRow("no sample: ends now") << qint64(0) << qint64(0) << t0 - 60000 + 1;
    QTest::newRow("short history: starts at the first sample")
        << t0 - 1000 << t0 + 20000 << t0 - 1000;
    QTest::newRow("history as long as the window: ends at the last") << t0 << t0 + 60000 << t0 + 1;
}

void TestStatisticsSampleStore::windowOfTheChart()
{
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, from);
    const StatisticsTimeWindow window = statisticsTimeWindow(first, last, t0, 60000);
    QCOMPARE(window.from, from);
    QCOMPARE(window.to, from + 60000 - 1);
}

void TestStatisticsSampleStore::clockSetBack()
{
    StatisticsSampleStore store;
    store.apply(entry(t0 + 5000), 0.0);
    store.apply(entry(t0 + 5500), 0.0);
    // The clock steps back by 3 s.
    const int closed = store.apply(entry(t0 + 2500), 0.0);
    QCOMPARE(closed, 1 << 1);

    // Raw times stay in order: the late-stamped sample keeps the last time.
    const auto &raw = store.rawSamples();
    QCOMPARE(raw.back().time, t0 + 5500);
    QCOMPARE(raw.back().weight, qint64(1));
    QCOMPARE(store.lastSampleTime(), t0 + 5500);
    QCOMPARE(store.countPointsInRange(0, t0, t0 + 5500), 3);

    // Buckets follow the stamp: the earlier slot opens, and once closed it
    // goes in front of the later one.
    QCOMPARE(store.openBucket(1)->start, t0 + 2000);
    store.apply(entry(t0 + 6000), 0.0);
    const auto &level1 = store.buckets(1);
    QCOMPARE(int(level1.size()), 2);
    QCOMPARE(level1[0].start, t0 + 2000);
    QCOMPARE(level1[1].start, t0 + 5000);
}

void TestStatisticsSampleStore::insertOrdersByStartAndWidth()
{
    auto bucket = [](qint64 start, int width, double marker) {
        StatisticsBucket b;
        b.width = width;
        b.start = start;
        b.end = start + width;
        b.lastValue = marker;
        return b;
    };
    std::deque<StatisticsBucket> list;
    insertStatisticsBucket(list, bucket(t0 + 3000, 1000, 1), 3600000);
    insertStatisticsBucket(list, bucket(t0 + 5000, 1000, 2), 3600000);
    insertStatisticsBucket(list, bucket(t0 + 1000, 1000, 3), 3600000);
    insertStatisticsBucket(list, bucket(t0 + 3000, 1000, 4), 3600000);
    insertStatisticsBucket(list, bucket(t0 + 3000, 500, 5), 3600000);
    QVector<double> order;
    for (const StatisticsBucket &b : list)
        order.append(b.lastValue);
    // Equal start and width goes in front of the listed one; a smaller width
    // orders first.
    QCOMPARE(order, (QVector<double> {3, 5, 4, 1, 2}));

    // A new bucket drops those that ended more than the retention before it
    // (before t0 + 5 000 here).
    insertStatisticsBucket(list, bucket(t0 + 3600000 + 4000, 1000, 6), 3600000);
    QCOMPARE(int(list.size()), 2);
    QCOMPARE(list.front().lastValue, 2.0);
}

void TestStatisticsSampleStore::commitOpenBuckets()
{
    StatisticsSampleStore store;
    store.apply(entry(t0 + 100), -20.0);
    store.commitOpenBuckets();
    for (int level = 1; level < statisticsLevelCount; ++level) {
        QVERIFY(!store.openBucket(level));
        QCOMPARE(int(store.buckets(level).size()), 1);
    }
    // The next sample of the same slot opens a fresh bucket with its own
    // reference; the two sit side by side in slot order.
    store.apply(entry(t0 + 200), -10.0);
    QCOMPARE(store.openBucket(1)->reference, -10.0);
    store.apply(entry(t0 + 1200), -10.0);
    QCOMPARE(int(store.buckets(1).size()), 2);
    QCOMPARE(store.buckets(1)[0].reference, -20.0);
    QCOMPARE(store.buckets(1)[1].reference, -10.0);
}

void TestStatisticsSampleStore::matchesPlainRecomputation_data()
{
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<qint64>("durationMs");

    QTest::newRow("40 min") << 1u << qint64(40 * 60000);
    QTest::newRow("12 h") << 2u << qint64(12 * 3600000LL);
    QTest::newRow("30 h") << 3u << qint64(30 * 3600000LL);
}

void TestStatisticsSampleStore::matchesPlainRecomputation()
{
    QFETCH(unsigned, seed);
    QFETCH(qint64, durationMs);

    // Bursts at the meter's rates alternate with pauses of up to two
    // minutes; a few readings are missing or repeat their time.
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> power(-60.0, 10.0);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<StatisticsPendingSample> entries;
    StatisticsSampleStore store;
    qint64 t = t0 + qint64(random() % 60000);
    const qint64 end = t0 + durationMs;
    // Dense bursts over the whole run would make the test slow; the last
    // quarter hour is dense to fill the raw level.
    while (t < end) {
        const bool dense = t > end - 900000 || percent(random) < 10;
        const int count = dense ? 1 + int(random() % 4000) : 1;
        const qint64 period = dense ? 1 + qint64(random() % 20) : 0;
        for (int i = 0; i < count && t < end; ++i) {
            const double value = power(random);
            const int kind = percent(random);
            StatisticsPendingSample e = entry(t, value, value + power(random) / 20.0,
                                              kind < 3 ? notANumber : value - 1.0);
            entries.push_back(e);
            store.apply(e, 0.0);
            t += kind < 5 ? 0 : period;
        }
        t += dense ? 1 : 1 + qint64(random() % 120000);
    }

    const NaiveHistory naive = NaiveHistory::of(entries);
    const auto &raw = store.rawSamples();
    QCOMPARE(raw.size(), naive.raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        QCOMPARE(raw[i].time, naive.raw[i].time);
        QCOMPARE(raw[i].weight, naive.raw[i].weight);
    }
    for (int level = 1; level < statisticsLevelCount; ++level) {
        const auto &list = store.buckets(level);
        QCOMPARE(list.size(), naive.levels[level].size());
        for (std::size_t i = 0; i < list.size(); ++i)
            QVERIFY2(sameBucket(list[i], naive.levels[level][i]),
                     qPrintable(QStringLiteral("level %1 bucket %2: %3, expected %4")
                                    .arg(level)
                                    .arg(i)
                                    .arg(describe(list[i]), describe(naive.levels[level][i]))));
        QVERIFY(sameBucket(*store.openBucket(level), naive.open[level]));
    }

    // Counts and level choice for random windows, against the plain walk.
    const qint64 last = store.lastSampleTime();
    const qint64 history = last - store.firstSampleTime();
    std::uniform_int_distribution<qint64> span(200, 86400000);
    for (int i = 0; i < 60; ++i) {
        const qint64 to = last - qint64(random() % 3600000);
        const qint64 from = to - span(random) + 1;
        for (int level = 0; level < statisticsLevelCount; ++level)
            QCOMPARE(store.countPointsInRange(level, from, to), naive.countLinear(level, from, to));
        for (int points : {100, 10000})
            QCOMPARE(store.chooseLevel(from, to, points),
                     naive.chooseLevel(from, to, points, history));
    }
}

QTEST_APPLESS_MAIN(TestStatisticsSampleStore)
#include "tst_statisticssamplestore.moc"
