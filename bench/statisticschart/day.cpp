// A day of samples at 1 kHz on a synthetic clock through the statistics
// history, with the level choice made for a one-minute window after every
// sample as the chart makes it: wall time, peak memory of the process and
// the points of every level at the end.
//
// The run lasts 24 h and 1 min, so that the day's first 60 s bucket has
// been complete for a whole day. No Qt application object is made: the
// figures are the history's, over the bare process.
//
//   bench_chart_day [hours]     (default 24)

#include "benchsupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace Continuous::Internal;

int main(int argc, char *argv[])
{
    const double hours = argc > 1 ? std::atof(argv[1]) : 24.0;
    const qint64 durationMs = qint64(hours * 3600000.0) + 60000;
    constexpr int windowMs = 60000;
    constexpr int points = 10000;
    constexpr double goalKb = 40.0 * 1024.0;

    const long baselineKb = bench::statusKb("VmRSS");
    StatisticsSampleStore store;
    std::uint64_t noise = 1;
    long levelSum = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (qint64 t = bench::clockStart; t < bench::clockStart + durationMs; ++t) {
        store.apply(bench::reading(t, noise), 0.0);
        for (int pass = 0; pass < 2; ++pass) {
            const StatisticsTimeWindow w = statisticsTimeWindow(
                store.firstSampleTime(), store.lastSampleTime(), 0, windowMs);
            levelSum += store.chooseLevel(w.from, w.to, points);
        }
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const long peakKb = bench::statusKb("VmHWM");
    const long rssKb = bench::statusKb("VmRSS");
    const qint64 samples = durationMs;

    std::printf("simulated %.0f h %d min at 1 kHz: %lld samples\n", hours, 1,
                static_cast<long long>(samples));
    std::printf("wall time %.1f s, %.0f ns per sample, %.0fx faster than real time\n", seconds,
                seconds * 1e9 / double(samples), double(durationMs) / 1000.0 / seconds);
    std::printf("memory: peak (VmHWM) %.1f MB, now (VmRSS) %.1f MB, process before the run "
                "%.1f MB\n",
                peakKb / 1024.0, rssKb / 1024.0, baselineKb / 1024.0);
    std::printf("        %zu bytes a raw sample, %zu bytes a bucket\n", sizeof(StatisticsSample),
                sizeof(StatisticsBucket));
    std::printf("points at the end: raw %zu, 1 s buckets %zu, 10 s buckets %zu, 60 s buckets %zu "
                "(expected 600001 / 3600 / 3600 / 1440)\n",
                store.rawSamples().size(), store.buckets(1).size(), store.buckets(2).size(),
                store.buckets(3).size());
    std::printf("peak memory / goal of 40 MB: %.2f (%s)\n", peakKb / goalKb,
                peakKb <= goalKb ? "met" : "missed");
    return levelSum < 0;
}
