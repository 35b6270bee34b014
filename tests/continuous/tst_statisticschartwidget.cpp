// The statistics chart as a widget: what it plots (the graphs' data, not
// pixels), when renders fall due, its settings and their persistence, the
// configuration taken over whole, relative mode, samples from other threads,
// the legend, the theme and the label at the end of the time axis.
//
// Samples carry synthetic times; the settings hub writes into a folder of the
// test's own.

#include "configdir.h"
#include "settingsmanager.h"
#include "statisticschartwidget.h"
#include "statisticstestsupport.h"
#include "thememanager.h"

#include <qcustomplot.h>

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

using namespace Continuous::Internal;

namespace {

// The range is half open: the sample at from + durationMs is not fed. So feed(chart, t0, 5000,
// 100) gives exactly 50 samples, the last at t0 + 4900, and a following feed can start at t0 +
// 5000 without a duplicate. Each sample's peak is 2 dB above its value and its average 1 dB below,
// which lets a test tell the three traces apart.
void feed(StatisticsChartWidget &chart, qint64 from, qint64 durationMs, qint64 periodMs,
          double value = -20.0)
{
    for (qint64 t = from; t < from + durationMs; t += periodMs)
        chart.applySample(entry(t, value, value + 2.0, value - 1.0));
}

struct Drawn
{
    QVector<double> keys;
    QVector<double> values;
};

// Copies the points out of the graph, so the result stays as it was when a later render replaces
// the plot's data. Points that hold NaN are copied too; they are the breaks in a trace. Graph 0 is
// realtime, 1 average and 2 peak.
Drawn drawn(const StatisticsChartWidget &chart, int graph)
{
    Drawn out;
    const auto data = chart.plot()->graph(graph)->data();
    for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
        out.keys.append(it->key);
        out.values.append(it->value);
    }
    return out;
}

// Starts from the hub's current configuration, not from defaults, so that what a test stored
// earlier survives. In renderPeriods the range set just before must still be in the configuration
// applied here, or the window would stop growing at the default range.
GraphConfig withPoints(int maxRenderPoints)
{
    GraphConfig cfg = SettingsManager::instance()->graphConfig();
    cfg.maxRenderPoints = maxRenderPoints;
    return cfg;
}

// Counts the calls queued to an object (QMetaObject::invokeMethod and
// queued slots arrive as meta-call events).
class MetaCallCounter : public QObject
{
public:
    int count = 0;

protected:
    // Sees the events of the object it is installed on, at delivery and not when they are posted.
    // Returning false passes each event on, so counting does not hold up the drain.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
};

} // namespace

// QtTest runs init() and cleanup() around every test function and every data row, so each starts
// with a new chart and with m_now back at t0. The settings hub and the theme manager are
// process-wide and carry over, which is why init() also puts those back.
class TestStatisticsChartWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void plotSetUp();
    void renderDueByLevel();
    void renderPeriods_data();
    void renderPeriods();
    void binCombinesPoints();
    void rawBinPeakIsTheHigherOfValueAndPeak();
    void invalidBinsBreakTracesOnce();
    void bucketLevelPlot();
    void bucketsCombineByTheTimeTheyHold();
    void relativeModeUsesEachPointsReference();
    void relativeBucketsKeepTheReferenceOfTheirSamples();
    void windowGrowsAndShrinks();
    void settings();
    void relativeModeSettingsGoToTheRelativeRange();
    void applyGraphConfig();
    void applyGraphConfigShrinksWindowAndSwitchesMode();
    void legendToggles();
    void theme();
    void ownThreadSamplesApplyAtOnce();
    void rendersComeWhileSamplesKeepComing();
    void wallClockStepsChangeNothing_data();
    void wallClockStepsChangeNothing();
    void otherThreadSamplesArriveInOrder();
    void stoppedDrainResumesWithNextSample();
    void queuedDrainAfterDeletionDoesNothing();
    void maxTickLabelWaitsWhileHidden();

private:
    // Deletes the folder when the test object goes, so it has to live as long as tests may still
    // change settings.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<StatisticsChartWidget> m_chart;
    // Atomic because the chart's time source reads it on whichever thread appends a sample, and
    // several tests append from a thread of their own.
    std::atomic<qint64> m_now {t0};
};

void TestStatisticsChartWidget::initTestCase()
{
    // The folder override comes before the hub's first use here, so that the settings the tests
    // change go to the temporary folder and not to the configuration of an installed program.
    m_folder.reset(new QTemporaryDir);
    QVERIFY(m_folder->isValid());
    QDir(m_folder->path()).mkpath(QStringLiteral("configuration"));
    setApplicationDirOverride(m_folder->path());
    QVERIFY(SettingsManager::instance());
}

void TestStatisticsChartWidget::init()
{
    // Earlier tests leave their settings in the hub: legendToggles, for one, ends with the average
    // trace switched off there. Mode and configuration are reset before the new chart is built, so
    // that no test depends on which ran before it.
    SettingsManager *hub = SettingsManager::instance();
    hub->setRelative(false);
    hub->setGraphConfig(GraphConfig());
    if (ThemeManager::instance()->theme() != ThemeManager::Dark)
        ThemeManager::instance()->setTheme(ThemeManager::Dark);
    // The clock is rewound before the chart gets its time source. Time then moves only when a test
    // moves it, which makes sample times and weights exact.
    m_now.store(t0);
    m_chart.reset(new StatisticsChartWidget);
    m_chart->setTimeSource([this] { return m_now.load(); });
}

void TestStatisticsChartWidget::cleanup()
{
    // Destroys the chart while m_now, which its time source reads, still exists. Tests that have
    // already dropped the chart leave a null pointer, for which this does nothing.
    m_chart.reset();
}

