// The number edit's value rules, called directly.

#include "numeditrules.h"

#include <QtTest>

#include <limits>

using namespace Profile::NumRules;

// Checks the number edit's value rules as plain functions: rounding, formatting, 1-2-5 stepping,
// unit changes, suffix splitting and parsing. Qt Test pairs a slot with the one of the same name
// plus _data and calls it once for each row; QFETCH then copies that row's columns into locals. No
// state is kept between tests, so they can run in any order or alone. Doubles are compared with
// QCOMPARE's relative tolerance, so a result such as 1.3 need not match to the last bit, while
// texts must match exactly.
class TestNumEditRules : public QObject
{
    Q_OBJECT

private slots:
    // The suffix _data is what ties rows to a test. If only one of the two names is changed, the
    // test runs without rows and its first QFETCH aborts.
    void roundsHalvesAwayFromZero_data();
    void roundsHalvesAwayFromZero();
    void formatsValues_data();
    void formatsValues();
    void step125_data();
    void step125();
    void step125Sequences();
    void normalisesIntoBetterUnits_data();
    void normalisesIntoBetterUnits();
    void convertsBetweenUnits();
    void splitsUnitSuffixes_data();
    void splitsUnitSuffixes();
    void refusesNonFiniteNumbers_data();
    void refusesNonFiniteNumbers();
    void unitTable();
};

// The halves used here (2.5, 1.25, 12.125, 0.0625) are exact in binary, so they are true ties and
// not values just beside one. 12.125 at two decimals scales to 1212.5, goes to 1213 and comes back
// as 12.13.
void TestNumEditRules::roundsHalvesAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");

    // A row's values must have the column's exact type: 3 instead of 3.0 would be an int and would
    // not fit the double column.
    QTest::newRow("2.5 whole") << 2.5 << 0 << 3.0;
    // qRound gives -2 here.
    QTest::newRow("-2.5 whole") << -2.5 << 0 << -3.0;
    // Tells the rule apart from floor(x + 0.5), which gives 0 here.
    QTest::newRow("-0.5 whole") << -0.5 << 0 << -1.0;
    QTest::newRow("-3.5 whole") << -3.5 << 0 << -4.0;
    // Values that are not halves still go to the nearest whole number, on both sides of zero.
    QTest::newRow("2.4 whole") << 2.4 << 0 << 2.0;
    QTest::newRow("-2.4 whole") << -2.4 << 0 << -2.0;
    QTest::newRow("1.25 one decimal") << 1.25 << 1 << 1.3;
    QTest::newRow("-1.25 one decimal") << -1.25 << 1 << -1.3;
    QTest::newRow("-12.125 two decimals") << -12.125 << 2 << -12.13;
    QTest::newRow("12.125 two decimals") << 12.125 << 2 << 12.13;
    QTest::newRow("three decimals") << 0.0625 << 3 << 0.063;
    // A count of -1 means automatic. Rounding then returns the value untouched, whereas
    // formatValue() with -1 stops at six decimals.
    QTest::newRow("automatic keeps all") << 1.23456789 << -1 << 1.23456789;
}

void TestNumEditRules::roundsHalvesAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(roundToDecimals(value, decimals), expected);
    // With no decimals the expected value is the whole number itself, so the same rows also test
    // the helper for whole numbers.
    if (decimals == 0)
        QCOMPARE(roundHalfAwayFromZero(value), expected);
}

// With -1 the text has up to six decimals and no trailing zeros; with a fixed count it is padded,
// so 5.0 at two decimals is "5.00". String literals in a row are stored as QString and fit the
// expected column.
void TestNumEditRules::formatsValues_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("six decimals kept") << 0.000001 << -1 << "0.000001";
    QTest::newRow("whole without point") << 3.0 << -1 << "3";
    QTest::newRow("two decimals") << 12.34 << -1 << "12.34";
    QTest::newRow("one decimal") << 1.5 << -1 << "1.5";
    // Zeros may only be cut behind the point. Cutting them from a plain "10" would leave "1".
    QTest::newRow("zeros before the point stay") << 10.0 << -1 << "10";
    // Large values are written out in full, never in exponent form.
    QTest::newRow("large") << 40000000000.0 << -1 << "40000000000";
    QTest::newRow("below six decimals") << 0.0000001 << -1 << "0";
    // The seventh decimal is a 7, so the sixth goes up from 7 to 8.
    QTest::newRow("rounded at six") << 1.23456789 << -1 << "1.234568";
    QTest::newRow("negative") << -7.25 << -1 << "-7.25";
    // What rounds to zero loses its minus sign; "-0" must not appear. The last row asks the same
    // of a fixed count, where -0.001 gives "0.00".
    QTest::newRow("tiny negative is zero") << -0.0000001 << -1 << "0";
    QTest::newRow("fixed two") << 5.0 << 2 << "5.00";
    // Rounding halves to even would give "1.12" here, so the formatter has to follow the same
    // away-from-zero rule as roundToDecimals().
    QTest::newRow("fixed two rounds half up") << 1.125 << 2 << "1.13";
    QTest::newRow("fixed two negative half") << -1.125 << 2 << "-1.13";
    QTest::newRow("fixed zero") << 2.5 << 0 << "3";
    QTest::newRow("fixed zero negative") << -2.5 << 0 << "-3";
    QTest::newRow("fixed negative zero") << -0.001 << 2 << "0.00";
}

