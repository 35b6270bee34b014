// The statistics chart: construction, and the road of a sample into the
// history from the chart's own thread or from any other.

#include "statisticschartwidget.h"

#include "chartresources.h"
#include "settingsmanager.h"
#include "thememanager.h"

#include <qcustomplot.h>

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace Continuous {
namespace Internal {

namespace {

constexpr int drainIntervalMs = 100;

} // namespace

StatisticsChartWidget::StatisticsChartWidget(QWidget *parent)
    : QWidget(parent)
{
    initChartResources();
    m_plot = new QCustomPlot(this);

    m_config = SettingsManager::instance()->graphConfig();
    m_config.relativeMode = false;
    m_config.normalize();
    m_window = qMin(m_config.absolute.xAxisRangeMs, 60000);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plot);

    setupPlot();
    applyTheme();

    m_renderTimer = new QTimer(this);
    m_renderTimer->setSingleShot(true);
    connect(m_renderTimer, &QTimer::timeout, this, &StatisticsChartWidget::onRenderTimeout);

    m_drainTimer = new QTimer(this);
    m_drainTimer->setInterval(drainIntervalMs);
    connect(m_drainTimer, &QTimer::timeout, this, &StatisticsChartWidget::drainPendingSamples);

    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &StatisticsChartWidget::applyTheme);
}

StatisticsChartWidget::~StatisticsChartWidget()
{
    // Producers on other threads must have stopped before the chart goes
    // away; the flag only turns away the calls that are still in flight.
    m_destroying.store(true);
    for (QTimer *timer : {m_renderTimer, m_drainTimer}) {
        timer->stop();
        timer->disconnect(this);
    }
    disconnect(m_plot, nullptr, this, nullptr);
}

void StatisticsChartWidget::setClockReadings(TimeSource wallMs, TimeSource monotonicMs)
{
    m_clock.setReadings(std::move(wallMs), std::move(monotonicMs));
}

void StatisticsChartWidget::setTimeSource(TimeSource source)
{
    m_clock.setReadings(source, source);
}

qint64 StatisticsChartWidget::now() const
{
    // The history is ordered and pruned by time: a clock step must neither
    // stop it nor cut it short.
    return m_clock.now();
}

void StatisticsChartWidget::appendSample(double valueDbm, double peakDbm, double averageDbm)
{
    if (m_destroying.load())
        return;
    StatisticsPendingSample entry;
    entry.time = now();
    entry.value = valueDbm;
    entry.peak = peakDbm;
    entry.average = averageDbm;

    if (thread() == QThread::currentThread()) {
        if (applySample(entry))
            scheduleRender();
        return;
    }

    {
        QMutexLocker lock(&m_pendingMutex);
        m_pending.push_back(entry);
    }
    // Only the producer that arms the flag posts, so a burst posts once.
    if (m_drainScheduled.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_destroying.load())
                return;
            QMutexLocker lock(&m_pendingMutex);
            if (m_pending.empty()) {
                m_drainScheduled.store(false);
                return;
            }
            lock.unlock();
            if (!m_drainTimer->isActive())
                m_drainTimer->start();
        },
        Qt::QueuedConnection);
}

void StatisticsChartWidget::drainPendingSamples()
{
    if (m_destroying.load())
        return;
    std::deque<StatisticsPendingSample> taken;
    {
        QMutexLocker lock(&m_pendingMutex);
        taken.swap(m_pending);
    }
    bool renderDue = false;
    for (const StatisticsPendingSample &entry : taken)
        renderDue = applySample(entry) || renderDue;
    if (renderDue)
        scheduleRender();

    QMutexLocker lock(&m_pendingMutex);
    if (m_pending.empty()) {
        // Cleared under the lock that producers append under, so a sample
        // appended from now on arranges a drain of its own.
        m_drainScheduled.store(false);
        lock.unlock();
        m_drainTimer->stop();
    }
}

bool StatisticsChartWidget::applySample(const StatisticsPendingSample &entry)
{
    if (m_destroying.load())
        return false;
    const int closedLevels = m_store.apply(entry, m_reference);
    const StatisticsTimeWindow window = currentWindow();
    const int level = chooseLevel(window.from, window.to);
    // Raw samples on show are drawn each; buckets only once complete.
    return level == 0 || (closedLevels & (1 << level)) != 0;
}

int StatisticsChartWidget::chooseLevel(qint64 from, qint64 to) const
{
    return m_store.chooseLevel(from, to, m_config.maxRenderPoints);
}

int StatisticsChartWidget::countPointsInRange(int level, qint64 from, qint64 to) const
{
    return m_store.countPointsInRange(level, from, to);
}

StatisticsTimeWindow StatisticsChartWidget::currentWindow() const
{
    const qint64 clock = m_store.lastSampleTime() > 0 ? 0 : now();
    return statisticsTimeWindow(m_store.firstSampleTime(), m_store.lastSampleTime(), clock,
                                m_window);
}

void StatisticsChartWidget::setRelativeValue(double value)
{
    if (m_destroying.load() || qFuzzyCompare(value, m_reference))
        return;
    m_reference = value;
    // Buckets carry the reference they were opened with; new ones must
    // start under the new reference.
    if (m_config.relativeMode)
        m_store.commitOpenBuckets();
    scheduleRender();
}

void StatisticsChartWidget::clear()
{
    if (m_destroying.load())
        return;
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(this, "clear", Qt::QueuedConnection);
        return;
    }
    resetChartData();
}

void StatisticsChartWidget::start()
{
    if (m_destroying.load())
        return;
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(this, "start", Qt::QueuedConnection);
        return;
    }
    resetChartData();
}

void StatisticsChartWidget::stopRealtime()
{
    if (m_destroying.load())
        return;
    if (thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(this, "stopRealtime", Qt::QueuedConnection);
        return;
    }
    m_renderTimer->stop();
    m_drainTimer->stop();
    m_renderPending = false;
    m_drainScheduled.store(false);
}

void StatisticsChartWidget::resetChartData()
{
    if (m_destroying.load())
        return;
    m_renderTimer->stop();
    m_drainTimer->stop();
    m_renderPending = false;
    m_drainScheduled.store(false);
    {
        QMutexLocker lock(&m_pendingMutex);
        m_pending.clear();
    }
    m_store.clear();

    m_window = qMin(currentMode().xAxisRangeMs, 60000);
    rebuildTimeTicker();
    positionOverlays();
    for (int i = 0; i < m_plot->graphCount(); ++i)
        m_plot->graph(i)->data()->clear();
    m_plot->xAxis->setRange(1, m_window);
    queueReplot();
}

} // namespace Internal
} // namespace Continuous