void TestStatisticsChartWidget::plotSetUp()
{
    StatisticsChartWidget &chart = *m_chart;
    QCustomPlot *plot = chart.plot();
    QCOMPARE(chart.window(), 60000);
    QCOMPARE(plot->graphCount(), 3);
    const QStringList names = {"Realtime", "Average", "Peak"};
    const QList<QColor> colours = {QColor(0, 206, 1), QColor(255, 214, 51), QColor(255, 60, 60)};
    for (int i = 0; i < 3; ++i) {
        QCPGraph *graph = plot->graph(i);
        QCOMPARE(graph->name(), names.at(i));
        QCOMPARE(graph->pen().color(), colours.at(i));
        // A width of 0 is Qt's cosmetic pen, drawn one pixel wide whatever the scale. It stands
        // for the default line width of 1: the pen is one less than the setting.
        QCOMPARE(graph->pen().width(), 0);
        QCOMPARE(graph->lineStyle(), QCPGraph::lsLine);
        QVERIFY(!graph->antialiased());
        QVERIFY(graph->adaptiveSampling());
    }
    QVERIFY(!plot->legend->visible());
    // No interaction flags, so the user can neither drag nor zoom the plot; the axes move through
    // the settings and the window alone.
    QCOMPARE(plot->interactions(), QCP::Interactions());
    const QMargins margins = plot->axisRect()->margins();
    QCOMPARE(margins.left(), 42);
    QCOMPARE(margins.top(), 28);
    QCOMPARE(margins.right(), 1);
    // 20 px below the axis, or what the time labels' font needs.
    QCOMPARE(margins.bottom(), qMax(20, QFontMetrics(plot->xAxis->tickLabelFont()).height() + 2));
    // The time axis runs from 1 to the window's length in milliseconds, because the first drawn
    // point sits at x = 1.
    QCOMPARE(plot->xAxis->range(), QCPRange(1, 60000));
    // The display offset is the top of the value axis and ten grid steps lie below it. With the
    // defaults of 30 and 10 per step that gives 30 - 10 * 10 = -70.
    QCOMPARE(plot->yAxis->range(), QCPRange(-70, 30));
    QVERIFY(!plot->xAxis->grid()->subGridVisible());
    QVERIFY(plot->xAxis->grid()->visible());

    const auto *title = plot->findChild<QCPItemText *>();
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Statistics(dBm)"));
    for (const char *name : {"statisticsRealtimeLegendCheck", "statisticsAverageLegendCheck",
                             "statisticsPeakLegendCheck"}) {
        auto *box = chart.findChild<QCheckBox *>(QString::fromLatin1(name));
        QVERIFY2(box, name);
        QVERIFY(box->isChecked());
        QCOMPARE(box->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(chart.findChild<QWidget *>(QStringLiteral("statisticsLegend")));
    auto *maxTick = chart.findChild<QLabel *>(QStringLiteral("statisticsMaxTickLabel"));
    QVERIFY(maxTick);
    QCOMPARE(maxTick->text(), QStringLiteral("1 min"));
}

// applySample() returns whether the sample makes a render due, and that depends on the level the
// current window is drawn from.
void TestStatisticsChartWidget::renderDueByLevel()
{
    StatisticsChartWidget &chart = *m_chart;
    // While raw samples are shown, every sample makes a render due.
    QVERIFY(chart.applySample(entry(t0 + 10, -20, -20, -20)));
    QVERIFY(chart.applySample(entry(t0 + 20, -20, -20, -20)));

    // With 100 points, two minutes at 5 ms are drawn from 1 s buckets: only
    // a sample that completes one makes a render due.
    chart.applyGraphConfig(withPoints(100));
    feed(chart, t0 + 25, 120000, 5);
    const qint64 last = chart.sampleStore().lastSampleTime();
    // Checks the premise of the two samples below. The last one fed is at t0 + 120020, so it lies
    // 20 ms into a second that is still open.
    QCOMPARE(last % 1000, qint64(20));
    const StatisticsTimeWindow window = chart.currentWindow();
    QCOMPARE(chart.chooseLevel(window.from, window.to), 1);
    // At 25 ms into the same second this sample completes nothing. The next is placed exactly on
    // the following full second, which already belongs to the next bucket and so closes the open
    // one.
    QVERIFY(!chart.applySample(entry(last + 5, -20, -20, -20)));
    QVERIFY(chart.applySample(entry(last - last % 1000 + 1000, -20, -20, -20)));
}

void TestStatisticsChartWidget::renderPeriods_data()
{
    // The level column is the index chooseLevel() returns: 0 for raw samples, then 1, 2 and 3 for
    // buckets of 1, 10 and 60 s. The range is only the upper limit of the window; how far the
    // window really grows depends on the history.
    QTest::addColumn<int>("rangeMs");
    QTest::addColumn<qint64>("historyMs");
    QTest::addColumn<qint64>("periodMs");
    QTest::addColumn<int>("maxRenderPoints");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("renderPeriod");

    QTest::newRow("raw, 1 min window") << 60000 << qint64(30000) << qint64(5) << 10000 << 0 << 200;
    QTest::newRow("raw, 10 min window")
        << 600000 << qint64(600000) << qint64(100) << 10000 << 0 << 500;
    QTest::newRow("1 s buckets") << 60000 << qint64(120000) << qint64(5) << 100 << 1 << 500;
    // Two hours of history take the window from 1 min by doubling to 128 min, where it stays: 120
    // min of history no longer fill it, and the range of a day is far off.
    QTest::newRow("10 s buckets") << 86400000 << qint64(7200000) << qint64(1000) << 10000 << 2
                                  << 2000;
    QTest::newRow("60 s buckets") << 86400000 << qint64(86400000) << qint64(20000) << 10000 << 3
                                  << 2000;
}

void TestStatisticsChartWidget::renderPeriods()
{
    QFETCH(int, rangeMs);
    QFETCH(qint64, historyMs);
    QFETCH(qint64, periodMs);
    QFETCH(int, maxRenderPoints);
    QFETCH(int, level);
    QFETCH(int, renderPeriod);

    StatisticsChartWidget &chart = *m_chart;
    chart.setXAxisRangeMs(rangeMs);
    chart.applyGraphConfig(withPoints(maxRenderPoints));
    // One period more than the history, because feed() leaves out the end of its range. The last
    // sample then lies exactly historyMs after the first, which is what lets the window outgrow a
    // length equal to the history.
    feed(chart, t0, historyMs + periodMs, periodMs);
    // Each render doubles the window towards the range, while the history
    // is as long as the window.
    for (int i = 0; i < 12; ++i)
        chart.renderChart();
    // The day-long window needs the most renders: 60 s doubled ten times is 61440 s, and the
    // eleventh step is capped at 86400 s. Twelve renders therefore reach the final window in every
    // row.
    const StatisticsTimeWindow window = chart.currentWindow();
    QCOMPARE(chart.chooseLevel(window.from, window.to), level);
    chart.scheduleRender();
    QVERIFY(chart.isRenderPending());
    QCOMPARE(chart.renderPeriod(), renderPeriod);
}

// Checks how samples that share a bin become one point: the last value for realtime, the highest
// for peak, and for average the mean power weighted by time.
void TestStatisticsChartWidget::binCombinesPoints()
{
    StatisticsChartWidget &chart = *m_chart;
    // 100 points over 60 s: bins of 600 ms from the first sample.
    chart.applyGraphConfig(withPoints(100));
    chart.applySample(entry(t0, -30, -30, -30));
    // Sits 5 ms before the second bin. A sample's weight is the time since the one before it, so
    // this placing gives the sample at 600 ms its weight of 5.
    chart.applySample(entry(t0 + 595, -30, -30, -30));
    // Weights 5, 5 and 10 ms in the second bin.
    chart.applySample(entry(t0 + 600, -10, -9, -10));
    chart.applySample(entry(t0 + 605, -20, -25, -10));
    chart.applySample(entry(t0 + 615, -15, -14, -20));
    chart.renderChart();

    // The last points of the two bins are at 595 and 615 ms. Counted from the first of them,
    // starting at 1, the second key is 615 - 595 + 1 = 21, not a multiple of the bin width.
    const Drawn realtime = drawn(chart, 0);
    const Drawn average = drawn(chart, 1);
    const Drawn peak = drawn(chart, 2);
    // The first drawn bin sits at x = 1; x counts from its last point.
    QCOMPARE(realtime.keys, (QVector<double> {1, 21}));
    QCOMPARE(average.keys, realtime.keys);
    QCOMPARE(realtime.values.at(1), -15.0);
    QCOMPARE(peak.values.at(1), -9.0);
    // The averages are -10, -10 and -20 dBm, or 0.1, 0.1 and 0.01 mW. Weighted by 5, 5 and 10 ms
    // they give 1.1 / 20 = 0.055 mW, which is -12.596 dBm. Averaging the decibels themselves would
    // give -15. The literal is checked as well, so that a slip in the formula here would show.
    const double expected = 10.0 * std::log10((0.1 * 5 + 0.1 * 5 + 0.01 * 10) / 20.0);
    QVERIFY(qAbs(average.values.at(1) - expected) < 1e-9);
    QVERIFY(qAbs(average.values.at(1) - -12.596) < 1e-3);
    // The first bin: weights 1 and 595 of -30 dBm.
    QVERIFY(qAbs(average.values.at(0) - -30.0) < 1e-9);
    // The axis spans the whole window even though the two points fill only its first 21 ms.
    QCOMPARE(chart.plot()->xAxis->range(), QCPRange(1, 60000));
}

void TestStatisticsChartWidget::rawBinPeakIsTheHigherOfValueAndPeak()
{
    // A bin's peak is the highest of its values and peaks: a value above
    // the peak that came with it counts too.
    StatisticsChartWidget &chart = *m_chart;
    chart.applyGraphConfig(withPoints(100)); // bins of 600 ms
    chart.applySample(entry(t0, -10, -30, -20));
    chart.applySample(entry(t0 + 600, -20, -15, -20));
    chart.applySample(entry(t0 + 700, -12, -25, -20));
    chart.applySample(entry(t0 + 800, -22, -24, -20));
    chart.renderChart();

    // In the second bin the values are -20, -12 and -22 and the peaks -15, -25 and -24. The peaks
    // alone would give -15; the value of the second sample lifts the result to -12.
    const Drawn peak = drawn(chart, 2);
    QCOMPARE(peak.keys.size(), 2);
    QCOMPARE(peak.values.at(0), -10.0);
    QCOMPARE(peak.values.at(1), -12.0);
}

void TestStatisticsChartWidget::invalidBinsBreakTracesOnce()
{
    StatisticsChartWidget &chart = *m_chart;
    chart.applyGraphConfig(withPoints(100));
    // Bins of 600 ms: invalid, valid, invalid, invalid, valid.
    chart.applySample(entry(t0, notANumber, -20, -20));
    chart.applySample(entry(t0 + 600, -20, -20, -20));
    chart.applySample(entry(t0 + 1200, -20, -20, notANumber));
    chart.applySample(entry(t0 + 1800, -20, notANumber, -20));
    chart.applySample(entry(t0 + 2400, -21, -20, -20));
    chart.renderChart();

    // A NaN in any one of value, peak or average makes the bin invalid for all three traces, so
    // they break at the same keys. Each of the three invalid samples has its NaN in a different
    // field.
    for (int graph = 0; graph < 3; ++graph) {
        const Drawn d = drawn(chart, graph);
        // Five bins give four points. The invalid bin at 1800 ms follows another invalid one and
        // adds nothing, since a single NaN already breaks the line. A leading invalid bin does get
        // its point, and x counts from it.
        QCOMPARE(d.keys, (QVector<double> {1, 601, 1201, 2401}));
        QVERIFY(std::isnan(d.values.at(0)));
        QVERIFY(!std::isnan(d.values.at(1)));
        QVERIFY(std::isnan(d.values.at(2)));
        QVERIFY(!std::isnan(d.values.at(3)));
    }
    // The last sample differs from the earlier valid one, so this shows that the trace resumes
    // with the new bin's own value and not with the one from before the gap.
    QCOMPARE(drawn(chart, 0).values.at(3), -21.0);
}

void TestStatisticsChartWidget::bucketLevelPlot()
{
    StatisticsChartWidget &chart = *m_chart;
    chart.applyGraphConfig(withPoints(100));
    // The last sample is at t0 + 119995, so the second it falls in is still open and not drawn.
    // The last completed bucket ends at t0 + 119 s.
    feed(chart, t0, 120000, 5, -20.0);
    chart.renderChart();

    // One point per completed 1 s bucket of the last minute, at its end.
    const Drawn realtime = drawn(chart, 0);
    // Either count is accepted, so the test does not hang on whether the bucket at the window's
    // old edge still falls inside.
    QVERIFY2(realtime.keys.size() >= 59 && realtime.keys.size() <= 60,
             qPrintable(QString::number(realtime.keys.size())));
    QCOMPARE(realtime.keys.first(), 1.0);
    // A step of exactly 1000 between neighbours rules out both a skipped bucket and two buckets
    // merged into one point.
    for (int i = 1; i < realtime.keys.size(); ++i)
        QCOMPARE(realtime.keys.at(i) - realtime.keys.at(i - 1), 1000.0);
    // Combining equal samples must give the same figures back: feed() put the peak at -18 and the
    // average at -21. The average passes through milliwatts and logarithms, hence the tolerance.
    for (int i = 0; i < realtime.keys.size(); ++i) {
        QCOMPARE(realtime.values.at(i), -20.0);
        QCOMPARE(drawn(chart, 2).values.at(i), -18.0);
        QVERIFY(qAbs(drawn(chart, 1).values.at(i) - -21.0) < 1e-9);
    }
}

void TestStatisticsChartWidget::bucketsCombineByTheTimeTheyHold()
{
    // Seconds that alternate between many samples at -10 dBm and a single
    // late one at -30 dBm: the buckets hold very different stretches of time.
    StatisticsSampleStore store;
    // A sample's weight counts in full for the second it falls in. The late sample of an odd
    // second brings the 150 ms since the one before it. An even second holds 950 ms from its first
    // sample and nine times 100 ms, 1850 ms in all; the very first has 901 ms, as its first sample
    // weighs 1.
    for (qint64 second = 0; second < 200; ++second) {
        const qint64 start = t0 + second * 1000;
        if (second % 2 == 0) {
            for (qint64 t = start; t < start + 1000; t += 100)
                store.apply(entry(t, -10, -10, -10), 0.0);
        } else {
            store.apply(entry(start + 50, -30, -30, -30), 0.0);
        }
    }
    store.apply(entry(t0 + 200000, -10, -10, -10), 0.0); // completes the last second

    // Bins of 2 s, each holding one bucket of either kind.
    StatisticsBinRequest request;
    request.level = 1;
    // Buckets are placed at their ends. The first one ends at t0 + 1000 and the last at t0 +
    // 200000, so these limits take in all 200 and pair them evenly, two to a bin.
    request.from = t0 + 1000;
    request.to = t0 + 200000;
    request.windowMs = 200000;
    request.maxRenderPoints = 100;
    QCOMPARE(statisticsBinWidthMs(request.windowMs, request.maxRenderPoints), 2000);
    StatisticsTraces traces;
    binStatistics(store, request, traces);

    const auto &buckets = store.buckets(1);
    QCOMPARE(int(buckets.size()), 200);
    QCOMPARE(traces.size(), 100);
    for (int i = 0; i < traces.size(); ++i) {
        const StatisticsBucket &dense = buckets[std::size_t(2 * i)];
        const StatisticsBucket &sparse = buckets[std::size_t(2 * i + 1)];
        // Guards the premise: with the smallest dense bucket the comparison is 901 against 5 * 150
        // = 750. Were the weights alike, both ways of averaging would agree and the test would
        // prove nothing.
        QVERIFY(dense.weightSum > 5 * sparse.weightSum);
        // The power mean over the time both buckets hold, not the mean of
        // the two buckets' means.
        const double expected = 10.0
            * std::log10((dense.linearSum + sparse.linearSum)
                         / double(dense.weightSum + sparse.weightSum));
        QVERIFY2(qAbs(traces.average.at(i) - expected) < 1e-9,
                 qPrintable(QStringLiteral("bin %1: %2 dBm, not %3")
                                .arg(i)
                                .arg(traces.average.at(i))
                                .arg(expected)));
        // The sparse bucket is the later one in each bin, so its value is the realtime one, while
        // the peak comes from the dense bucket.
        QCOMPARE(traces.realtime.at(i), -30.0);
        QCOMPARE(traces.peak.at(i), -10.0);
    }
}

void TestStatisticsChartWidget::relativeModeUsesEachPointsReference()
{
    StatisticsChartWidget &chart = *m_chart;
    // History in dBm, there to be dropped: the mode change below must empty the store, since
    // absolute and relative points cannot share one trace.
    feed(chart, t0, 1000, 100);
    chart.setRelativeMode(true);
    QVERIFY(chart.relativeMode());
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 0);
    QCOMPARE(chart.plot()->findChild<QCPItemText *>()->text(), QStringLiteral("Statistics(dBr)"));

    // The reference applies to samples taken from now on: -15 dBm against -20 is drawn as 5 dB.
    chart.setRelativeValue(-20.0);
    chart.applySample(entry(t0 + 2000, -15, -15, -15));
    chart.renderChart();
    QCOMPARE(drawn(chart, 0).values, QVector<double> {5.0});

    // The same reading against -10 is drawn as -5 dB, while the point before it stays at 5. The
    // reference is bound to a sample when it is taken in, not when it is drawn.
    chart.setRelativeValue(-10.0);
    chart.applySample(entry(t0 + 3000, -15, -15, -15));
    chart.renderChart();
    QCOMPARE(drawn(chart, 0).values, (QVector<double> {5.0, -5.0}));
    QCOMPARE(drawn(chart, 2).values, (QVector<double> {5.0, -5.0}));

    // Asking for the mode already in force keeps the history.
    chart.setRelativeMode(true);
    // The two samples are still there, so asking again did not start the history afresh.
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 2);
    // Back to absolute: afresh, in dBm.
    chart.setRelativeMode(false);
    QVERIFY(!chart.relativeMode());
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 0);
    QCOMPARE(chart.plot()->findChild<QCPItemText *>()->text(), QStringLiteral("Statistics(dBm)"));
}

