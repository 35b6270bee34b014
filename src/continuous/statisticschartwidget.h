#pragma once

// The statistics chart of the continuous-measurement page: real-time,
// average and peak power of the last minutes or hours, drawn from a history
// of raw samples and 1 s / 10 s / 60 s buckets.
//
// Samples enter through appendSample from any thread: on the chart's own
// thread they are applied at once, from other threads they are queued and
// applied every 100 ms. Renders are throttled by level (200 ms to 2 s), and
// every replot is queued. Settings changed here are persisted through the
// settings hub. Everything but appendSample runs on the chart's thread.
//
// The source files follow the concerns: statisticschartwidget.cpp (samples
// and threads), statisticschartrender.cpp (rendering and settings),
// statisticschartplot.cpp (plot, axes, overlays and theme).

#include "graphconfig.h"
#include "statisticsbinning.h"
#include "statisticssamplestore.h"
#include "steadyepochclock.h"

#include <QMutex>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>

class QCheckBox;
class QCPItemText;
class QCustomPlot;
class QLabel;
class QTimer;

namespace Continuous {
namespace Internal {

class StatisticsChartWidget : public QWidget
{
    Q_OBJECT

public:
    // Milliseconds: since the epoch and above 0 for a wall clock.
    using TimeSource = std::function<qint64()>;

    explicit StatisticsChartWidget(QWidget *parent = nullptr);
    ~StatisticsChartWidget() override;

    // The clocks appendSample stamps samples with, called on the appending
    // thread: the wall clock's first reading starts the chart's time and the
    // monotonic clock moves it on, so a wall clock set back or forward
    // changes nothing. The system's unless set; set them before samples
    // arrive.
    void setClockReadings(TimeSource wallMs, TimeSource monotonicMs);
    // A clock that never steps (a test's, a benchmark's, a scene's), read as
    // both: the stamps are its readings.
    void setTimeSource(TimeSource source);

    // The reference level (dBm) relative mode subtracts.
    void setRelativeValue(double value);
    double relativeValue() const { return m_reference; }

    // Applies one sample on the chart's thread; true when a render is due.
    bool applySample(const StatisticsPendingSample &entry);

    // The history level [from, to] is drawn from, and the points a level
    // holds in it.
    int chooseLevel(qint64 from, qint64 to) const;
    int countPointsInRange(int level, qint64 from, qint64 to) const;

    // The window the chart shows now.
    StatisticsTimeWindow currentWindow() const;

    // Arranges a render at the period of the level shown.
    void scheduleRender();
    // Draws the current window.
    void renderChart();

    // Settings of the current mode (scale, offset, range) or of both; each
    // is persisted through the settings hub.
    void setScalePerGrid(double scale);
    void setDisplayOffset(double offset);
    void setXAxisRangeMs(int rangeMs);
    void setLineWidth(int width);
    void setGridVisible(bool visible);

    // Switches between absolute and relative display; the history starts
    // afresh.
    void setRelativeMode(bool on);
    bool relativeMode() const { return m_config.relativeMode; }

    // Takes over a whole configuration (a recalled state, start-up) without
    // writing it back.
    void applyGraphConfig(const Continuous::Internal::GraphConfig &cfg);

    // The chart's own configuration copy; the graph settings dialog reads it.
    const GraphConfig &graphConfig() const { return m_config; }

    // The time span shown on the x axis, ms.
    int window() const { return m_window; }

    const StatisticsSampleStore &sampleStore() const { return m_store; }
    QCustomPlot *plot() const { return m_plot; }

    // The render timer's period and whether a render is arranged.
    int renderPeriod() const;
    bool isRenderPending() const { return m_renderPending; }

public slots:
    // Safe from any thread.
    void appendSample(double valueDbm, double peakDbm, double averageDbm);
    void clear();
    void start();
    void resetChartData();
    void stopRealtime();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void drainPendingSamples();
    void onRenderTimeout();
    qint64 now() const;

    void switchMode(const GraphConfig &source, bool on);
    void applyPens();
    void applyGridVisibility();
    void shrinkWindowTo(int rangeMs);

    void setupPlot();
    void applyTheme();
    void applyYAxis();
    void rebuildTimeTicker();
    void applyTraceVisibility();
    void updateTitle();
    void updateLegendStyle();
    void positionOverlays();
    void positionMaxTickLabel();
    void onPlotReplotted();
    void onRealtimeLegendToggled(bool checked);
    void onAverageLegendToggled(bool checked);
    void onPeakLegendToggled(bool checked);
    void queueReplot();

    const GraphModeConfig &currentMode() const;
    GraphModeConfig &currentMode();

    // Set first thing in the destructor; read by appending threads.
    std::atomic<bool> m_destroying {false};

    // History.
    StatisticsSampleStore m_store;
    double m_reference = 0.0;
    mutable SteadyEpochClock m_clock;

    // Samples from other threads, waiting for the drain.
    QMutex m_pendingMutex;
    std::deque<StatisticsPendingSample> m_pending;
    std::atomic<bool> m_drainScheduled {false};
    QTimer *m_drainTimer = nullptr;

    // View.
    GraphConfig m_config;
    int m_window = 60000;
    bool m_renderPending = false;
    QTimer *m_renderTimer = nullptr;
    StatisticsTraces m_traces;

    // Plot and overlays.
    QCustomPlot *m_plot = nullptr;
    QCPItemText *m_title = nullptr;
    QLabel *m_maxTickLabel = nullptr;
    QWidget *m_legend = nullptr;
    QCheckBox *m_realtimeCheck = nullptr;
    QCheckBox *m_averageCheck = nullptr;
    QCheckBox *m_peakCheck = nullptr;
    // The axis rectangle the overlays were last placed against; an empty
    // one while placement waits for the plot's first layout.
    QRect m_placedAxisRect;
};

} // namespace Internal
} // namespace Continuous
