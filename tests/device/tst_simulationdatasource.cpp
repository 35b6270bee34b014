/*
 * Checks the simulated power readings against a small model that computes the same values on its
 * own. A test seeds source and model alike, calls onTimerTick() by hand, takes the newest
 * measurementReady signal from a spy and compares its three numbers with the model's next tick.
 * Source and model must move in step: one model tick for each reading, and the same resets when a
 * setting or a restart clears the source's history. Only the last test lets the real timer run in
 * an event loop.
 */
#include "simulationdatasource.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <QtMath>
#include <QtTest>

#include <algorithm>
#include <numeric>

namespace {

// One reading, with the fields in the order of the signal's arguments.
struct Triple
{
    double power;
    double pk;
    double avg;
};

// The readings the source must give, worked out independently from the same
// noise seed: sine of 5 dB about -10 dBm over 5 s of simulated time, noise of
// +-0.5 dB from values 0..32767, the offset, and max/mean over the window.
class ReferenceModel
{
public:
    // Equal seeds give equal number sequences, which is what makes the noise predictable here.
    explicit ReferenceModel(quint32 seed)
        : m_noise(seed)
    {
    }

    // Draws one noise value per call, so an extra or left-out call would shift the noise of the
    // readings after it. The window must be at least 1, or the history would be empty when its
    // maximum is taken.
    Triple tick(int intervalMs, double offsetDb, int window)
    {
        // Time moves before the sine is taken, so the first reading at 5 ms is 5 * sin(2 * pi * 5
        // / 5000) - 10, about -9.97, plus noise, and not the value at phase zero.
        m_elapsedMs += intervalMs;
        // The upper bound is exclusive. A draw of 0 becomes -0.5 dB and 32767 becomes +0.5 dB.
        const double r = m_noise.bounded(32768);
        const double power
            = 5.0 * qSin(2.0 * M_PI * m_elapsedMs / 5000.0) - 10.0 + (r / 32767.0 - 0.5) + offsetDb;
        // The stored value already includes the offset, so a later offset change leaves older
        // readings in the window as they were.
        m_history.append(power);
        while (m_history.size() > window)
            m_history.removeFirst();
        const double pk = *std::max_element(m_history.cbegin(), m_history.cend());
        const double avg
            = std::accumulate(m_history.cbegin(), m_history.cend(), 0.0) / m_history.size();
        return {power, pk, avg};
    }

    // Puts time and history back but lets the noise sequence run on, as the source is expected to
    // do on start().
    void restart()
    {
        m_elapsedMs = 0;
        m_history.clear();
    }

    // Used when the averaging count changes: the window starts afresh while simulated time goes
    // on.
    void clearHistory() { m_history.clear(); }

private:
    QRandomGenerator m_noise;
    int m_elapsedMs = 0;
    QVector<double> m_history;
};

double sineAt(int elapsedMs)
{
    return 5.0 * qSin(2.0 * M_PI * elapsedMs / 5000.0) - 10.0;
}

Triple lastTriple(const QSignalSpy &spy)
{
    // Needs at least one recorded signal, since last() may not be called on an empty list.
    const QList<QVariant> args = spy.last();
    return {args.at(0).toDouble(), args.at(1).toDouble(), args.at(2).toDouble()};
}

// An empty text when the two triples agree, else what differs.
QString tripleMismatch(const Triple &actual, const Triple &expected)
{
    QStringList differences;
    auto check = [&](const char *name, double a, double e) {
        // The small absolute tolerance allows for rounding when the two sides compute in a
        // different order.
        if (qAbs(a - e) >= 1e-9)
            differences << QStringLiteral("%1 %2, expected %3")
                               .arg(QLatin1String(name))
                               .arg(a, 0, 'g', 12)
                               .arg(e, 0, 'g', 12);
    };
    check("power", actual.power, expected.power);
    check("pk", actual.pk, expected.pk);
    check("avg", actual.avg, expected.avg);
    return differences.join(QLatin1String("; "));
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in and so has
// to stand in the test itself.
#define COMPARE_TRIPLE(actual, expected)                                                           \
    do {                                                                                           \
        const QString mismatch = tripleMismatch((actual), (expected));                             \
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));                                        \
    } while (false)

// The timer is found as a child object of the source, which gives the tests its interval and state
// without an accessor.
QTimer *timerOf(SimulationDataSource &source)
{
    return source.findChild<QTimer *>();
}

} // namespace

class TestSimulationDataSource : public QObject
{
    Q_OBJECT

private slots:
    void noiseStaysWithinHalfDecibel();
    void readingsMatchReference_data();
    void readingsMatchReference();
    void settingChangesWhileRunning();
    void frequencyAndRelativeChangeNothing();
    void startRestartsPhaseAndHistory();
    void timerDrivesReadingsUntilStopped();
};