// The same rule as for raw samples, one level up: a bucket is built from differences to the
// reference in force at each sample, so a later change of reference cannot shift completed
// buckets.
void TestStatisticsChartWidget::relativeBucketsKeepTheReferenceOfTheirSamples()
{
    StatisticsChartWidget &chart = *m_chart;
    GraphConfig cfg = withPoints(100);
    cfg.relativeMode = true;
    chart.applyGraphConfig(cfg);
    QVERIFY(chart.relativeMode());

    // -15 dBm throughout (peak -13, average -16); the reference moves from
    // -20 to -10 dBm in the middle of a second.
    chart.setRelativeValue(-20.0);
    feed(chart, t0, 90500, 5, -15.0);
    chart.setRelativeValue(-10.0);
    feed(chart, t0 + 90500, 29500, 5, -15.0);
    chart.renderChart();
    const StatisticsTimeWindow window = chart.currentWindow();
    QCOMPARE(chart.chooseLevel(window.from, window.to), 1);

    // One point per second of the last minute, at each bucket's end; the
    // first is the bucket that ended at t0 + 60 s.
    const Drawn realtime = drawn(chart, 0);
    const Drawn average = drawn(chart, 1);
    const Drawn peak = drawn(chart, 2);
    QCOMPARE(realtime.keys.size(), 60);
    // The average of -16 dBm is 4 dB above the first reference and 6 dB below the second. The
    // second in which the reference moves holds 100 samples of 5 ms under each, so its average is
    // the mean of 10^0.4 and 10^-0.6, about 1.38 or 1.4 dB.
    const double split = 10.0 * std::log10((std::pow(10.0, 0.4) + std::pow(10.0, -0.6)) / 2.0);
    for (int i = 0; i < realtime.keys.size(); ++i) {
        // Turns a key back into a time: key 1 is the bucket that ended at t0 + 60 s, key 1001 the
        // one that ended a second later.
        const qint64 end = t0 + 60000 + qint64(realtime.keys.at(i)) - 1;
        const QString at = QStringLiteral("second ending at t0 + %1 ms").arg(end - t0);
        // Seconds wholly under the first reference: -15, -13 and -16 dBm become 5, 7 and 4 dB. In
        // the mixed second realtime is already the last sample's -5, while the peak keeps the
        // higher 7 from its first half.
        if (end <= t0 + 90000) {
            QVERIFY2(realtime.values.at(i) == 5.0 && peak.values.at(i) == 7.0, qPrintable(at));
            QVERIFY2(qAbs(average.values.at(i) - 4.0) < 1e-9, qPrintable(at));
        } else if (end == t0 + 91000) {
            // Half a second under each reference.
            QVERIFY2(realtime.values.at(i) == -5.0 && peak.values.at(i) == 7.0, qPrintable(at));
            QVERIFY2(qAbs(average.values.at(i) - split) < 1e-9, qPrintable(at));
        } else {
            QVERIFY2(realtime.values.at(i) == -5.0 && peak.values.at(i) == -3.0, qPrintable(at));
            QVERIFY2(qAbs(average.values.at(i) - -6.0) < 1e-9, qPrintable(at));
        }
    }
}

