// The statistics chart: when renders run, how the window grows, and the
// settings that change what is drawn.

#include "statisticschartwidget.h"

#include "settingsmanager.h"

#include <qcustomplot.h>

#include <QTimer>
#include <QtNumeric>

namespace Continuous {
namespace Internal {

namespace {

constexpr int rawWindowThresholdMs = 300000;

// Milliseconds from arranging a render to drawing it, longer as the data gets coarser. Raw samples
// wait 200 ms in a window of up to five minutes (300000 ms) and 500 ms in a longer one; levels 2
// and up wait 2000 ms.
int renderPeriodFor(int level, int windowMs)
{
    if (level == 0)
        return windowMs <= rawWindowThresholdMs ? 200 : 500;
    return level == 1 ? 500 : 2000;
}

QPen tracePen(const QColor &colour, int lineWidth)
{
    // Width 0 is Qt's one-pixel cosmetic line.
    QPen pen(colour, qMax(0, lineWidth - 1), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

} // namespace

const GraphModeConfig &StatisticsChartWidget::currentMode() const
{
    return m_config.relativeMode ? m_config.relative : m_config.absolute;
}

// The setters write through this reference, so a change lands in the mode shown and leaves the
// other mode's scale, offset and range alone.
GraphModeConfig &StatisticsChartWidget::currentMode()
{
    return m_config.relativeMode ? m_config.relative : m_config.absolute;
}

int StatisticsChartWidget::renderPeriod() const
{
    return m_renderTimer ? m_renderTimer->interval() : 0;
}

void StatisticsChartWidget::scheduleRender()
{
    if (m_destroying.load() || !m_renderTimer)
        return;
    // The flag is what lets onRenderTimeout draw; the timer alone does not.
    m_renderPending = true;
    const StatisticsTimeWindow window = currentWindow();
    const int period = renderPeriodFor(chooseLevel(window.from, window.to), m_window);
    // Setting the interval restarts an active timer: only when it changes.
    if (m_renderTimer->interval() != period)
        m_renderTimer->setInterval(period);
    // A running timer is left to finish. Restarting it here would let samples that arrive faster
    // than the period put the render off for good.
    if (!m_renderTimer->isActive())
        m_renderTimer->start();
}

void StatisticsChartWidget::onRenderTimeout()
{
    if (m_destroying.load() || !m_plot || !m_renderPending)
        return;
    // Cleared before drawing, so that a request made during the render stays pending for the next
    // one.
    m_renderPending = false;
    renderChart();
}

// Grows the window if the history has filled it, bins the history for that window and hands the
// three traces to the plot. The growth comes first because the window's edges, the level and the
// axis range all follow from m_window.
void StatisticsChartWidget::renderChart()
{
    if (m_destroying.load() || !m_plot)
        return;
    const qint64 first = m_store.firstSampleTime();
    const qint64 end = m_store.lastSampleTime() > 0 ? m_store.lastSampleTime() : now();
    const int cap = currentMode().xAxisRangeMs;
    // One doubling per render, up to the range of the current mode. With a range of 200000 the
    // window goes 60000, 120000, 200000. If the range is raised when 300000 ms of history exist,
    // successive renders climb step by step until the window is longer than the history or meets
    // the range.
    if (first > 0 && end - first >= m_window && m_window < cap) {
        m_window = int(qMin<qint64>(2 * qint64(m_window), cap));
        rebuildTimeTicker();
        positionOverlays();
    }

    const StatisticsTimeWindow window
        = statisticsTimeWindow(first, m_store.lastSampleTime(), end, m_window);
    StatisticsBinRequest request;
    request.from = window.from;
    request.to = window.to;
    request.windowMs = m_window;
    request.maxRenderPoints = m_config.maxRenderPoints;
    request.level = chooseLevel(window.from, window.to);
    request.relative = m_config.relativeMode;
    binStatistics(m_store, request, m_traces);

    // The last argument tells QCustomPlot the keys are already sorted, so it skips sorting; the
    // binning must deliver them in ascending order.
    m_plot->graph(0)->setData(m_traces.keys, m_traces.realtime, true);
    m_plot->graph(1)->setData(m_traces.keys, m_traces.average, true);
    m_plot->graph(2)->setData(m_traces.keys, m_traces.peak, true);
    m_plot->xAxis->setRange(1, m_window);
    queueReplot();
}

void StatisticsChartWidget::setScalePerGrid(double scale)
{
    if (m_destroying.load())
        return;
    // Rounded before the comparison, so an input that rounds to the present scale is neither
    // stored nor applied again.
    const double v = roundHalfUp(scale);
    if (!qIsFinite(v) || v <= 0.0 || qFuzzyCompare(v, currentMode().scalePerGrid))
        return;
    currentMode().scalePerGrid = v;
    SettingsManager::instance()->setGraphScalePerGrid(v, m_config.relativeMode);
    applyYAxis();
}

void StatisticsChartWidget::setDisplayOffset(double offset)
{
    if (m_destroying.load())
        return;
    const double v = roundHalfUp(offset);
    // Unlike the scale, an offset may be zero or negative; infinities and NaN are turned away.
    if (!qIsFinite(v) || qFuzzyCompare(v, currentMode().displayOffset))
        return;
    currentMode().displayOffset = v;
    SettingsManager::instance()->setGraphDisplayOffset(v, m_config.relativeMode);
    applyYAxis();
}

void StatisticsChartWidget::setXAxisRangeMs(int rangeMs)
{
    if (m_destroying.load())
        return;
    // From 200 ms to 24 hours.
    const int value = qBound(200, rangeMs, 86400000);
    if (value != currentMode().xAxisRangeMs) {
        currentMode().xAxisRangeMs = value;
        SettingsManager::instance()->setGraphPointCount(value, m_config.relativeMode);
    }
    // A longer range is reached by the window's doubling at later renders.
    shrinkWindowTo(value);
}

// Cuts the window to a shorter range at once: a window of 240000 with a range of 60000 becomes
// 60000. A range at or above the window changes nothing here. The traces were binned for the
// longer window, so a render is arranged to bin them again.
void StatisticsChartWidget::shrinkWindowTo(int rangeMs)
{
    if (rangeMs >= m_window)
        return;
    m_window = rangeMs;
    if (!m_plot)
        return;
    rebuildTimeTicker();
    m_plot->xAxis->setRange(1, m_window);
    positionOverlays();
    scheduleRender();
}

void StatisticsChartWidget::setLineWidth(int width)
{
    if (m_destroying.load() || !m_plot || width <= 0 || width == m_config.lineWidth)
        return;
    m_config.lineWidth = width;
    SettingsManager::instance()->setGraphLineWidth(width);
    applyPens();
    scheduleRender();
}

// Takes each colour from the pen already in place, so only the width changes. Callers check m_plot
// first.
void StatisticsChartWidget::applyPens()
{
    for (int i = 0; i < m_plot->graphCount(); ++i) {
        QCPGraph *graph = m_plot->graph(i);
        graph->setPen(tracePen(graph->pen().color(), m_config.lineWidth));
    }
}

void StatisticsChartWidget::setGridVisible(bool visible)
{
    if (m_destroying.load() || !m_plot || visible == m_config.gridVisible)
        return;
    m_config.gridVisible = visible;
    SettingsManager::instance()->setGraphGridVisible(visible);
    applyGridVisibility();
    scheduleRender();
}

void StatisticsChartWidget::applyGridVisibility()
{
    m_plot->xAxis->grid()->setVisible(m_config.gridVisible);
    m_plot->yAxis->grid()->setVisible(m_config.gridVisible);
}

void StatisticsChartWidget::setRelativeMode(bool on)
{
    if (m_destroying.load() || !m_plot || on == m_config.relativeMode)
        return;
    // Starts from the settings hub's configuration, not the chart's own copy, so values changed in
    // the hub meanwhile come into effect with the switch.
    switchMode(SettingsManager::instance()->graphConfig(), on);
}

void StatisticsChartWidget::switchMode(const GraphConfig &source, bool on)
{
    // Kept before m_config is overwritten, to tell below whether pens and grid need touching.
    const int lineWidth = m_config.lineWidth;
    const bool gridVisible = m_config.gridVisible;
    m_config = source;
    // Must precede the uses of currentMode() below, which pick the range and the axis settings by
    // this flag.
    m_config.relativeMode = on;
    m_config.normalize();
    // Back to one minute at most; renders double it again as the new history fills it.
    m_window = qMin(currentMode().xAxisRangeMs, 60000);
    rebuildTimeTicker();
    applyYAxis();
    updateTitle();
    // The configuration is taken whole, so what it says of the traces is
    // shown too.
    applyTraceVisibility();
    if (m_config.lineWidth != lineWidth)
        applyPens();
    if (m_config.gridVisible != gridVisible)
        applyGridVisibility();
    resetChartData();
}

// A configuration of the other mode goes through switchMode and clears the history. Within the
// same mode the samples stay, and only what differs in pens, grid or window leads to a render.
void StatisticsChartWidget::applyGraphConfig(const GraphConfig &cfg)
{
    if (m_destroying.load() || !m_plot)
        return;
    if (cfg.relativeMode != m_config.relativeMode) {
        switchMode(cfg, cfg.relativeMode);
        return;
    }
    const int lineWidth = m_config.lineWidth;
    const bool gridVisible = m_config.gridVisible;
    m_config = cfg;
    m_config.normalize();
    applyYAxis();
    applyTraceVisibility();
    bool renderDue = false;
    if (m_config.lineWidth != lineWidth) {
        applyPens();
        renderDue = true;
    }
    if (m_config.gridVisible != gridVisible) {
        applyGridVisibility();
        renderDue = true;
    }
    if (renderDue)
        scheduleRender();
    // A recalled range below the window takes effect at once, as when the
    // range is set.
    shrinkWindowTo(currentMode().xAxisRangeMs);
}

// Every render fills all three graphs, hidden or not, so showing a trace again takes a replot and
// no new binning. The graph indexes here and in the two slots below must match the order
// renderChart fills them in.
void StatisticsChartWidget::onRealtimeLegendToggled(bool checked)
{
    if (m_destroying.load() || !m_plot || m_plot->graphCount() < 1)
        return;
    m_config.realtimeVisible = checked;
    SettingsManager::instance()->setGraphRealtimeVisible(checked);
    m_plot->graph(0)->setVisible(checked);
    queueReplot();
}

void StatisticsChartWidget::onAverageLegendToggled(bool checked)
{
    if (m_destroying.load() || !m_plot || m_plot->graphCount() < 2)
        return;
    m_config.averageVisible = checked;
    SettingsManager::instance()->setGraphAverageVisible(checked);
    m_plot->graph(1)->setVisible(checked);
    queueReplot();
}

void StatisticsChartWidget::onPeakLegendToggled(bool checked)
{
    if (m_destroying.load() || !m_plot || m_plot->graphCount() < 3)
        return;
    m_config.peakVisible = checked;
    SettingsManager::instance()->setGraphPeakVisible(checked);
    m_plot->graph(2)->setVisible(checked);
    queueReplot();
}

// A queued replot runs from the event loop, and several requests made before it runs end in one
// drawing.
void StatisticsChartWidget::queueReplot()
{
    if (m_plot)
        m_plot->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace Internal
} // namespace Continuous
