// The analog dB meter: where values lie on its two scales, its ticks, the
// easing of its markers and the timer that drives it, and what it paints.

#include "configdir.h"
#include "dbmeterwidget.h"
#include "meterscale.h"
#include "thememanager.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Continuous::Internal;

namespace {

// These must equal the marker colours the widget paints, since pixels are compared exactly and a
// blended edge pixel does not count. The names differ from the setters: realtime goes with
// setAvgValue(), peak with setMeasuredValue() and average with setAverageValue().
const QColor realtimeColor(0, 204, 102);
const QColor peakColor(255, 51, 51);
const QColor averageColor(255, 214, 51);

// Where the legend's colour squares lie; markers are looked for elsewhere.
const QRect legendArea(0, 0, 262, 22);

// Counts the paint events that reach a widget, so a test can prove that something was repainted or
// that nothing was. Resetting count starts a new measurement.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes the event on, so the widget still paints as it would without the
    // counter.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Runs the easing to its end without waiting for the timer.
void settle(DbMeterWidget &meter)
{
    // The limit turns an easing that never ends into a failure instead of a hang. It is generous:
    // a gap of 100 shrinks to 0.01 within 33 steps of a quarter each, and one more step snaps.
    for (int i = 0; i < 1000 && meter.isAnimating(); ++i)
        meter.animationStep();
    QVERIFY(!meter.isAnimating());
}

// Counts the pixels that have exactly this colour. The legend is left out because its squares show
// the same colours even when no marker is drawn.
int countColor(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!legendArea.contains(x, y) && image.pixelColor(x, y) == color)
                ++count;
        }
    }
    return count;
}

// Finds the timer as a child object of the meter, which ties the test to the meter owning a
// QTimer. The result is null if there is none, so callers check it.
QTimer *animationTimer(DbMeterWidget &meter)
{
    return meter.findChild<QTimer *>();
}

} // namespace

// Each test builds its own meter, but the theme manager is one shared instance whose theme
// outlasts a test. A test that depends on colours therefore sets the theme itself.
class TestDbMeterWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valueToX_data();
    void valueToX();
    void ticksOfBothScales();
    void easingStepsAndSnaps();
    void easingMovesEveryMarker();
    void newTargetsDoNotRestartTheTimer();
    void timerSettlesAndNothingRepaintsAfterwards();
    void nonFiniteTargetIsIgnored_data();
    void nonFiniteTargetIsIgnored();
    void markersOutsideTheScaleAreNotDrawn_data();
    void markersOutsideTheScaleAreNotDrawn();
    void scaleSwitchKeepsTheMarkers();
    void paintsTheThemeColours();
    void scaleFollowsModeAndSize();
    void glidingRepaintsOnlyTheMarkers();

private:
    // The directory is deleted together with this object, so the path given to the override stays
    // valid through all tests.
    QTemporaryDir m_appDir;
};

void TestDbMeterWidget::initTestCase()
{
    // No theme style sheet is found here; the meter paints by itself.
    QVERIFY(m_appDir.isValid());
    setApplicationDirOverride(m_appDir.path());
}

void TestDbMeterWidget::valueToX_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("x");

    // The absolute scale spans 100 dB from -70 to 30: 15 + 70 / 100 x 400 = 295.
    QTest::newRow("0 dBm") << false << 15 << 400 << 0.0 << 295;
    QTest::newRow("scale start") << false << 15 << 400 << -70.0 << 15;
    // The end of the scale maps to left + width, one pixel beyond QRect::right(), which is 414
    // here.
    QTest::newRow("scale end") << false << 15 << 400 << 30.0 << 415;
    // 35 / 100 x 333 = 116.55 is cut to 116, giving 131; rounding would give 132.
    QTest::newRow("truncated, not rounded") << false << 15 << 333 << -35.0 << 131;
    QTest::newRow("relative 0 dB") << true << 15 << 400 << 0.0 << 215;
    QTest::newRow("relative start") << true << 15 << 400 << -10.0 << 15;
    QTest::newRow("relative end") << true << 15 << 400 << 10.0 << 415;
    // The relative scale spans 20 dB from -10 to 10: 0.5 / 20 x 977 = 24.425 is cut to 24, giving
    // 39.
    QTest::newRow("relative half dB") << true << 15 << 977 << -9.5 << 39;
}