void TestStatisticsChartWidget::windowGrowsAndShrinks()
{
    StatisticsChartWidget &chart = *m_chart;
    auto *maxTick = chart.findChild<QLabel *>(QStringLiteral("statisticsMaxTickLabel"));
    chart.setXAxisRangeMs(120000);
    // A wider range does not widen the window by itself. It is stored at once, but the window
    // grows only in a render and only when the history is long enough.
    QCOMPARE(chart.window(), 60000);
    QCOMPARE(SettingsManager::instance()->graphConfig().absolute.xAxisRangeMs, 120000);

    // The last sample is 58.9 s after the first, just short of the window, so the render leaves it
    // alone. The next feed takes the history to 60.9 s, and one render doubles the window.
    feed(chart, t0, 59000, 100);
    chart.renderChart();
    QCOMPARE(chart.window(), 60000);
    feed(chart, t0 + 59000, 2000, 100);
    chart.renderChart();
    QCOMPARE(chart.window(), 120000);
    QCOMPARE(chart.plot()->xAxis->range(), QCPRange(1, 120000));
    QCOMPARE(maxTick->text(), QStringLiteral("2 min"));
    // Capped at the range.
    feed(chart, t0 + 61000, 120000, 100);
    chart.renderChart();
    QCOMPARE(chart.window(), 120000);

    // Shrinking, unlike growing, needs no render and no new samples: window, axis and label follow
    // within the call.
    chart.setXAxisRangeMs(30000);
    QCOMPARE(chart.window(), 30000);
    QCOMPARE(chart.plot()->xAxis->range(), QCPRange(1, 30000));
    QCOMPARE(maxTick->text(), QStringLiteral("30 s"));
    QCOMPARE(SettingsManager::instance()->graphConfig().absolute.xAxisRangeMs, 30000);

    // Out of range values are clamped.
    chart.setXAxisRangeMs(100);
    // The shortest range is 200 ms; a smaller request ends there and is not refused.
    QCOMPARE(chart.window(), 200);
    QCOMPARE(maxTick->text(), QStringLiteral("200 ms"));
}

