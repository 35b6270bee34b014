// Cost of one sample with the statistics history full (10 minutes of raw
// samples at 200/s and at 1 kHz), for windows whose raw content grows from
// 12 000 to 600 000 samples:
//   chart   StatisticsChartWidget::appendSample on its own thread (apply,
//           level choice, render arranged), on a synthetic clock;
//   store   the same history work on the store alone (apply, then the level
//           choice twice, as the chart makes it);
//   linear  the store with the window's points counted one by one after the
//           first bisection, the count as first written down.
// Each figure is the median of five runs; the ratio is linear / store.

#include "benchsupport.h"
#include "statisticschartwidget.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Continuous::Internal;

namespace {

using Clock = std::chrono::steady_clock;

int linearCount(const StatisticsSampleStore &store, int level, qint64 from, qint64 to)
{
    int n = 0;
    if (level == 0) {
        const auto &raw = store.rawSamples();
        auto it = std::lower_bound(raw.begin(), raw.end(), from,
                                   [](const StatisticsSample &s, qint64 t) { return s.time < t; });
        for (; it != raw.end() && it->time <= to; ++it)
            ++n;
    } else {
        const auto &list = store.buckets(level);
        auto it = std::lower_bound(list.begin(), list.end(), from,
                                   [](const StatisticsBucket &b, qint64 t) { return b.end < t; });
        for (; it != list.end() && it->start <= to; ++it)
            ++n;
    }
    return n;
}

int linearChooseLevel(const StatisticsSampleStore &store, qint64 from, qint64 to, int points)
{
    const qint64 limit = 2 * qint64(statisticsRenderPoints(points));
    const qint64 span = std::max<qint64>(1, to - from + 1);
    const qint64 history = store.historyMs();
    int lastWithPoints = -1;
    for (int level = 0; level < statisticsLevelCount; ++level) {
        const int n = linearCount(store, level, from, to);
        if (n <= 0)
            continue;
        lastWithPoints = level;
        const qint64 retention = statisticsLevelRetentionMs(level);
        if ((span <= retention || history <= retention) && n <= limit)
            return level;
    }
    return std::max(lastWithPoints, 0);
}

constexpr qint64 fullMs = 600000 + 1000;
constexpr int points = 10000;
int sink = 0;

// ns per sample of `count` samples after the history is full.
template<typename Choose> double storeRun(qint64 periodMs, int windowMs, int count, Choose choose)
{
    StatisticsSampleStore store;
    std::uint64_t noise = 1;
    qint64 t = bench::clockStart;
    for (; t < bench::clockStart + fullMs; t += periodMs)
        store.apply(bench::reading(t, noise), 0.0);
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i, t += periodMs) {
        store.apply(bench::reading(t, noise), 0.0);
        for (int pass = 0; pass < 2; ++pass) {
            const StatisticsTimeWindow w = statisticsTimeWindow(
                store.firstSampleTime(), store.lastSampleTime(), 0, windowMs);
            sink += choose(store, w.from, w.to);
        }
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
    return ns / count;
}

double chartRun(qint64 periodMs, int windowMs, int count)
{
    StatisticsChartWidget chart;
    qint64 now = bench::clockStart;
    chart.setTimeSource([&now] { return now; });
    chart.setXAxisRangeMs(windowMs);
    std::uint64_t noise = 1;
    for (; now < bench::clockStart + fullMs; now += periodMs)
        chart.applySample(bench::reading(now, noise));
    // Let the window grow to the range, as renders do.
    for (int i = 0; i < 8; ++i)
        chart.renderChart();
    if (chart.window() != windowMs)
        std::fprintf(stderr, "window %d instead of %d\n", chart.window(), windowMs);
    const auto begin = Clock::now();
    for (int i = 0; i < count; ++i, now += periodMs) {
        const StatisticsPendingSample e = bench::reading(now, noise);
        chart.appendSample(e.value, e.peak, e.average);
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
    return ns / count;
}

template<typename Run> double medianOf(int runs, Run run)
{
    std::vector<double> values;
    for (int i = 0; i < runs; ++i)
        values.push_back(run());
    return bench::median(values);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::SettingsFolder settings;

    struct Case
    {
        int rate;
        int windowMs;
    };
    const Case cases[] = {{200, 60000},  {200, 600000},  {1000, 12000},
                          {1000, 60000}, {1000, 120000}, {1000, 600000}};

    std::printf("appendSample with the raw list full (10 min), ns per sample, median of 5 runs\n");
    std::printf("%-6s %-8s %13s %8s %8s %11s %8s\n", "rate", "window", "raw in window", "chart",
                "store", "linear", "ratio");
    double builtSmallest = 0.0;
    double builtLargest = 0.0;
    double chartAt1kHz = 0.0;
    for (const Case &c : cases) {
        const qint64 period = 1000 / c.rate;
        const auto bisect = [](const StatisticsSampleStore &s, qint64 from, qint64 to) {
            return s.chooseLevel(from, to, points);
        };
        const auto linear = [](const StatisticsSampleStore &s, qint64 from, qint64 to) {
            return linearChooseLevel(s, from, to, points);
        };
        const double chart = medianOf(5, [&] { return chartRun(period, c.windowMs, 100000); });
        const double store
            = medianOf(5, [&] { return storeRun(period, c.windowMs, 200000, bisect); });
        // The linear count walks the window twice per sample: fewer samples.
        const int linearCount
            = int(std::max<qint64>(200, 40000000LL / (c.windowMs * c.rate / 1000)));
        const double slow
            = medianOf(5, [&] { return storeRun(period, c.windowMs, linearCount, linear); });
        const long inWindow = long(c.windowMs) * c.rate / 1000;
        std::printf("%-6s %-8s %13ld %8.0f %8.0f %11.0f %7.0fx\n",
                    c.rate == 200 ? "200/s" : "1 kHz",
                    qPrintable(QString::number(c.windowMs / 1000) + QStringLiteral(" s")), inWindow,
                    chart, store, slow, slow / store);
        if (c.rate == 1000) {
            if (builtSmallest == 0.0)
                builtSmallest = store;
            builtLargest = store;
            chartAt1kHz = std::max(chartAt1kHz, chart);
        }
    }
    std::printf("growth of the store's cost from 12 000 to 600 000 samples in the window: %.2fx "
                "(content x50)\n",
                builtLargest / builtSmallest);
    std::printf("worst chart appendSample at 1 kHz: %.0f ns, goal 2000 ns: %s\n", chartAt1kHz,
                chartAt1kHz <= 2000.0 ? "met" : "missed");
    return sink == -1;
}