void TestDbMeterWidget::valueToX()
{
    QFETCH(bool, relative);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(double, value);
    QFETCH(int, x);
    QCOMPARE(meterValueToX(QRect(left, 18, width, 64), value, relative), x);
}

void TestDbMeterWidget::ticksOfBothScales()
{
    const MeterTicks absolute = meterTicks(false);
    QCOMPARE(absolute.major.size(), 11);
    QCOMPARE(absolute.major.first(), -70.0);
    QCOMPARE(absolute.major.last(), 30.0);
    QCOMPARE(absolute.medium.size(), 10);
    QCOMPARE(absolute.medium.first(), -65.0);
    QCOMPARE(absolute.medium.last(), 25.0);
    // Of the 101 whole values from -70 to 30, the 21 multiples of 5 are major or medium ticks,
    // which leaves 80. The loop below makes sure none of those is drawn twice.
    QCOMPARE(absolute.minor.size(), 80);
    QCOMPARE(absolute.minor.first(), -69.0);
    QCOMPARE(absolute.minor.last(), 29.0);
    for (const double value : absolute.minor)
        QVERIFY2(std::fmod(value, 5.0) != 0.0, qPrintable(QString::number(value)));

    const MeterTicks relative = meterTicks(true);
    QCOMPARE(relative.major, (QVector<double> {-10, -8, -6, -4, -2, 0, 2, 4, 6, 8, 10}));
    QCOMPARE(relative.medium, (QVector<double> {-9, -7, -5, -3, -1, 1, 3, 5, 7, 9}));
    QCOMPARE(relative.minor.size(), 20);
    // Minor ticks lie on the halves, from -9.5 to 9.5, so they never meet the whole values of the
    // other two lists.
    for (int i = 0; i < relative.minor.size(); ++i)
        QCOMPARE(relative.minor.at(i), -9.5 + i);
}

void TestDbMeterWidget::easingStepsAndSnaps()
{
    DbMeterWidget meter;
    meter.setAvgValue(10.0);
    QVERIFY(meter.isAnimating());

    // Each step covers a quarter of the remaining distance.
    double expected = 0.0;
    // A new meter's marker starts at 0, so the gap runs 10, 7.5, 5.625 and a quarter of each is
    // the move.
    for (const double move : {2.5, 1.875, 1.40625}) {
        meter.animationStep();
        expected += move;
        QCOMPARE(meter.avgValue(), expected);
    }
    // 10 x 0.75^25 is the first gap within 0.01: 25 steps move, the 26th
    // snaps onto the target and ends the easing.
    for (int step = 4; step <= 25; ++step)
        meter.animationStep();
    // After 24 steps the gap is about 0.01003, still too wide, and after 25 about 0.0075. The gap
    // is tested before a move, so step 25 still moves and only the next one snaps.
    QVERIFY(meter.avgValue() != 10.0);
    QVERIFY(std::abs(10.0 - meter.avgValue()) <= 0.01);
    QVERIFY(meter.isAnimating());
    meter.animationStep();
    QCOMPARE(meter.avgValue(), 10.0);
    QVERIFY(!meter.isAnimating());
}

// The three markers ease independently in one step, each by a quarter of its own gap: -20 gives -5
// and -5 gives -1.25. One marker arriving early must not stop the others.
void TestDbMeterWidget::easingMovesEveryMarker()
{
    DbMeterWidget meter;
    meter.setAvgValue(-20.0);
    meter.setMeasuredValue(-5.0);
    meter.setAverageValue(0.005); // within the snap distance at once
    meter.animationStep();
    QCOMPARE(meter.avgValue(), -5.0);
    QCOMPARE(meter.measuredValue(), -1.25);
    QCOMPARE(meter.averageValue(), 0.005);
    // The timer runs until the last marker has arrived.
    settle(meter);
    QCOMPARE(meter.avgValue(), -20.0);
    QCOMPARE(meter.measuredValue(), -5.0);
    QCOMPARE(meter.averageValue(), 0.005);
}