// Ticks are driven by hand (the timer runs but no event loop does), so
// simulated time is exact: one timer interval per tick.
void TestSimulationDataSource::noiseStaysWithinHalfDecibel()
{
    SimulationDataSource source;
    QSignalSpy spy(&source, &SimulationDataSource::measurementReady);
    source.start();

    const int ticks = 3000;
    // Both start beyond the opposite end of the band, so the first noise value replaces them both.
    double lowest = 1.0;
    double highest = -1.0;
    for (int i = 1; i <= ticks; ++i) {
        source.onTimerTick();
        const Triple t = lastTriple(spy);
        // With the default 5 ms gate, tick i lies at 5 * i ms; taking off the sine there leaves
        // the noise. The 3000 ticks cover 15 s, three full periods.
        const double noise = t.power - sineAt(5 * i);
        QVERIFY2(noise >= -0.5 - 1e-9 && noise <= 0.5 + 1e-9,
                 qPrintable(QStringLiteral("tick %1: noise %2 dB").arg(i).arg(noise)));
        lowest = std::min(lowest, noise);
        highest = std::max(highest, noise);
        // The default window holds one reading, so peak and average equal the power.
        QCOMPARE(t.pk, t.power);
        QCOMPARE(t.avg, t.power);
    }
    QCOMPARE(spy.count(), ticks);
    // The noise really is spread over the whole band, not stuck at one end.
    QVERIFY(lowest < -0.4);
    QVERIFY(highest > 0.4);

    // The first reading with the default 5 ms gate is about -9.97 dBm.
    const double first = spy.first().at(0).toDouble();
    QVERIFY(qAbs(first - sineAt(5)) <= 0.5);
    QVERIFY(first > -10.47 && first < -9.46);
}

void TestSimulationDataSource::readingsMatchReference_data()
{
    QTest::addColumn<int>("gate");
    QTest::addColumn<int>("expectedInterval");
    QTest::addColumn<int>("avgCount");
    QTest::addColumn<int>("expectedWindow");
    QTest::addColumn<double>("offset");

    QTest::newRow("defaults") << 5 << 5 << 1 << 1 << 0.0;
    QTest::newRow("window of 4") << 5 << 5 << 4 << 4 << 0.0;
    // This window never fills, so the average is over the readings so far, from 1 up to 20.
    QTest::newRow("window of 50 over 20 ticks") << 5 << 5 << 50 << 50 << 0.0;
    QTest::newRow("gate 0 is a 1 ms tick") << 0 << 1 << 1 << 1 << 0.0;
    QTest::newRow("negative gate is a 1 ms tick") << -20 << 1 << 3 << 3 << 0.0;
    // Steps of 1250 ms land on the sine's extremes and zero crossings: -5, -10, -15 and -10 dBm
    // before noise.
    QTest::newRow("quarter-period gate") << 1250 << 1250 << 2 << 2 << 0.0;
    QTest::newRow("count 0 is a window of 1") << 5 << 5 << 0 << 1 << 0.0;
    QTest::newRow("negative count is a window of 1") << 5 << 5 << -7 << 1 << 0.0;
    QTest::newRow("offset +3 dB") << 5 << 5 << 4 << 4 << 3.0;
    QTest::newRow("offset -12.5 dB") << 200 << 200 << 3 << 3 << -12.5;
}

void TestSimulationDataSource::readingsMatchReference()
{
    QFETCH(int, gate);
    QFETCH(int, expectedInterval);
    QFETCH(int, avgCount);
    QFETCH(int, expectedWindow);
    QFETCH(double, offset);

    const quint32 seed = 4711;
    SimulationDataSource source;
    source.seedNoise(seed);
    source.setGate(gate);
    source.setAvgCount(avgCount);
    source.setOffset(offset);
    QCOMPARE(timerOf(source)->interval(), expectedInterval);

    QSignalSpy spy(&source, &SimulationDataSource::measurementReady);
    ReferenceModel reference(seed);
    source.start();
    for (int i = 0; i < 20; ++i) {
        source.onTimerTick();
        const QString mismatch = tripleMismatch(
            lastTriple(spy), reference.tick(expectedInterval, offset, expectedWindow));
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("tick %1: %2").arg(i + 1).arg(mismatch)));
    }
}