void TestStatisticsChartWidget::settings()
{
    StatisticsChartWidget &chart = *m_chart;
    SettingsManager *hub = SettingsManager::instance();
    QSignalSpy changes(hub, &SettingsManager::graphSettingsChanged);

    // Rounded to a whole number this would be a scale of 0, so the call changes nothing: the scale
    // stays at 10 and no signal goes out.
    chart.setScalePerGrid(0.4);
    QCOMPARE(chart.graphConfig().absolute.scalePerGrid, 10.0);
    QCOMPARE(changes.count(), 0);
    // Scales are kept as whole numbers, with a half rounded up. Ten steps of 3 below the offset of
    // 30 put the bottom of the axis at 0.
    chart.setScalePerGrid(2.5);
    QCOMPARE(chart.graphConfig().absolute.scalePerGrid, 3.0);
    QCOMPARE(hub->graphConfig().absolute.scalePerGrid, 3.0);
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(0, 30));

    // Halves go up for negative numbers too: -2.5 becomes -2 and only -2.6 becomes -3. std::round
    // would turn -2.5 into -3.
    chart.setDisplayOffset(-2.5);
    QCOMPARE(chart.graphConfig().absolute.displayOffset, -2.0);
    chart.setDisplayOffset(-2.6);
    QCOMPARE(chart.graphConfig().absolute.displayOffset, -3.0);
    QCOMPARE(hub->graphConfig().absolute.displayOffset, -3.0);
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-33, -3));
    // The relative mode's axis is left alone.
    QCOMPARE(hub->graphConfig().relative.displayOffset, GraphModeConfig().displayOffset);

    // The setters above have sent signals of their own; clearing them lets the next check count
    // from zero.
    changes.clear();
    // The width already in force and a width below 1 must both pass without a signal, and so
    // without a write.
    chart.setLineWidth(1);
    chart.setLineWidth(0);
    QCOMPARE(changes.count(), 0);
    chart.setLineWidth(3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(chart.plot()->graph(i)->pen().width(), 2);
    QCOMPARE(hub->graphConfig().lineWidth, 3);
    // Going back to the thinnest line must restore the cosmetic pen together with its cap and join
    // styles, and must leave the trace's colour alone.
    chart.setLineWidth(1);
    for (int i = 0; i < 3; ++i) {
        const QPen pen = chart.plot()->graph(i)->pen();
        QCOMPARE(pen.width(), 0);
        QCOMPARE(pen.capStyle(), Qt::SquareCap);
        QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
    }
    QCOMPARE(chart.plot()->graph(1)->pen().color(), QColor(255, 214, 51));

    chart.setGridVisible(false);
    QVERIFY(!chart.plot()->xAxis->grid()->visible());
    QVERIFY(!chart.plot()->yAxis->grid()->visible());
    QVERIFY(!hub->graphConfig().gridVisible);
}

void TestStatisticsChartWidget::relativeModeSettingsGoToTheRelativeRange()
{
    SettingsManager *hub = SettingsManager::instance();
    // The hub and the chart are put in relative mode by a call each, before any setting is
    // changed, so that the three settings below belong to the relative axis.
    hub->setRelative(true);
    StatisticsChartWidget &chart = *m_chart;
    chart.setRelativeMode(true);
    chart.setScalePerGrid(4);
    chart.setDisplayOffset(-6);
    chart.setXAxisRangeMs(90000);
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-46, -6));

    // Stored by the hub and written to its file under the relative axis;
    // the absolute one keeps its own.
    QFile file(configFile(QStringLiteral("continuous_settings.json")));
    // No event loop runs between the setters and this read, so the settings have to reach the file
    // without waiting for one.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject graph = QJsonDocument::fromJson(file.readAll())
                                  .object()
                                  .value(QStringLiteral("Graph"))
                                  .toObject();
    const GraphModeConfig defaults;
    const struct
    {
        const char *where;
        GraphModeConfig relative;
        GraphModeConfig absolute;
    } stored[] = {
        {"hub", hub->graphConfig().relative, hub->graphConfig().absolute},
        {"file", GraphModeConfig::fromJson(graph.value(QStringLiteral("relative")).toObject(), {}),
         GraphModeConfig::fromJson(graph.value(QStringLiteral("absolute")).toObject(), {})},
    };
    // The same six checks run on the hub's copy and on the one read back from the file; the name
    // in each entry tells in a failure message which of them was wrong.
    for (const auto &s : stored) {
        QVERIFY2(s.relative.scalePerGrid == 4.0, s.where);
        QVERIFY2(s.relative.displayOffset == -6.0, s.where);
        QVERIFY2(s.relative.xAxisRangeMs == 90000, s.where);
        QVERIFY2(s.absolute.scalePerGrid == defaults.scalePerGrid, s.where);
        QVERIFY2(s.absolute.displayOffset == defaults.displayOffset, s.where);
        QVERIFY2(s.absolute.xAxisRangeMs == defaults.xAxisRangeMs, s.where);
    }
}