void TestNumEditRules::formatsValues()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, decimals), expected);
}

// The steps are 1, 2 and 5 times a power of ten. A value on a step moves to its neighbour, and one
// between two steps moves to the nearer end in the direction asked: 3 goes up to 5 and down to 2.
void TestNumEditRules::step125_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("up");
    QTest::addColumn<double>("down");

    QTest::newRow("1") << 1.0 << 2.0 << 0.5;
    QTest::newRow("2") << 2.0 << 5.0 << 1.0;
    QTest::newRow("5") << 5.0 << 10.0 << 2.0;
    QTest::newRow("10") << 10.0 << 20.0 << 5.0;
    QTest::newRow("3 between") << 3.0 << 5.0 << 2.0;
    QTest::newRow("7 between") << 7.0 << 10.0 << 5.0;
    QTest::newRow("1.5 between") << 1.5 << 2.0 << 1.0;
    // Exact powers of ten are where a decade found through log10 can come out one too low, so
    // large and small ones are both listed.
    QTest::newRow("1000 decade") << 1000.0 << 2000.0 << 500.0;
    QTest::newRow("1e6 decade") << 1e6 << 2e6 << 5e5;
    QTest::newRow("1e9 decade") << 1e9 << 2e9 << 5e8;
    QTest::newRow("0.001 decade") << 0.001 << 0.002 << 0.0005;
    QTest::newRow("0.1 decade") << 0.1 << 0.2 << 0.05;
    QTest::newRow("0.5") << 0.5 << 1.0 << 0.2;
    QTest::newRow("0.2") << 0.2 << 0.5 << 0.1;
    // Zero and negative values have no logarithm and are cases of their own. Up enters the scale
    // at 1 and down gives 0, so a step down from -3 actually raises the value.
    QTest::newRow("zero") << 0.0 << 1.0 << 0.0;
    QTest::newRow("negative") << -3.0 << 1.0 << 0.0;
}

void TestNumEditRules::step125()
{
    QFETCH(double, value);
    QFETCH(double, up);
    QFETCH(double, down);
    QCOMPARE(step125Up(value), up);
    QCOMPARE(step125Down(value), down);
}

void TestNumEditRules::step125Sequences()
{
    // Up through the decades from below zero, and down again to the bottom.
    QList<double> ups;
    // The value carries on from one loop into the next: eight steps up end at 200, and the way
    // down starts there, with 100 as its first result.
    double value = -1.0;
    for (int i = 0; i < 8; ++i)
        ups << (value = step125Up(value));
    // The outer parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(ups, (QList<double> {1, 2, 5, 10, 20, 50, 100, 200}));

    QList<double> downs;
    for (int i = 0; i < 8; ++i)
        downs << (value = step125Down(value));
    QCOMPARE(downs, (QList<double> {100, 50, 20, 10, 5, 2, 1, 0.5}));

    // Every power of ten moves on, none sticks on a log10 rounding.
    for (int exponent = -9; exponent <= 12; ++exponent) {
        // Only movement in the right direction is asked for here, not the exact step; the rows of
        // step125_data() fix the steps themselves.
        const double decade = std::pow(10.0, exponent);
        QVERIFY2(step125Up(decade) > decade, qPrintable(QString::number(exponent)));
        QVERIFY2(step125Down(decade) < decade, qPrintable(QString::number(exponent)));
    }
}