void TestDbMeterWidget::newTargetsDoNotRestartTheTimer()
{
    // Readings come every few milliseconds; restarting the 16 ms timer with
    // each would keep it from ever firing.
    DbMeterWidget meter;
    QTimer *timer = animationTimer(meter);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 16);
    QVERIFY(!timer->isActive());
    meter.setAvgValue(-30.0);
    // Starting a running QTimer again stops it and registers it anew, so an unchanged id shows
    // that the later setters left it running. No event loop runs in between, so the timer cannot
    // fire during the comparison.
    const int id = timer->timerId();
    QVERIFY(id > 0);
    meter.setAvgValue(-30.0);
    meter.setAvgValue(-31.0);
    meter.setMeasuredValue(-10.0);
    meter.setAverageValue(-25.0);
    QCOMPARE(timer->timerId(), id);
}

void TestDbMeterWidget::timerSettlesAndNothingRepaintsAfterwards()
{
    DbMeterWidget meter;
    meter.resize(600, 100);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    PaintCounter paints(&meter);

    meter.setAvgValue(-12.0);
    meter.setMeasuredValue(-3.0);
    meter.setAverageValue(-8.0);
    // Here the real timer does the stepping while the event loop runs. The longest way, 12 dB,
    // takes 26 steps of 16 ms, a little over 400 ms; the long limit is for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(!meter.isAnimating(), 10000);
    QCOMPARE(meter.avgValue(), -12.0);
    QCOMPARE(meter.measuredValue(), -3.0);
    QCOMPARE(meter.averageValue(), -8.0);
    QVERIFY(paints.count > 0);

    // Settled: the same targets again, an unchanged scale and the passing of
    // time paint nothing.
    QTest::qWait(50);
    // The wait before this lets repaints still pending from the last step arrive, so they are not
    // counted as new ones.
    paints.count = 0;
    meter.setAvgValue(-12.0);
    // The tiny offset is a different double, yet it must count as the same target, so rounding
    // noise in a reading does not wake the timer.
    meter.setMeasuredValue(-3.0 + 1e-14);
    meter.setAverageValue(-8.0);
    meter.setRelativeMode(false);
    QVERIFY(!meter.isAnimating());
    // This is long enough for about twelve ticks of the 16 ms timer, had it been left running.
    QTest::qWait(200);
    QCOMPARE(paints.count, 0);
}

void TestDbMeterWidget::nonFiniteTargetIsIgnored_data()
{
    QTest::addColumn<QByteArray>("marker");
    QTest::addColumn<double>("value");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const char *marker : {"avgValue", "measuredValue", "averageValue"}) {
        QTest::addRow("%s NaN", marker) << QByteArray(marker) << nan;
        QTest::addRow("%s +inf", marker) << QByteArray(marker) << inf;
        QTest::addRow("%s -inf", marker) << QByteArray(marker) << -inf;
    }
}

// A gap to NaN or infinity never falls within the snap distance, so accepting such a target would
// keep the timer running forever. Both a resting and a moving marker are tried.
void TestDbMeterWidget::nonFiniteTargetIsIgnored()
{
    // The marker is set by its Qt property name, which lets one test cover all three.
    // setProperty() returns false for an undeclared name, so a misspelt row fails.
    QFETCH(QByteArray, marker);
    QFETCH(double, value);

    DbMeterWidget meter;
    // Settled: the marker stays and the timer does not start.
    QVERIFY(meter.setProperty(marker, -20.0));
    settle(meter);
    QVERIFY(meter.setProperty(marker, value));
    QVERIFY(!meter.isAnimating());
    QCOMPARE(meter.property(marker).toDouble(), -20.0);

    // Moving: the marker goes on to its last finite target and stops.
    QVERIFY(meter.setProperty(marker, 5.0));
    // One step takes the marker from -20 to -13.75, so the non-finite value arrives in mid-glide.
    meter.animationStep();
    QVERIFY(meter.setProperty(marker, value));
    settle(meter);
    QCOMPARE(meter.property(marker).toDouble(), 5.0);
}

