/*
 * Pins down the exact text that powers in dBm, readout numbers and time windows are turned into.
 * Three tests are table-driven: Qt Test calls the function whose name ends in _data first, then
 * runs the matching test once per row. The column names and types declared there must therefore
 * agree with what the test fetches. The rows share no state, so they can be added or reordered
 * freely.
 */
#include "powerformat.h"

#include <QtTest>

#include <limits>

using namespace Continuous::Internal;

class TestPowerFormat : public QObject
{
    Q_OBJECT

private slots:
    void wattPrefixes_data();
    void wattPrefixes();
    void wattWithUnit();
    void readoutNumber_data();
    void readoutNumber();
    void windowText_data();
    void windowText();
};

// Expected values follow from mW = 10^(dBm/10), so a step of 30 dB is a factor of 1000 and moves
// the text to the next prefix. Numbers are listed here without padding; the test adds it.
void TestPowerFormat::wattPrefixes_data()
{
    QTest::addColumn<double>("dbm");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");

    // 10^3 mW is one watt, yet milliwatt stays the unit and the number simply grows.
    QTest::newRow("30 dBm has no plain watt")
        << 30.0 << QStringLiteral("1000.00") << QStringLiteral("mW");
    QTest::newRow("20 dBm") << 20.0 << QStringLiteral("100.00") << QStringLiteral("mW");
    // Each boundary itself belongs to the larger prefix.
    QTest::newRow("0 dBm boundary") << 0.0 << QStringLiteral("1.00") << QStringLiteral("mW");
    // 10^-0.001 mW is 0.99770 mW, which is shown in the smaller unit as 997.70.
    QTest::newRow("just below 0 dBm") << -0.01 << QStringLiteral("997.70") << QStringLiteral("µW");
    // The prefix follows the power itself, not its rounded number.
    QTest::newRow("a hair below 0 dBm rounds up to 1000.00 µW")
        << -0.00001 << QStringLiteral("1000.00") << QStringLiteral("µW");
    QTest::newRow("-25 dBm") << -25.0 << QStringLiteral("3.16") << QStringLiteral("µW");
    QTest::newRow("-30 dBm boundary") << -30.0 << QStringLiteral("1.00") << QStringLiteral("µW");
    QTest::newRow("just below -30 dBm")
        << -30.1 << QStringLiteral("977.24") << QStringLiteral("nW");
    QTest::newRow("-35 dBm") << -35.0 << QStringLiteral("316.23") << QStringLiteral("nW");
    QTest::newRow("-60 dBm boundary") << -60.0 << QStringLiteral("1.00") << QStringLiteral("nW");
    QTest::newRow("just below -60 dBm")
        << -60.1 << QStringLiteral("977.24") << QStringLiteral("pW");
    QTest::newRow("-90 dBm boundary") << -90.0 << QStringLiteral("1.00") << QStringLiteral("pW");
    QTest::newRow("just below -90 dBm")
        << -90.1 << QStringLiteral("977.24") << QStringLiteral("fW");
    QTest::newRow("-100 dBm") << -100.0 << QStringLiteral("100.00") << QStringLiteral("fW");
    QTest::newRow("-120 dBm boundary") << -120.0 << QStringLiteral("1.00") << QStringLiteral("fW");
    QTest::newRow("just below -120 dBm")
        << -120.1 << QStringLiteral("977.24") << QStringLiteral("aW");
    QTest::newRow("-130 dBm") << -130.0 << QStringLiteral("100.00") << QStringLiteral("aW");
    // 10^-20 mW is 0.00001 aW. With no smaller prefix to move to, two decimals leave only zeros.
    QTest::newRow("-200 dBm stays in aW")
        << -200.0 << QStringLiteral("0.00") << QStringLiteral("aW");
}

void TestPowerFormat::wattPrefixes()
{
    QFETCH(double, dbm);
    QFETCH(QString, number);
    QFETCH(QString, unit);

    const WattText text = formatDbmAsWatt(dbm);
    // The number comes right-aligned in ten characters, so "1.00" must carry six leading spaces.
    QCOMPARE(text.number, number.rightJustified(10, QLatin1Char(' ')));
    QCOMPARE(text.unit, unit);
}

// Unlike the separate number, the joined text has no padding, just one space before the unit.
void TestPowerFormat::wattWithUnit()
{
    QCOMPARE(formatDbmAsWattWithUnit(20.0), QStringLiteral("100.00 mW"));
    QCOMPARE(formatDbmAsWattWithUnit(0.0), QStringLiteral("1.00 mW"));
    QCOMPARE(formatDbmAsWattWithUnit(-35.0), QStringLiteral("316.23 nW"));
}

void TestPowerFormat::readoutNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("shown");

    const double infinity = std::numeric_limits<double>::infinity();
    QTest::newRow("padded to its field") << 20.0 << QStringLiteral("    100.00") << true;
    QTest::newRow("signed") << 3.0 << QStringLiteral("+3.00") << true;
    // A watt reading of 120 dBm, and ten times that.
    QTest::newRow("sixteen characters") << 120.0 << QStringLiteral("1000000000000.00") << true;
    QTest::newRow("seventeen characters") << 130.0 << QStringLiteral("10000000000000.00") << false;
    // 10^310 mW overflows a double although 3100 itself is finite. The text is short enough too,
    // so it has to be turned down for not being a finite number.
    QTest::newRow("a watt value beyond a double")
        << 3100.0 << QStringLiteral("       inf") << false;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN()
                                  << QStringLiteral("nan") << false;
    // -inf dBm is 0 W; but the meter measured nothing.
    QTest::newRow("minus infinity as 0 W") << -infinity << QStringLiteral("      0.00") << false;
    QTest::newRow("no text") << 0.0 << QString() << false;
}

void TestPowerFormat::readoutNumber()
{
    QFETCH(double, value);
    QFETCH(QString, number);
    QFETCH(bool, shown);

    // The qualified name is needed: inside this class a bare readoutNumber would find the test
    // slot, which takes no arguments. Accepted text must come back unchanged, leading spaces
    // included.
    QCOMPARE(Continuous::Internal::readoutNumber(value, number),
             shown ? number : QStringLiteral("- - - -"));
}

void TestPowerFormat::windowText_data()
{
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<QString>("text");

    QTest::newRow("raised to 5 ms") << 3 << QStringLiteral("5 ms");
    QTest::newRow("milliseconds") << 500 << QStringLiteral("500 ms");
    QTest::newRow("last millisecond form") << 999 << QStringLiteral("999 ms");
    QTest::newRow("whole second") << 1000 << QStringLiteral("1 s");
    QTest::newRow("fraction of a second") << 1500 << QStringLiteral("1.5 s");
    // 1234 / 1000 needs all three decimals, while 1500 gives "1.5" without trailing zeros.
    QTest::newRow("seconds keep ms precision") << 1234 << QStringLiteral("1.234 s");
    // One millisecond below the switch to minutes, the text must not round up to 60 s.
    QTest::newRow("last second form") << 59999 << QStringLiteral("59.999 s");
    QTest::newRow("whole minute") << 60000 << QStringLiteral("1 min");
    QTest::newRow("fraction of a minute") << 90000 << QStringLiteral("1.5 min");
}

void TestPowerFormat::windowText()
{
    QFETCH(int, windowMs);
    QFETCH(QString, text);
    QCOMPARE(formatWindowText(windowMs), text);
}

QTEST_APPLESS_MAIN(TestPowerFormat)
#include "tst_powerformat.moc"