void TestStatisticsChartWidget::applyGraphConfig()
{
    StatisticsChartWidget &chart = *m_chart;
    feed(chart, t0, 5000, 100);
    // Set up after the feed and before the configuration is applied, so that a signal caused by
    // taking it over would be counted.
    QSignalSpy changes(SettingsManager::instance(), &SettingsManager::graphSettingsChanged);

    GraphConfig cfg;
    cfg.lineWidth = 2;
    cfg.gridVisible = false;
    cfg.peakVisible = false;
    cfg.absolute.scalePerGrid = 5;
    cfg.absolute.displayOffset = 0;
    cfg.absolute.xAxisRangeMs = 600000;
    // Below the minimum of 100, to show that a configuration from outside is brought into range as
    // the chart takes it.
    cfg.maxRenderPoints = 50;
    chart.applyGraphConfig(cfg);

    for (int i = 0; i < 3; ++i)
        QCOMPARE(chart.plot()->graph(i)->pen().width(), 1);
    QVERIFY(!chart.plot()->xAxis->grid()->visible());
    QVERIFY(!chart.plot()->yAxis->grid()->visible());
    QVERIFY(!chart.plot()->graph(2)->visible());
    QVERIFY(
        !chart.findChild<QCheckBox *>(QStringLiteral("statisticsPeakLegendCheck"))->isChecked());
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-50, 0));
    // Normalised as it is taken over.
    QCOMPARE(chart.graphConfig().maxRenderPoints, 100);
    // Nothing is written back, and the history and the window stay.
    QCOMPARE(changes.count(), 0);
    // The hub keeps its own line width of 1 although the chart now draws with 2. Taking over a
    // configuration goes one way, from the caller to the chart.
    QCOMPARE(SettingsManager::instance()->graphConfig().lineWidth, 1);
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 50);
    // The range of 10 min only allows a longer window; with 5 s of history there is nothing to
    // grow for.
    QCOMPARE(chart.window(), 60000);
    QVERIFY(chart.isRenderPending());
}

void TestStatisticsChartWidget::applyGraphConfigShrinksWindowAndSwitchesMode()
{
    StatisticsChartWidget &chart = *m_chart;
    feed(chart, t0, 5000, 100);

    // A recalled range below the window shrinks it at once, as setting the
    // range does.
    GraphConfig cfg;
    // The chart's window is 60 s at this point, so a range of 20 s forces it to shrink.
    cfg.absolute.xAxisRangeMs = 20000;
    chart.applyGraphConfig(cfg);
    QCOMPARE(chart.window(), 20000);
    QCOMPARE(chart.plot()->xAxis->range(), QCPRange(1, 20000));
    QCOMPARE(chart.findChild<QLabel *>(QStringLiteral("statisticsMaxTickLabel"))->text(),
             QStringLiteral("20 s"));
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 50);

    // A configuration of the other mode switches the mode as a mode change
    // does: the relative axis, the title, the history afresh.
    cfg.relativeMode = true;
    // Ten steps of 2 below an offset of 10 give the axis from -10 to 10, which cannot be mistaken
    // for the absolute axis.
    cfg.relative.scalePerGrid = 2;
    cfg.relative.displayOffset = 10;
    cfg.relative.xAxisRangeMs = 90000;
    chart.applyGraphConfig(cfg);
    QVERIFY(chart.relativeMode());
    QCOMPARE(chart.plot()->yAxis->range(), QCPRange(-10, 10));
    QCOMPARE(chart.plot()->findChild<QCPItemText *>()->text(), QStringLiteral("Statistics(dBr)"));
    // The window goes back to its starting length of 1 min. It keeps neither the 20 s of the
    // absolute mode nor jumps to the 90 s that the relative range allows.
    QCOMPARE(chart.window(), 60000);
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 0);
    // And a later request for that mode is a no-op.
    feed(chart, t0 + 6000, 1000, 100);
    chart.setRelativeMode(true);
    // Had the request restarted the history, the ten samples just fed would be gone.
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 10);
}

void TestStatisticsChartWidget::legendToggles()
{
    StatisticsChartWidget &chart = *m_chart;
    SettingsManager *hub = SettingsManager::instance();
    auto *average = chart.findChild<QCheckBox *>(QStringLiteral("statisticsAverageLegendCheck"));
    // Changes the box from code, which emits toggled() as a click would, so the trace is hidden
    // and the setting stored through the same path.
    average->setChecked(false);
    QVERIFY(chart.plot()->graph(0)->visible());
    QVERIFY(!chart.plot()->graph(1)->visible());
    QVERIFY(chart.plot()->graph(2)->visible());
    QVERIFY(!hub->graphConfig().averageVisible);
    QVERIFY(hub->graphConfig().realtimeVisible);

    auto *realtime = chart.findChild<QCheckBox *>(QStringLiteral("statisticsRealtimeLegendCheck"));
    realtime->setChecked(false);
    QVERIFY(!chart.plot()->graph(0)->visible());
    QVERIFY(!hub->graphConfig().realtimeVisible);

    // Reflecting a configuration moves the boxes but persists nothing.
    QSignalSpy changes(hub, &SettingsManager::graphSettingsChanged);
    chart.applyGraphConfig(GraphConfig());
    QVERIFY(average->isChecked());
    QVERIFY(realtime->isChecked());
    QVERIFY(chart.plot()->graph(1)->visible());
    QCOMPARE(changes.count(), 0);
    // The chart shows the average again while the hub still has it switched off, which confirms
    // that the configuration was not stored.
    QVERIFY(!hub->graphConfig().averageVisible);
}

void TestStatisticsChartWidget::theme()
{
    StatisticsChartWidget &chart = *m_chart;
    auto *legend = chart.findChild<QWidget *>(QStringLiteral("statisticsLegend"));
    ThemeManager *themes = ThemeManager::instance();
    QVERIFY(legend->styleSheet().contains(QStringLiteral(":/Custom/Image/menu_checked_black")));
    QCOMPARE(chart.plot()->axisRect()->backgroundBrush().color(), themes->chartBackground());

    // The chart has to follow within this call: the checks below read style sheets and colours
    // without running the event loop.
    themes->setTheme(ThemeManager::Light);
    QVERIFY(legend->styleSheet().contains(QStringLiteral(":/Custom/Image/menu_checked_light")));
    QVERIFY(legend->styleSheet().contains(themes->chartAxisColor().name()));
    QCOMPARE(chart.plot()->axisRect()->backgroundBrush().color(), themes->chartBackground());
    // The margin outside the axis rectangle is the plot's own background.
    const QImage image = chart.plot()->toPixmap(300, 200).toImage();
    // With a left margin of 42 px and at least 20 px at the bottom, the pixel at (2, 198) of a 300
    // x 200 image lies outside the axis rectangle.
    QCOMPARE(image.pixelColor(2, 198), themes->chartBackground());
    QCOMPARE(chart.plot()->xAxis->basePen().color(), themes->chartBasePenColor());
    QCOMPARE(chart.plot()->yAxis->grid()->pen().color(), themes->chartBasePenColor());
    QCOMPARE(chart.plot()->xAxis->tickLabelColor(), themes->chartAxisColor());
    QCOMPARE(chart.plot()->findChild<QCPItemText *>()->color(), themes->chartAxisColor());
    QVERIFY(chart.findChild<QLabel *>(QStringLiteral("statisticsMaxTickLabel"))
                ->styleSheet()
                .contains(themes->chartAxisColor().name()));
    // The check marks the sheets name are there to draw.
    QVERIFY(!QImage(QStringLiteral(":/Custom/Image/menu_checked_light")).isNull());
    QVERIFY(!QImage(QStringLiteral(":/Custom/Image/menu_checked_black")).isNull());
}