void TestDbMeterWidget::markersOutsideTheScaleAreNotDrawn_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("realtime");
    QTest::addColumn<double>("peak");
    QTest::addColumn<double>("average");
    QTest::addColumn<bool>("realtimeDrawn");
    QTest::addColumn<bool>("peakDrawn");
    QTest::addColumn<bool>("averageDrawn");

    // Values just outside the scale would still land on the widget if drawn.
    QTest::newRow("all inside") << false << -20.0 << -10.0 << -40.0 << true << true << true;
    // Both ends belong to the scale. Realtime and average share 30 here, and each must still show
    // enough of its own colour.
    QTest::newRow("at both ends") << false << 30.0 << -70.0 << 30.0 << true << true << true;
    QTest::newRow("realtime far below")
        << false << -75.0 << -20.0 << -30.0 << false << true << true;
    // On a 600 pixel wide meter the bar is 577 wide, so 30.4 would lie at x = 15 + 579 = 594,
    // still visible. Only a check of the value itself keeps the marker away.
    QTest::newRow("realtime just above")
        << false << 30.4 << -20.0 << -30.0 << false << true << true;
    QTest::newRow("peak just above") << false << -20.0 << 30.3 << -30.0 << true << false << true;
    QTest::newRow("average just below")
        << false << -20.0 << -10.0 << -70.5 << true << true << false;
    QTest::newRow("relative inside") << true << 2.0 << 6.0 << -4.0 << true << true << true;
    QTest::newRow("relative at both ends") << true << 10.0 << -10.0 << 10.0 << true << true << true;
    QTest::newRow("relative realtime at 12 dB")
        << true << 12.0 << 6.0 << -4.0 << false << true << true;
    QTest::newRow("relative realtime just above")
        << true << 10.2 << 6.0 << -4.0 << false << true << true;
    QTest::newRow("relative peak just below")
        << true << 2.0 << -10.2 << -4.0 << true << false << true;
    QTest::newRow("relative average just above")
        << true << 2.0 << 6.0 << 10.2 << true << true << false;
    QTest::newRow("absolute values on the relative scale")
        << true << -20.0 << -11.0 << 11.0 << false << false << false;
}

void TestDbMeterWidget::markersOutsideTheScaleAreNotDrawn()
{
    QFETCH(bool, relative);
    QFETCH(double, realtime);
    QFETCH(double, peak);
    QFETCH(double, average);
    QFETCH(bool, realtimeDrawn);
    QFETCH(bool, peakDrawn);
    QFETCH(bool, averageDrawn);

    DbMeterWidget meter;
    meter.resize(600, 100);
    meter.setRelativeMode(relative);
    meter.setAvgValue(realtime);
    meter.setMeasuredValue(peak);
    meter.setAverageValue(average);
    settle(meter);

    const QImage image = meter.grab().toImage();
    // The pixel positions used here assume one image pixel per widget pixel; at a device pixel
    // ratio of 2 the image would be 1200 x 200 and the legend area would no longer fit.
    QCOMPARE(image.size(), QSize(600, 100));
    // A marker is a triangle of some hundred pixels in its colour.
    QCOMPARE(countColor(image, realtimeColor) > 50, realtimeDrawn);
    QCOMPARE(countColor(image, peakColor) > 50, peakDrawn);
    QCOMPARE(countColor(image, averageColor) > 50, averageDrawn);
    // Together with the checks above, a drawn marker needs more than 50 pixels and an absent one
    // exactly none. A clipped remnant of, say, 20 pixels fails in either case.
    QCOMPARE(countColor(image, realtimeColor) == 0, !realtimeDrawn);
    QCOMPARE(countColor(image, peakColor) == 0, !peakDrawn);
    QCOMPARE(countColor(image, averageColor) == 0, !averageDrawn);
}

// The mode changes only how values are laid out on the scale; it neither converts the marker
// values nor starts an easing.
void TestDbMeterWidget::scaleSwitchKeepsTheMarkers()
{
    DbMeterWidget meter;
    meter.setAvgValue(-3.0);
    meter.setMeasuredValue(4.0);
    settle(meter);
    meter.setRelativeMode(true);
    QVERIFY(meter.relativeMode());
    QVERIFY(!meter.isAnimating());
    QCOMPARE(meter.avgValue(), -3.0);
    QCOMPARE(meter.measuredValue(), 4.0);
    meter.setUnit(QStringLiteral("Watt"));
    QCOMPARE(meter.unit(), QStringLiteral("Watt"));
}