// A value moves up once it reaches the next unit's size and moves down when it is below 1,
// repeating while a better unit is offered. 2500000 kHz becomes 2500 MHz and then 2.5 GHz. One
// list runs from large to small and the other from small to large, so the result must not depend
// on the order of the offer.
void TestNumEditRules::normalisesIntoBetterUnits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<double>("expectedValue");
    QTest::addColumn<QString>("expectedUnit");

    const QStringList frequency {"GHz", "MHz", "kHz", "Hz"};
    const QStringList window {"us", "ms", "s", "min"};
    QTest::newRow("1500 MHz") << 1500.0 << "MHz" << frequency << 1.5 << "GHz";
    QTest::newRow("0.5 GHz") << 0.5 << "GHz" << frequency << 500.0 << "MHz";
    QTest::newRow("two steps up") << 2500000.0 << "kHz" << frequency << 2.5 << "GHz";
    QTest::newRow("two steps down") << 0.000002 << "GHz" << frequency << 2.0 << "kHz";
    QTest::newRow("999 MHz stays") << 999.0 << "MHz" << frequency << 999.0 << "MHz";
    QTest::newRow("larger not offered")
        << 1500.0 << "MHz" << QStringList {"MHz", "kHz"} << 1500.0 << "MHz";
    // The step above kHz is MHz. As that is not offered the value stays, even though GHz is in the
    // list.
    QTest::newRow("next larger must be offered")
        << 1500000.0 << "kHz" << QStringList {"GHz", "kHz"} << 1500000.0 << "kHz";
    QTest::newRow("smaller not offered") << 0.5 << "GHz" << QStringList {"GHz"} << 0.5 << "GHz";
    QTest::newRow("5000 ms") << 5000.0 << "ms" << window << 5.0 << "s";
    // The limit is the ratio of the two units, not a fixed 1000: 120 s is at least 60 and becomes
    // 2 min, while 30 s stays.
    QTest::newRow("120 s") << 120.0 << "s" << window << 2.0 << "min";
    QTest::newRow("30 s stays") << 30.0 << "s" << window << 30.0 << "s";
    QTest::newRow("0.5 s") << 0.5 << "s" << window << 500.0 << "ms";
    QTest::newRow("0.5 min") << 0.5 << "min" << window << 30.0 << "s";
    QTest::newRow("9990 us") << 9990.0 << "us" << window << 9.99 << "ms";
    // The limit itself already counts as reached.
    QTest::newRow("1000 ns exactly") << 1000.0 << "ns" << QStringList {"ns", "us"} << 1.0 << "us";
    // Zero is below 1 in every unit and would otherwise slide down to the smallest one. Negative
    // values keep their unit too.
    QTest::newRow("zero stays") << 0.0 << "GHz" << frequency << 0.0 << "GHz";
    QTest::newRow("negative stays") << -5.0 << "GHz" << frequency << -5.0 << "GHz";
    QTest::newRow("unit without family") << 1500.0 << "dB" << QStringList {"dB"} << 1500.0 << "dB";
}

void TestNumEditRules::normalisesIntoBetterUnits()
{
    QFETCH(double, value);
    QFETCH(QString, unit);
    QFETCH(QStringList, offered);
    QFETCH(double, expectedValue);
    QFETCH(QString, expectedUnit);
    // Value and unit are changed in place. They are this row's local copies, so the table is not
    // touched.
    normalise(&value, &unit, offered);
    QCOMPARE(value, expectedValue);
    QCOMPARE(unit, expectedUnit);
}

void TestNumEditRules::convertsBetweenUnits()
{
    QCOMPARE(convertUnit(1500.0, "us", "ms"), 1.5);
    QCOMPARE(convertUnit(10.0, "ms", "us"), 10000.0);
    QCOMPARE(convertUnit(2.0, "min", "s"), 120.0);
    QCOMPARE(convertUnit(1.5, "GHz", "MHz"), 1500.0);
    // The micro sign is accepted beside "us". The literal is read as UTF-8, so this file has to
    // stay saved in that encoding.
    QCOMPARE(convertUnit(3.0, "µs", "ns"), 3000.0);
    QCOMPARE(unitRatio("us", "ns"), 1000.0);
    QCOMPARE(unitRatio("h", "min"), 60.0);
    // Zero means that there is no ratio, either across families or for a unit without one, even
    // against itself. A caller that divides by the ratio has to test for it.
    QCOMPARE(unitRatio("GHz", "ms"), 0.0);
    QCOMPARE(unitRatio("dB", "dB"), 0.0);
}

