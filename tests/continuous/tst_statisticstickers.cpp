// The statistics chart's axis tickers and time labels, through the tickers'
// public generate() as the axis calls it.

#include "offsetanchoredticker.h"
#include "timeaxisticker.h"

#include <QtTest>

using namespace Continuous::Internal;

namespace {

struct Generated
{
    QVector<double> ticks;
    QVector<QString> labels;
};

// The C locale keeps the machine's regional settings out of the number text, so expected labels
// can be written with a plain decimal point. Sub-ticks are collected only to be dropped, and
// out.labels runs parallel to out.ticks.
Generated generate(QCPAxisTicker &ticker, double lower, double upper)
{
    Generated out;
    QVector<double> subTicks;
    ticker.generate(QCPRange(lower, upper), QLocale::c(), QLatin1Char('g'), 6, out.ticks, &subTicks,
                    &out.labels);
    return out;
}

// Both ends are included: steps(-70, 30, 10) gives eleven values. The 1e-9 slack keeps the last
// one when repeated addition lands slightly above the end. The step must be positive, or the loop
// does not finish.
QVector<double> steps(double from, double to, double step)
{
    QVector<double> values;
    for (double v = from; v <= to + 1e-9; v += step)
        values.append(v);
    return values;
}

// Exposes the tick rule for a step the base class would not accept.
class ProbeTicker : public OffsetAnchoredTicker
{
public:
    using OffsetAnchoredTicker::OffsetAnchoredTicker;
    // Calls the protected createTickVector() directly, so the step passes through neither
    // setTickStep(), which refuses zero and negative values, nor the trimming in generate().
    QVector<double> ticksFor(double step, double lower, double upper)
    {
        return createTickVector(step, QCPRange(lower, upper));
    }
};

} // namespace

class TestStatisticsTickers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each _data slot first and then its partner once per row. The partner fetches
    // columns by name and type, so both sides must agree.
    void offsetTicks_data();
    void offsetTicks();
    void offsetTickerWithoutStep();
    void timeLabels_data();
    void timeLabels();
    void formatLabel_data();
    void formatLabel();
};

void TestStatisticsTickers::offsetTicks_data()
{
    QTest::addColumn<double>("anchor");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QVector<double>>("ticks");

    QTest::newRow("default absolute axis: eleven ticks")
        << 30.0 << 10.0 << -70.0 << 30.0 << steps(-70, 30, 10);
    QTest::newRow("relative default: every 2 dB")
        << 10.0 << 2.0 << -10.0 << 10.0 << steps(-10, 10, 2);
    QTest::newRow("negative top") << -20.0 << 5.0 << -70.0 << -20.0 << steps(-70, -20, 5);
    // Ticks count from the anchor, not from the bottom of the range.
    QTest::newRow("range not on the step gets its top")
        << 0.0 << 10.0 << -25.0 << 17.0 << QVector<double> {-20, -10, 0, 10, 17};
    // The multiples of 10 nearest to this range are 0 and 10, and both lie outside 1 to 9, which
    // leaves the top alone.
    QTest::newRow("range narrower than a step has only its top")
        << 0.0 << 10.0 << 1.0 << 9.0 << QVector<double> {9};
}

void TestStatisticsTickers::offsetTicks()
{
    QFETCH(double, anchor);
    QFETCH(double, step);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QVector<double>, ticks);

    OffsetAnchoredTicker ticker(anchor);
    ticker.setTickStep(step);
    // With ssNone the axis uses the step exactly as set. Another strategy could change it to suit
    // the range, and the expected ticks would no longer apply.
    ticker.setScaleStrategy(QCPAxisTickerFixed::ssNone);
    const Generated out = generate(ticker, lower, upper);
    // A failed QCOMPARE leaves the function, so the loop below cannot index past the end of
    // out.ticks.
    QCOMPARE(out.ticks.size(), ticks.size());
    for (int i = 0; i < ticks.size(); ++i)
        QVERIFY2(qAbs(out.ticks.at(i) - ticks.at(i)) < 1e-9,
                 qPrintable(QStringLiteral("tick %1: %2").arg(i).arg(out.ticks.at(i))));
    // The top must be a tick even when it is off the step, as 17 is in the range -25 to 17.
    QCOMPARE(out.ticks.last(), upper);
}