void TestDbMeterWidget::paintsTheThemeColours()
{
    struct Look
    {
        ThemeManager::Theme theme;
        QColor background;
        QColor bar;
    };
    const Look looks[] = {
        {ThemeManager::Light, QColor(0xF4, 0xF4, 0xF4), QColor(230, 230, 230)},
        {ThemeManager::Dark, QColor(0, 0, 0), QColor(20, 20, 20)},
    };

    DbMeterWidget meter;
    meter.resize(600, 100);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    PaintCounter paints(&meter);
    // These margins repeat the widget's own layout, here and in the two tests below, and must
    // change with it. At 600 pixels, -67.5 falls on x = 29, between the ticks at 26 and 32.
    const QRect scale = meter.rect().adjusted(15, 18, -8, -18);
    // Inside the bar between two minor ticks, below the shortest of them.
    const QPoint inBar(meterValueToX(scale, -67.5, false), scale.top() + 5 + 7);
    const QPoint outside(meter.width() - 3, meter.height() / 2);

    for (const Look &look : looks) {
        // Paints from showing the meter or from the previous round must not pass for the repaint
        // that this theme change causes.
        paints.count = 0;
        ThemeManager::instance()->setTheme(look.theme);
        QTRY_VERIFY(paints.count > 0); // the theme change repaints
        const QImage image = meter.grab().toImage();
        QCOMPARE(image.pixelColor(outside), look.background);
        QCOMPARE(image.pixelColor(inBar), look.bar);
    }
}

void TestDbMeterWidget::scaleFollowsModeAndSize()
{
    // The last check expects the dark bar colour, so the theme is set here rather than taken from
    // whichever test ran before.
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
    DbMeterWidget meter;
    meter.resize(600, 100);
    // The band of tick labels in the bar, away from the markers.
    const QRect labels(20, 40, 560, 20);
    const QImage absolute = meter.grab().toImage().copy(labels);
    meter.setRelativeMode(true);
    const QImage relative = meter.grab().toImage().copy(labels);
    QVERIFY(absolute != relative);
    // Switching back must give the identical picture, which shows that nothing of the relative
    // scale lingers.
    meter.setRelativeMode(false);
    QCOMPARE(meter.grab().toImage().copy(labels), absolute);

    // A wider meter stretches its bar to the new edge.
    meter.resize(900, 100);
    const QRect scale = meter.rect().adjusted(15, 18, -8, -18);
    // At 900 pixels this is x = 888, between the last minor tick at 883 and the end of the scale
    // at 892. A bar still sized for 600 would have ended at 591.
    const QPoint barEnd(scale.right() - 3, scale.top() + 5 + 14);
    QCOMPARE(meter.grab().toImage().pixelColor(barEnd), QColor(20, 20, 20));
}

void TestDbMeterWidget::glidingRepaintsOnlyTheMarkers()
{
    // Collects the union of all painted regions, so it does not matter whether the old and new
    // marker places are repainted in one event or several. A local class cannot have Q_OBJECT, and
    // overriding eventFilter() does not need it.
    class RegionRecorder : public QObject
    {
    public:
        explicit RegionRecorder(QWidget *widget) { widget->installEventFilter(this); }
        QRegion painted;

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    };

    DbMeterWidget meter;
    meter.resize(800, 100);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    meter.setAvgValue(-40.0);
    settle(meter);
    // Repaints left over from showing and settling must be delivered before the recorder is
    // attached, or they would add the whole meter to its region.
    QTest::qWait(50);
    RegionRecorder recorder(&meter);
    const QRect scale = meter.rect().adjusted(15, 18, -8, -18);
    const int from = meterValueToX(scale, -40.0, false);
    meter.setAvgValue(-39.0);
    // The step moves the marker from -40 to -39.75, only from x = 248 to 250, while the 20 dB
    // point checked below lies at 714.
    meter.animationStep();
    QTRY_VERIFY(!recorder.painted.isEmpty());
    // The old and the new place of the realtime marker, and nothing near the
    // far end of the scale.
    QVERIFY(recorder.painted.contains(QPoint(from, scale.top() - 5)));
    QVERIFY(recorder.painted.contains(
        QPoint(meterValueToX(scale, meter.avgValue(), false), scale.top() - 5)));
    QVERIFY(!recorder.painted.contains(QPoint(meterValueToX(scale, 20.0, false), scale.top())));
    // The realtime marker sits above the bar, so even at its own x the strip below the bar must
    // stay untouched.
    QVERIFY(!recorder.painted.contains(QPoint(from, scale.bottom() + 10)));
}

// Creates the application object that widgets need and runs the test slots. The moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestDbMeterWidget)
#include "tst_dbmeterwidget.moc"
