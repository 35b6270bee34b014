// Replot time of the statistics chart at 1600 x 600 with three traces of
// 10 000 and of 100 000 points, on the offscreen platform: for readings with
// +-3 dB of noise (every trace zigzags over some 30 pixels, the worst case
// for the line drawing) and with +-0.2 dB (a steady signal). The points come from the chart's own
// render of a synthetic history; each replot repaints at once (rpImmediateRefresh). Beside it, the
// render that bins the history into those points, and the replot with the graphs' adaptive sampling
// off as a reference. Medians of 25 replots.

#include "benchsupport.h"
#include "statisticschartwidget.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using namespace Continuous::Internal;

namespace {

struct Figures
{
    int points = 0;
    double renderMs = 0.0;
    double replotMs = 0.0;
    double replotWithoutSamplingMs = 0.0;
};

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> values;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        values.push_back(timer.nsecsElapsed() / 1e6);
    }
    return bench::median(values);
}

// A history whose window holds `points` raw samples at 1 kHz, drawn with
// that many points per trace.
Figures measure(int points, double noiseDb)
{
    GraphConfig cfg;
    cfg.maxRenderPoints = points;
    cfg.absolute.xAxisRangeMs = points;
    StatisticsChartWidget chart;
    qint64 now = bench::clockStart;
    chart.setTimeSource([&now] { return now; });
    chart.applyGraphConfig(cfg);
    chart.setXAxisRangeMs(points);
    chart.resize(1600, 600);
    chart.show();
    std::uint64_t noise = 7;
    for (; now < bench::clockStart + points + 1000; ++now)
        chart.applySample(bench::reading(now, noise, noiseDb));
    for (int i = 0; i < 4; ++i)
        chart.renderChart();
    QCoreApplication::processEvents();

    Figures f;
    f.points = chart.plot()->graph(0)->data()->size();
    f.renderMs = medianMs(9, [&] { chart.renderChart(); });
    QCoreApplication::processEvents();
    QCustomPlot *plot = chart.plot();
    f.replotMs = medianMs(25, [&] { plot->replot(QCustomPlot::rpImmediateRefresh); });
    for (int i = 0; i < plot->graphCount(); ++i)
        plot->graph(i)->setAdaptiveSampling(false);
    f.replotWithoutSamplingMs
        = medianMs(25, [&] { plot->replot(QCustomPlot::rpImmediateRefresh); });
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::SettingsFolder settings;

    std::printf("statistics chart at 1600 x 600, three traces, %s platform; median ms\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-8s %-16s %8s %8s %8s %16s %8s\n", "noise", "points per trace", "render",
                "replot", "goal", "replot unsampled", "ratio");
    bool met = true;
    for (const double noiseDb : {3.0, 0.2}) {
        for (const auto &c : {std::make_pair(10000, 5.0), std::make_pair(100000, 25.0)}) {
            const Figures f = measure(c.first, noiseDb);
            std::printf("%-8s %-16d %8.2f %8.2f %8.1f %16.2f %7.1fx\n",
                        qPrintable(QStringLiteral("%1 dB").arg(noiseDb)), f.points, f.renderMs,
                        f.replotMs, c.second, f.replotWithoutSamplingMs,
                        f.replotWithoutSamplingMs / f.replotMs);
            met = met && f.replotMs <= c.second;
        }
    }
    std::printf("replot goals (5 ms and 25 ms): %s; ratio = unsampled / as built\n",
                met ? "met" : "missed");
    return 0;
}