void TestStatisticsTickers::offsetTickerWithoutStep()
{
    ProbeTicker ticker(30.0);
    QVERIFY(ticker.ticksFor(0.0, -70, 30).isEmpty());
    QVERIFY(ticker.ticksFor(-5.0, -70, 30).isEmpty());
}

// Eleven ticks spread evenly from 1 to the window fit these labels. For 200 ms the spacing is 199
// / 10 = 19.9, so tick 2 is at 1 + 2 * 19.9 = 40.8. Every second tick is labelled, except that the
// last stays empty, and the first reads 0 although it stands at 1.
void TestStatisticsTickers::timeLabels_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("30 s") << 30000 << QStringList {"0 s",  "", "6 s",  "", "12 s", "",
                                                   "18 s", "", "24 s", "", ""};
    QTest::newRow("1 min") << 60000 << QStringList {"0 min",   "", "0.2 min", "", "0.4 min", "",
                                                    "0.6 min", "", "0.8 min", "", ""};
    QTest::newRow("24 h") << 86400000 << QStringList {"0 h",    "", "4.8 h",  "", "9.6 h", "",
                                                      "14.4 h", "", "19.2 h", "", ""};
    QTest::newRow("200 ms") << 200 << QStringList {"0 ms",     "", "40.8 ms",  "", "80.6 ms", "",
                                                   "120.4 ms", "", "160.2 ms", "", ""};
}

void TestStatisticsTickers::timeLabels()
{
    QFETCH(int, window);
    QFETCH(QStringList, labels);

    TimeAxisTicker ticker(window);
    // Integer division would give 0 for a window below 10 ms, and a fixed ticker refuses that
    // step, hence the lower limit of 1.
    ticker.setTickStep(qMax(window / 10, 1));
    ticker.setScaleStrategy(QCPAxisTickerFixed::ssNone);
    const Generated out = generate(ticker, 1, window);
    QCOMPARE(out.ticks.size(), 11);
    QCOMPARE(out.ticks.first(), 1.0);
    QCOMPARE(out.ticks.last(), double(window));
    QCOMPARE(QStringList(out.labels.toList()), labels);
}

// The range picks the unit and the value is then converted to it. The rows pin the changeovers:
// 999 is still ms, 1000 is s, 60000 is min and 3600000 is h.
void TestStatisticsTickers::formatLabel_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("max label 30 s") << 30000 << 30000.0 << "30 s";
    QTest::newRow("max label 1 min") << 60000 << 60000.0 << "1 min";
    QTest::newRow("max label 1.5 min") << 90000 << 90000.0 << "1.5 min";
    QTest::newRow("max label 24 h") << 86400000 << 86400000.0 << "24 h";
    QTest::newRow("max label 200 ms") << 200 << 200.0 << "200 ms";
    // Trimming stops once the point is gone: 10, not 1.
    QTest::newRow("whole tens keep their zero") << 30000 << 10000.0 << "10 s";
    QTest::newRow("hundreds keep their zeros") << 999 << 100.0 << "100 ms";
    QTest::newRow("zero") << 1000 << 0.0 << "0 s";
    // 5000000 / 3600000 is 1.388..., shown as 1.4. The value may exceed the range.
    QTest::newRow("one decimal, rounded") << 3600000 << 5000000.0 << "1.4 h";
    QTest::newRow("just below a second is ms") << 999 << 998.0 << "998 ms";
}

void TestStatisticsTickers::formatLabel()
{
    QFETCH(int, range);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatTimeTickLabel(range, value), text);
}

QTEST_APPLESS_MAIN(TestStatisticsTickers)
#include "tst_statisticstickers.moc"
