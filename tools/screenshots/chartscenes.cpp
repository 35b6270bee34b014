// Scenes of the statistics chart, fed with synthetic readings on a clock of
// its own: a minute of raw samples in dBm, the relative view in dB against a
// reference, and two hours drawn from the 10 s buckets with a stretch of
// failed readings and the peak trace switched off.

#include "scenes.h"

#include "statisticschartwidget.h"

#include <QMainWindow>
#include <QtMath>

#include <cmath>
#include <limits>
#include <memory>

using namespace Continuous::Internal;

namespace {

// On every slot boundary of every level.
constexpr qint64 clockStart = 1699999980000;

// A carrier near -18 dBm that wanders over seconds and over the hour, with a
// little noise and short bursts every few seconds.
StatisticsPendingSample reading(qint64 t, quint32 &noise)
{
    noise = noise * 1664525u + 1013904223u;
    const double jitter = (double(noise >> 8) / double(1 << 24) - 0.5) * 1.6;
    const double seconds = double(t - clockStart) / 1000.0;
    const double drift = 3.0 * std::sin(seconds / 9.0) + 1.5 * std::sin(seconds / 2.3)
        + 6.0 * std::sin(seconds / 700.0);
    const bool burst = std::fmod(seconds, 7.0) < 0.4;
    StatisticsPendingSample e;
    e.time = t;
    e.value = -18.0 + drift + jitter + (burst ? 6.0 : 0.0);
    e.peak = e.value + 2.5 + std::abs(jitter);
    e.average = -18.0 + drift + (burst ? 1.0 : 0.0);
    return e;
}

void feed(StatisticsChartWidget &chart, qint64 from, qint64 to, qint64 periodMs, quint32 &noise)
{
    for (qint64 t = from; t < to; t += periodMs)
        chart.applySample(reading(t, noise));
}

// A chart over the whole stand-in window, as the page gives it most of its
// height.
std::unique_ptr<StatisticsChartWidget> newChart(QMainWindow *window, const GraphConfig &cfg)
{
    std::unique_ptr<StatisticsChartWidget> chart(
        new StatisticsChartWidget(window->centralWidget()));
    chart->setTimeSource([] { return clockStart; });
    chart->applyGraphConfig(cfg);
    chart->setGeometry(window->centralWidget()->rect());
    chart->show();
    chart->raise();
    return chart;
}

void shoot(Shooter &shooter, StatisticsChartWidget &chart, const QString &name)
{
    // Renders grow the window to the range, one doubling each.
    for (int i = 0; i < 12; ++i)
        chart.renderChart();
    shooter.settle();
    shooter.saveMainWindowArea(name);
}

} // namespace

void addChartScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("chart-absolute"), [](Shooter &shooter) {
                       GraphConfig cfg;
                       auto chart = newChart(shooter.mainWindow(), cfg);
                       quint32 noise = 1;
                       feed(*chart, clockStart, clockStart + 45000, 5, noise);
                       shoot(shooter, *chart, QStringLiteral("chart-absolute"));
                   }});
    scenes.append({QStringLiteral("chart-relative"), [](Shooter &shooter) {
                       GraphConfig cfg;
                       cfg.relativeMode = true;
                       cfg.relative.xAxisRangeMs = 30000;
                       cfg.relative.scalePerGrid = 2;
                       cfg.relative.displayOffset = 10;
                       cfg.lineWidth = 2;
                       auto chart = newChart(shooter.mainWindow(), cfg);
                       chart->setRelativeValue(-18.0);
                       quint32 noise = 2;
                       feed(*chart, clockStart, clockStart + 40000, 5, noise);
                       shoot(shooter, *chart, QStringLiteral("chart-relative"));
                   }});
    scenes.append({QStringLiteral("chart-hours"), [](Shooter &shooter) {
                       GraphConfig cfg;
                       cfg.absolute.xAxisRangeMs = 2 * 3600000;
                       cfg.peakVisible = false;
                       auto chart = newChart(shooter.mainWindow(), cfg);
                       quint32 noise = 3;
                       const qint64 gapFrom = clockStart + 3000000;
                       const qint64 gapTo = gapFrom + 240000;
                       feed(*chart, clockStart, gapFrom, 50, noise);
                       // Four minutes of failed readings break the traces.
                       const double nan = std::numeric_limits<double>::quiet_NaN();
                       for (qint64 t = gapFrom; t < gapTo; t += 50) {
                           StatisticsPendingSample e;
                           e.time = t;
                           e.value = e.peak = e.average = nan;
                           chart->applySample(e);
                       }
                       feed(*chart, gapTo, clockStart + 2 * 3600000 + 60000, 50, noise);
                       shoot(shooter, *chart, QStringLiteral("chart-hours"));
                   }});
}