// A sample appended on the chart's own thread skips the queue: it is in the store when
// appendSample() returns. Only the render waits for its timer.
void TestStatisticsChartWidget::ownThreadSamplesApplyAtOnce()
{
    StatisticsChartWidget &chart = *m_chart;
    m_now.store(t0 + 100);
    chart.appendSample(-10, -9, -11);
    m_now.store(t0 + 350);
    chart.appendSample(-12, -9, -11);
    const auto &raw = chart.sampleStore().rawSamples();
    QCOMPARE(int(raw.size()), 2);
    QCOMPARE(raw[0].time, t0 + 100);
    // The weight is the time since the previous sample, 350 - 100 = 250 ms.
    QCOMPARE(raw[1].weight, qint64(250));
    QVERIFY(chart.isRenderPending());
    QCOMPARE(chart.renderPeriod(), 200);
    // No render is called for here, so the points can appear only if the pending render's timer
    // fires.
    QTRY_COMPARE_WITH_TIMEOUT(drawn(chart, 0).values, (QVector<double> {-10, -12}), 10000);
}

void TestStatisticsChartWidget::rendersComeWhileSamplesKeepComing()
{
    // A reading every 5 ms makes a render due each time; renders must still
    // come at their period, not wait for a pause in the readings.
    StatisticsChartWidget &chart = *m_chart;
    QTimer meter;
    meter.setInterval(5);
    // The lambda moves the synthetic clock along with the real one, so samples are 5 ms apart
    // however late the timer fires. If each due sample restarted the wait, 200 ms without a
    // reading would never come and nothing would be drawn.
    connect(&meter, &QTimer::timeout, &chart, [this, &chart] {
        m_now += 5;
        chart.appendSample(-20, -19, -21);
    });
    meter.start();
    QTRY_VERIFY_WITH_TIMEOUT(!drawn(chart, 0).keys.isEmpty(), 10000);
    const int drawnFirst = drawn(chart, 0).keys.size();
    // More points than before prove a second render; the first alone could also have come from a
    // timer that was armed just once.
    QTRY_VERIFY_WITH_TIMEOUT(drawn(chart, 0).keys.size() > drawnFirst, 10000);
}

void TestStatisticsChartWidget::wallClockStepsChangeNothing_data()
{
    // The computer's clock is stepped after 7 and after 14 of 21 minutes
    // of readings.
    QTest::addColumn<qint64>("firstStepMs");
    QTest::addColumn<qint64>("secondStepMs");

    const qint64 hour = 3600000;
    QTest::newRow("set back an hour") << -hour << qint64(0);
    QTest::newRow("set forward an hour") << hour << qint64(0);
    QTest::newRow("set back an hour, then put right") << -hour << hour;
    QTest::newRow("set forward a day, then put right") << 24 * hour << -24 * hour;
}

void TestStatisticsChartWidget::wallClockStepsChangeNothing()
{
    QFETCH(qint64, firstStepMs);
    QFETCH(qint64, secondStepMs);

    // Two charts take the same readings every 100 ms; the wall clock that
    // one of them reads is stepped.
    qint64 monotonic = 5000;
    qint64 wall = t0;
    qint64 steadyWall = t0;
    StatisticsChartWidget stepped;
    stepped.setClockReadings([&wall] { return wall; }, [&monotonic] { return monotonic; });
    StatisticsChartWidget steady;
    steady.setClockReadings([&steadyWall] { return steadyWall; },
                            [&monotonic] { return monotonic; });

    const int period = 100;
    const int readings = 21 * 60000 / period;
    for (int i = 0; i < readings; ++i) {
        // Of the 12600 readings, number 4200 comes after 7 min and number 8400 after 14 min. The
        // step is added to the stepped chart's wall clock alone; the monotonic clock, which both
        // charts share, runs on evenly.
        if (i == readings / 3)
            wall += firstStepMs;
        if (i == 2 * readings / 3)
            wall += secondStepMs;
        monotonic += period;
        wall += period;
        steadyWall += period;
        // The values run through 50 steps and repeat every 5 s, so points that had slipped in time
        // would differ from the steady chart's in the comparison below.
        const double value = -20.0 - 0.1 * (i % 50);
        stepped.appendSample(value, value + 1.0, value - 1.0);
        steady.appendSample(value, value + 1.0, value - 1.0);
    }

    // 21 minutes of history: the last 10 of raw samples, and every second
    // bucket but the open one.
    const StatisticsSampleStore &store = stepped.sampleStore();
    QCOMPARE(store.historyMs(), qint64(readings - 1) * period);
    // Ten minutes at 100 ms are 6000 intervals, and the samples at both ends are kept, hence one
    // more.
    QCOMPARE(int(store.rawSamples().size()), 600000 / period + 1);
    // The readings run from t0 + 100 to t0 + 1260000. The last falls on a full second and so
    // closes the bucket before it, which makes 1260 completed ones.
    QCOMPARE(int(store.buckets(1).size()), readings * period / 1000);
    QCOMPARE(store.rawSamples().back().weight, qint64(period));

    // And the same as the chart whose clock was never touched holds.
    const StatisticsSampleStore &reference = steady.sampleStore();
    QCOMPARE(store.firstSampleTime(), reference.firstSampleTime());
    QCOMPARE(store.lastSampleTime(), reference.lastSampleTime());
    for (int level = 1; level < statisticsLevelCount; ++level)
        QCOMPARE(store.buckets(level).size(), reference.buckets(level).size());
    for (StatisticsChartWidget *chart : {&stepped, &steady}) {
        // With 21 min of history the window doubles from 1 to 16 min and is then capped at 30,
        // five steps in all; the sixth render draws the final window.
        chart->setXAxisRangeMs(1800000);
        for (int i = 0; i < 6; ++i)
            chart->renderChart();
    }
    QCOMPARE(stepped.window(), 1800000);
    for (int graph = 0; graph < 3; ++graph) {
        const Drawn drawnStepped = drawn(stepped, graph);
        const Drawn drawnSteady = drawn(steady, graph);
        // Makes sure there is something to compare: two empty traces would be equal as well.
        QVERIFY(drawnStepped.keys.size() > 1000);
        QCOMPARE(drawnStepped.keys, drawnSteady.keys);
        QCOMPARE(drawnStepped.values, drawnSteady.values);
    }
}