// The number comes back without blanks and the unit in the spelling of the offered list, so "12
// khz" gives "kHz". A short unit can be the end of a longer one: taking "s" from "5 ms" would
// leave "5 m" as the number.
void TestNumEditRules::splitsUnitSuffixes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");

    const QStringList frequency {"GHz", "MHz", "kHz", "Hz"};
    const QStringList window {"us", "ms", "s", "min"};
    QTest::newRow("with blank") << " 1.5 GHz " << frequency << "1.5"
                                << "GHz";
    QTest::newRow("without blank") << "1500MHz" << frequency << "1500"
                                   << "MHz";
    QTest::newRow("ignoring case") << "12 khz" << frequency << "12"
                                   << "kHz";
    QTest::newRow("Hz after the longer ones") << "7 Hz" << frequency << "7"
                                              << "Hz";
    QTest::newRow("ms before s") << "5 ms" << window << "5"
                                 << "ms";
    QTest::newRow("s") << "5 s" << window << "5"
                       << "s";
    QTest::newRow("min") << "2 min" << window << "2"
                         << "min";
    QTest::newRow("no unit") << "42" << window << "42"
                             << "";
    // An empty number is no error at this stage; parseNumber() is what refuses it.
    QTest::newRow("only a unit") << "GHz" << frequency << ""
                                 << "GHz";
    // A suffix that is not offered stays in the number text.
    QTest::newRow("no units offered") << "5 dB" << QStringList() << "5 dB"
                                      << "";
}

void TestNumEditRules::splitsUnitSuffixes()
{
    QFETCH(QString, text);
    QFETCH(QStringList, units);
    QFETCH(QString, number);
    QFETCH(QString, unit);
    QString gotNumber;
    QString gotUnit;
    splitUnitSuffix(text, units, &gotNumber, &gotUnit);
    QCOMPARE(gotNumber, number);
    QCOMPARE(gotUnit, unit);
}

void TestNumEditRules::refusesNonFiniteNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("number") << "1.5" << true;
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("negative") << "-2" << true;
    QTest::newRow("inf") << "inf" << false;
    QTest::newRow("-inf") << "-inf" << false;
    QTest::newRow("nan") << "nan" << false;
    QTest::newRow("overflow") << "1e400" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("sign only") << "-" << false;
}

void TestNumEditRules::refusesNonFiniteNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    double value = 0.0;
    QCOMPARE(parseNumber(text, &value), accepted);
}

// Frequencies are counted in Hz and times in ms, so "min" has the factor 60000. An unknown unit
// gives 0.
void TestNumEditRules::unitTable()
{
    QCOMPARE(unitFactor("kHz"), 1000.0);
    QCOMPARE(unitFactor("ns"), 0.000001);
    QCOMPARE(unitFactor("us"), 0.001);
    QCOMPARE(unitFactor("µS"), 0.001);
    QCOMPARE(unitFactor("min"), 60000.0);
    QCOMPARE(unitFactor("h"), 3600000.0);
    QCOMPARE(unitFactor("dB"), 0.0);
    QCOMPARE(unitFactor("MS"), 0.0); // exact except for µs
    // The second argument is the step used when the unit has none of its own: ms and s ignore the
    // 5.0, GHz and dB return what was passed.
    QCOMPARE(unitStepSize("ms", 5.0), 10.0);
    QCOMPARE(unitStepSize("s", 5.0), 1.0);
    QCOMPARE(unitStepSize("GHz", 5.0), 5.0);
    QCOMPARE(unitStepSize("dB", 0.1), 0.1);
    // A family is listed from small to large and spells microseconds as "us", even when it was
    // asked for with the micro sign.
    QCOMPARE(unitFamily("MHz"), (QStringList {"Hz", "kHz", "MHz", "GHz"}));
    QCOMPARE(unitFamily("µs"), (QStringList {"ns", "us", "ms", "s", "min", "h"}));
    QVERIFY(unitFamily("dB").isEmpty());
    // ms lies between the two but is not offered, so it is skipped. With nothing smaller on offer
    // the result is an empty string.
    QCOMPARE(nearestSmallerOffered("s", {"us", "s"}), QString("us"));
    QCOMPARE(nearestSmallerOffered("us", {"us", "s"}), QString());
}

// Builds a main() without an application object, so the tested rules must not come to depend on
// one.
QTEST_APPLESS_MAIN(TestNumEditRules)
#include "tst_numeditrules.moc"