void TestSimulationDataSource::settingChangesWhileRunning()
{
    const quint32 seed = 99;
    SimulationDataSource source;
    source.seedNoise(seed);
    source.setAvgCount(4);
    QSignalSpy spy(&source, &SimulationDataSource::measurementReady);
    ReferenceModel reference(seed);
    source.start();

    // Returns the mismatch as text, because QVERIFY2 cannot be used in a lambda that returns a
    // value. The STEP macro does the check in the test function.
    auto step = [&](int interval, double offset, int window) {
        source.onTimerTick();
        return tripleMismatch(lastTriple(spy), reference.tick(interval, offset, window));
    };
#define STEP(interval, offset, window)                                                             \
    do {                                                                                           \
        const QString mismatch = step((interval), (offset), (window));                             \
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));                                        \
    } while (false)

    for (int i = 0; i < 4; ++i)
        STEP(5, 0.0, 4);

    // The same count again keeps the window; a new count starts it afresh.
    source.setAvgCount(4);
    STEP(5, 0.0, 4);
    source.setAvgCount(8);
    reference.clearHistory();
    STEP(5, 0.0, 8);
    QCOMPARE(lastTriple(spy).pk, lastTriple(spy).power);
    QCOMPARE(lastTriple(spy).avg, lastTriple(spy).power);
    // With the reading before them these make ten, so the window of 8 fills and drops its two
    // oldest.
    for (int i = 0; i < 9; ++i)
        STEP(5, 0.0, 8);

    // The offset applies from the next reading on; readings already in the
    // window keep theirs.
    source.setOffset(3.0);
    STEP(5, 3.0, 8);
    STEP(5, 3.0, 8);

    // A new gate changes the tick period and how far simulated time moves per
    // tick; the same gate again changes nothing.
    source.setGate(40);
    QCOMPARE(timerOf(source)->interval(), 40);
    QVERIFY(timerOf(source)->isActive());
    // The 17 ticks so far add up to 85 ms, so this reading is at 125 ms, the next at 165 ms and
    // the last at 166 ms.
    STEP(40, 3.0, 8);
    source.setGate(40);
    STEP(40, 3.0, 8);
    source.setGate(1);
    QCOMPARE(timerOf(source)->interval(), 1);
    STEP(1, 3.0, 8);
}

void TestSimulationDataSource::frequencyAndRelativeChangeNothing()
{
    SimulationDataSource plain;
    SimulationDataSource changed;
    // The same seed makes the two sources comparable reading by reading, so a difference can only
    // come from the settings changed below.
    plain.seedNoise(7);
    changed.seedNoise(7);
    QSignalSpy plainSpy(&plain, &SimulationDataSource::measurementReady);
    QSignalSpy changedSpy(&changed, &SimulationDataSource::measurementReady);
    plain.start();
    changed.start();

    const QList<double> frequencies {2.4e9, 1e6, 0.0, -5.0, 40e9};
    for (int i = 0; i < frequencies.size(); ++i) {
        changed.setFrequency(frequencies.at(i));
        changed.setRelative(i % 2 == 0);
        plain.onTimerTick();
        changed.onTimerTick();
    }
    QCOMPARE(changedSpy.count(), frequencies.size());
    // Compares the complete recorded signals, so peak and average are covered as well as power.
    QCOMPARE(changedSpy, plainSpy);
}

void TestSimulationDataSource::startRestartsPhaseAndHistory()
{
    const quint32 seed = 12345;
    SimulationDataSource source;
    source.seedNoise(seed);
    source.setAvgCount(5);
    source.setGate(100);
    QSignalSpy spy(&source, &SimulationDataSource::measurementReady);
    ReferenceModel reference(seed);

    source.start();
    for (int i = 0; i < 7; ++i) {
        source.onTimerTick();
        COMPARE_TRIPLE(lastTriple(spy), reference.tick(100, 0.0, 5));
    }
    source.stop();

    // Stopped: a tick (a timeout already queued, say) produces nothing.
    source.onTimerTick();
    // The ignored tick must not use up a noise value either: the model draws none for it, and the
    // comparisons after the restart would then fail.
    QCOMPARE(spy.count(), 7);

    source.start();
    reference.restart();
    for (int i = 0; i < 3; ++i) {
        source.onTimerTick();
        COMPARE_TRIPLE(lastTriple(spy), reference.tick(100, 0.0, 5));
    }
    // Index 7 is the first reading after the restart. Its peak equals its power only if the five
    // readings from before are gone.
    QCOMPARE(spy.at(7).at(1).toDouble(), spy.at(7).at(0).toDouble());

    // Settings changed while stopped hold after the next start.
    source.stop();
    source.setOffset(-2.0);
    source.setAvgCount(2);
    source.start();
    reference.restart();
    source.onTimerTick();
    COMPARE_TRIPLE(lastTriple(spy), reference.tick(100, -2.0, 2));
}

void TestSimulationDataSource::timerDrivesReadingsUntilStopped()
{
    SimulationDataSource source;
    source.setGate(2);
    QSignalSpy spy(&source, &SimulationDataSource::measurementReady);

    // Nothing before start, not even from a stray tick.
    source.onTimerTick();
    QCOMPARE(spy.count(), 0);
    QVERIFY(!timerOf(source)->isActive());

    source.start();
    // Runs the event loop until five readings have come, and fails only after 10 s, so a slow
    // machine does not break the test.
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 5, 10000);
    // The sine and noise together stay within -15.5 and -4.5 dBm; the limits leave half a decibel
    // beyond that.
    for (const QList<QVariant> &args : qAsConst(spy))
        QVERIFY(args.at(0).toDouble() > -16.0 && args.at(0).toDouble() < -4.0);

    source.stop();
    QVERIFY(!timerOf(source)->isActive());
    const int count = spy.count();
    // Waits with the event loop running for about 25 tick periods, so a timer that was still
    // active would show up in the count.
    QTest::qWait(50);
    QCOMPARE(spy.count(), count);
}

// Timers and signals need only a core application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSimulationDataSource)
#include "tst_simulationdatasource.moc"