void TestStatisticsChartWidget::otherThreadSamplesArriveInOrder()
{
    StatisticsChartWidget &chart = *m_chart;
    MetaCallCounter posted;
    chart.installEventFilter(&posted);

    // A burst before the chart's thread gets to run: one queued drain
    // request, then every sample in the order appended.
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i) {
            m_now.fetch_add(1);
            chart.appendSample(-i, -i, -i);
        }
    });
    // The event loop has not run since the thread started, so all 1000 samples are still waiting
    // and none is in the store yet.
    producer.join();
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(int(chart.sampleStore().rawSamples().size()), 1000, 10000);
    // A thousand samples cost the chart's thread one event. A request for each sample would flood
    // its event queue at high reading rates.
    QCOMPARE(posted.count, 1);
    const auto &raw = chart.sampleStore().rawSamples();
    // The times rise by 1 ms from sample to sample although all were applied together later. A
    // sample is stamped when it is appended, on the producer's thread, and not when the queue is
    // drained.
    for (int i = 0; i < 1000; ++i) {
        QCOMPARE(raw[std::size_t(i)].value, double(-i));
        QCOMPARE(raw[std::size_t(i)].time, t0 + 1 + i);
    }

    // Later samples arrange a drain of their own; reset and start called
    // off the thread are carried out on it.
    std::thread second([&] { chart.appendSample(-1, -1, -1); });
    // The clock has not moved since the burst, so this sample repeats the time of the last one and
    // is still kept as a sample of its own.
    second.join();
    QTRY_COMPARE_WITH_TIMEOUT(int(chart.sampleStore().rawSamples().size()), 1001, 10000);
    QCOMPARE(posted.count, 2);
    std::thread resetter([&] { chart.clear(); });
    resetter.join();
    QTRY_COMPARE_WITH_TIMEOUT(int(chart.sampleStore().rawSamples().size()), 0, 10000);
    // Taken off before the counter, a local object, goes out of scope while the chart lives on.
    chart.removeEventFilter(&posted);
}

void TestStatisticsChartWidget::stoppedDrainResumesWithNextSample()
{
    StatisticsChartWidget &chart = *m_chart;
    std::thread producer([&] {
        for (int i = 0; i < 10; ++i) {
            m_now.fetch_add(1);
            chart.appendSample(-i, -i, -i);
        }
    });
    producer.join();
    // The drain request is taken (its timer starts), then rendering stops.
    QCoreApplication::processEvents();
    // Stops the drain while ten samples are still in the queue. The wait that follows is longer
    // than the 200 ms render period, so a timer left running would show itself by filling the
    // store.
    chart.stopRealtime();
    QTest::qWait(300);
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 0);

    std::thread next([&] {
        m_now.fetch_add(1);
        chart.appendSample(-10, -10, -10);
    });
    next.join();
    // All eleven arrive: the ten left behind by the stop were kept, and one new sample is enough
    // to arrange a drain again, which applies the older ones first.
    QTRY_COMPARE_WITH_TIMEOUT(int(chart.sampleStore().rawSamples().size()), 11, 10000);
    QCOMPARE(chart.sampleStore().rawSamples().back().value, -10.0);

    // A reset empties what is still waiting.
    std::thread late([&] { chart.appendSample(-1, -1, -1); });
    late.join();
    // Called while the late sample is queued and its drain request not yet handled. The wait gives
    // that request time to run, and it must then find nothing to apply.
    chart.resetChartData();
    QTest::qWait(300);
    QCOMPARE(int(chart.sampleStore().rawSamples().size()), 0);
}

void TestStatisticsChartWidget::queuedDrainAfterDeletionDoesNothing()
{
    std::thread producer([this] { m_chart->appendSample(-1, -1, -1); });
    producer.join();
    // The producer has stopped; the chart goes with its request still queued.
    m_chart.reset();
    // Runs the event loop for longer than a drain would take to fall due. There is no value to
    // compare; the test passes if nothing touches the deleted chart.
    QTest::qWait(250);
}

void TestStatisticsChartWidget::maxTickLabelWaitsWhileHidden()
{
    // Drops the chart made by init(), so that the one built below is the only chart that could
    // wake the event loop. That one belongs to the window, which deletes it.
    m_chart.reset();
    QWidget window;
    window.resize(900, 420);
    auto *chart = new StatisticsChartWidget(&window);
    chart->setGeometry(0, 0, 900, 420);
    // Hidden explicitly before the window is shown, because a child that was not would be shown
    // along with its parent.
    chart->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Hidden, the chart has nothing to lay out and must not keep the event
    // loop awake trying.
    int wakeUps = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const auto connection
        = connect(dispatcher, &QAbstractEventDispatcher::awake, [&wakeUps] { ++wakeUps; });
    QTest::qWait(300);
    // The lambda writes to a local variable and has no context object to end the connection, so it
    // must be cut before wakeUps goes out of scope.
    disconnect(connection);
    // The limit leaves room for the few events a newly shown window gets in 300 ms. A layout that
    // retried on every pass of the loop would go far beyond it.
    QVERIFY2(wakeUps < 50, qPrintable(QString::number(wakeUps)));

    chart->show();
    auto *label = chart->findChild<QLabel *>(QStringLiteral("statisticsMaxTickLabel"));
    auto *legend = chart->findChild<QWidget *>(QStringLiteral("statisticsLegend"));
    const QCPAxisRect *rect = chart->plot()->axisRect();
    // Right-aligned with the axis rectangle, just below it as far as the
    // plot's height allows.
    auto expectedY = [&] {
        // Evaluated afresh at each poll, as the plot's height, the label and the axis rectangle
        // may all still change while the layout settles.
        return qMin(chart->plot()->height() - label->height(),
                    rect->rect().bottom() + 2 + chart->plot()->xAxis->tickLengthOut());
    };
    // The label is placed once the plot has laid itself out, which takes passes of the event loop,
    // so the position is polled. An empty rectangle means that no layout has happened yet.
    QTRY_VERIFY_WITH_TIMEOUT(!rect->rect().isEmpty() && label->isVisible()
                                 && label->geometry().right() == rect->rect().right()
                                 && label->y() == expectedY(),
                             10000);
    QCOMPARE(label->text(), QStringLiteral("1 min"));
    QCOMPARE(legend->geometry().right(), rect->rect().right());
    QCOMPARE(legend->y(), 0);
    const auto *title = chart->plot()->findChild<QCPItemText *>();
    // The title starts at the left edge of the axis rectangle and 28 px above it, which is the
    // whole top margin.
    QCOMPARE(title->position->coords(), QPointF(rect->rect().left(), rect->rect().top() - 28));

    // And it follows a resize.
    chart->resize(600, 300);
    // The first condition keeps the check from passing on the old layout, where label and legend
    // were already aligned with the axis rectangle of the 900 px wide chart.
    QTRY_VERIFY_WITH_TIMEOUT(rect->rect().right() < 600
                                 && label->geometry().right() == rect->rect().right()
                                 && legend->geometry().right() == rect->rect().right(),
                             10000);
}

// The test class is declared in a source file and not in a header, so its moc output has to be
// included below for the meta-object code to be compiled.
QTEST_MAIN(TestStatisticsChartWidget)
#include "tst_statisticschartwidget.moc"
