// The chart configuration value: its normalisation and its JSON form.

#include "graphconfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <limits>

using Continuous::Internal::GraphConfig;
using Continuous::Internal::GraphModeConfig;

namespace {

// Text that is not valid JSON gives a null document, whose object() is empty. A mistyped literal
// therefore arrives as {} instead of stopping the test.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Everything a configuration holds, so that comparisons also cover the two
// fields the JSON form leaves out.
QString describe(const GraphConfig &c)
{
    // The two arg() calls apply to the literal after the plus sign alone, so nothing in the JSON
    // text can be taken for a placeholder. QJsonObject keeps its keys sorted, so equal values give
    // equal text.
    return QString::fromUtf8(QJsonDocument(c.toJson()).toJson(QJsonDocument::Compact))
        + QStringLiteral(" points=%1 relativeMode=%2").arg(c.maxRenderPoints).arg(c.relativeMode);
}

} // namespace

// Each slot builds its own configurations, so the slots share no state and may run in any order.
// The normalisation slots come first because the JSON slots rely on the same limits: what fromJson
// returns is expected to be in normal form already.
class TestGraphConfig : public QObject
{
    Q_OBJECT

private slots:
    void defaultValue();
    // QtTest calls the _data slot first, then runs modeNormalize once for each row it added. The
    // pairing rests on the slot names, so both must be renamed together.
    void modeNormalize_data();
    void modeNormalize();
    void configNormalize();
    void defaultJsonForm();
    void emptyObjectGivesDefaults();
    void modeFromJson_data();
    void modeFromJson();
    void configFromJsonWrongTypes();
    void roundTripThroughText();
    void jsonFormLeavesOutPointLimitAndMode();
};

void TestGraphConfig::defaultValue()
{
    const GraphConfig c;
    // One loop checks both modes, since they must start out alike. A default changed for one of
    // them fails here.
    for (const GraphModeConfig &m : {c.absolute, c.relative}) {
        QCOMPARE(m.xAxisRangeMs, 60000);
        QCOMPARE(m.scalePerGrid, 10.0);
        QCOMPARE(m.displayOffset, 30.0);
    }
    QCOMPARE(c.lineWidth, 1);
    QVERIFY(c.gridVisible && c.realtimeVisible && c.averageVisible && c.peakVisible);
    QCOMPARE(c.maxRenderPoints, 10000);
    QVERIFY(!c.relativeMode);
}

void TestGraphConfig::modeNormalize_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("expectedRange");
    QTest::addColumn<double>("expectedScale");
    QTest::addColumn<double>("expectedTop");

    // Neither value can be rounded to a usable number, so the rows that use them expect the
    // replacements 10 for the scale and 30 for the top.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Three rules in one row: 100 is raised to the 200 ms minimum, 0.4 rounds to 0 and so becomes
    // 10, and -12.5 goes up to -12. Rounding halves away from zero would give -13.
    QTest::newRow("short range, small scale, half top")
        << 100 << 0.4 << -12.5 << 200 << 10.0 << -12.0;
    QTest::newRow("negative scale") << 60000 << -3.0 << 30.0 << 60000 << 10.0 << 30.0;
    QTest::newRow("half scale rounds up") << 60000 << 2.5 << 2.5 << 60000 << 3.0 << 3.0;
    // The scale is rounded before it is tested against 1: 0.5 rounds to 1 and stays, while 0.49 in
    // the next row rounds to 0 and is replaced by 10, not raised to 1.
    QTest::newRow("scale 0.5 becomes 1") << 60000 << 0.5 << 0.0 << 60000 << 1.0 << 0.0;
    QTest::newRow("scale 0.49 becomes 10") << 60000 << 0.49 << 0.0 << 60000 << 10.0 << 0.0;
    // Together with the next row this fixes the rounding as floor(x + 0.5): -2.5 gives floor(-2.0)
    // = -2, and -2.6 gives floor(-2.1) = -3.
    QTest::newRow("negative half top rounds up") << 60000 << 10.0 << -2.5 << 60000 << 10.0 << -2.0;
    QTest::newRow("top -2.6") << 60000 << 10.0 << -2.6 << 60000 << 10.0 << -3.0;
    // The maximum is 24 * 60 * 60 * 1000 = 86400000 ms, and 90000000 ms is 25 hours.
    QTest::newRow("range above a day") << 90000000 << 10.0 << 30.0 << 86400000 << 10.0 << 30.0;
    QTest::newRow("range at the limits") << 200 << 1.0 << 0.0 << 200 << 1.0 << 0.0;
    QTest::newRow("negative range") << -5 << 1.0 << 0.0 << 200 << 1.0 << 0.0;
    // 1e12 does not fit a 32-bit integer, so rounding by way of int would spoil it. Scale and top
    // have no upper limit here.
    QTest::newRow("huge values do not overflow")
        << 60000 << 1e12 << -1e12 << 60000 << 1e12 << -1e12;
    QTest::newRow("not-a-number scale and top") << 60000 << nan << nan << 60000 << 10.0 << 30.0;
    QTest::newRow("infinite scale and top") << 60000 << inf << -inf << 60000 << 10.0 << 30.0;
}

void TestGraphConfig::modeNormalize()
{
    QFETCH(int, range);
    QFETCH(double, scale);
    QFETCH(double, top);
    QFETCH(int, expectedRange);
    QFETCH(double, expectedScale);
    QFETCH(double, expectedTop);

    GraphModeConfig m;
    m.xAxisRangeMs = range;
    m.scalePerGrid = scale;
    m.displayOffset = top;
    m.normalize();
    QCOMPARE(m.xAxisRangeMs, expectedRange);
    QCOMPARE(m.scalePerGrid, expectedScale);
    QCOMPARE(m.displayOffset, expectedTop);

    // Normalising twice changes nothing more.
    GraphModeConfig again = m;
    // Values are normalised again when they are read back, so a second pass that moved them would
    // make settings drift from one save to the next.
    again.normalize();
    QCOMPARE(again.xAxisRangeMs, m.xAxisRangeMs);
    QCOMPARE(again.scalePerGrid, m.scalePerGrid);
    QCOMPARE(again.displayOffset, m.displayOffset);
}

void TestGraphConfig::configNormalize()
{
    GraphConfig c;
    // One bad field in each mode shows that the chart's normalize() reaches both of them.
    c.absolute.xAxisRangeMs = 100;
    c.relative.scalePerGrid = -1.0;
    c.lineWidth = 0;
    c.maxRenderPoints = 50;
    c.gridVisible = false;
    c.peakVisible = false;
    c.relativeMode = true;
    c.normalize();
    QCOMPARE(c.absolute.xAxisRangeMs, 200);
    QCOMPARE(c.relative.scalePerGrid, 10.0);
    QCOMPARE(c.lineWidth, 1);
    QCOMPARE(c.maxRenderPoints, 100);
    // Visibilities and the mode are not the normaliser's business.
    QVERIFY(!c.gridVisible);
    // Left at its default of true while its neighbours are false, so forcing all the flags to
    // either value would be noticed.
    QVERIFY(c.realtimeVisible);
    QVERIFY(!c.peakVisible);
    QVERIFY(c.relativeMode);

    c.lineWidth = -4;
    // The first pass tested the lower limit of 100 points, this one the upper: 200000 comes down
    // to 100000.
    c.maxRenderPoints = 200000;
    c.normalize();
    QCOMPARE(c.lineWidth, 1);
    QCOMPARE(c.maxRenderPoints, 100000);

    // Values within the limits must pass through unchanged, including 100000, which is itself
    // allowed.
    c.lineWidth = 7;
    c.maxRenderPoints = 100000;
    c.normalize();
    QCOMPARE(c.lineWidth, 7);
    QCOMPARE(c.maxRenderPoints, 100000);
}

void TestGraphConfig::defaultJsonForm()
{
    // Whole objects are compared, so an additional member in the JSON form fails as surely as a
    // missing one.
    const QJsonObject expected = parse(R"({
        "pointCount": 60000, "yMin": -70, "yMax": 30, "lineWidth": 1,
        "gridVisible": true, "realtimeVisible": true, "averageVisible": true, "peakVisible": true,
        "absolute": {"pointCount": 60000, "xAxisRangeMs": 60000, "scalePerGrid": 10, "displayOffset": 30},
        "relative": {"pointCount": 60000, "xAxisRangeMs": 60000, "scalePerGrid": 10, "displayOffset": 30}
    })");
    // Shows that the literal above was parsed. Otherwise a typing error in it would look like a
    // fault in toJson().
    QVERIFY(!expected.isEmpty());
    QCOMPARE(GraphConfig().toJson(), expected);

    // The flat members describe the absolute mode only.
    GraphConfig c;
    // The braces fill range in ms, scale and top, in that order. The two modes differ in every
    // value, so a flat member taken from the relative mode would show.
    c.absolute = {1500, 2.0, -10.0};
    c.relative = {9000, 5.0, 20.0};
    const QJsonObject json = c.toJson();
    QCOMPARE(json.value("pointCount").toInt(), 1500);
    // The chart is ten grid steps high, so yMin = top - 10 * scale: -10 - 10 * 2 = -30. With the
    // defaults it is 30 - 10 * 10 = -70.
    QCOMPARE(json.value("yMin").toDouble(), -30.0);
    QCOMPARE(json.value("yMax").toDouble(), -10.0);
    QCOMPARE(json.value("relative").toObject().value("xAxisRangeMs").toInt(), 9000);
    QCOMPARE(json.value("relative").toObject().value("pointCount").toInt(), 9000);
}

void TestGraphConfig::emptyObjectGivesDefaults()
{
    const GraphConfig defaults;
    // Compared through describe(), because toJson() alone would not notice a lost point limit or
    // mode.
    QCOMPARE(describe(GraphConfig::fromJson(QJsonObject(), defaults)), describe(defaults));

    // Missing members come from the defaults passed, not from the type's.
    GraphConfig other;
    // All values set here are already in normal form. One outside the limits would be changed on
    // reading, and the comparison would fail for that reason instead.
    other.relative = {5000, 2.0, 10.0};
    other.lineWidth = 3;
    other.averageVisible = false;
    other.maxRenderPoints = 20000;
    other.relativeMode = true;
    QCOMPARE(describe(GraphConfig::fromJson(QJsonObject(), other)), describe(other));
}

void TestGraphConfig::modeFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("expectedRange");
    QTest::addColumn<double>("expectedScale");
    QTest::addColumn<double>("expectedTop");

    // Defaults for every row: 7000 ms, 4 dB, top 20.
    QTest::newRow("empty") << QByteArray("{}") << 7000 << 4.0 << 20.0;
    QTest::newRow("pointCount is taken as milliseconds")
        << QByteArray(R"({"pointCount": 1500})") << 1500 << 4.0 << 20.0;
    QTest::newRow("xAxisRangeMs wins over pointCount")
        << QByteArray(R"({"pointCount": 1500, "xAxisRangeMs": 2500})") << 2500 << 4.0 << 20.0;
    QTest::newRow("xAxisRangeMs of another type falls back to pointCount")
        << QByteArray(R"({"pointCount": 1500, "xAxisRangeMs": "2500"})") << 1500 << 4.0 << 20.0;
    // A number with a fraction is treated like a wrong type: it is not rounded to 2501, the
    // default of 7000 stays.
    QTest::newRow("fractional range is not an integer")
        << QByteArray(R"({"xAxisRangeMs": 2500.5})") << 7000 << 4.0 << 20.0;
    // 3000000000 is above the largest 32-bit int, 2147483647, yet it must be clamped to a day. A
    // plain conversion to int would fail and give the default of 7000.
    QTest::newRow("range out of bounds is clamped")
        << QByteArray(R"({"xAxisRangeMs": 3000000000})") << 86400000 << 4.0 << 20.0;
    QTest::newRow("scale as text") << QByteArray(R"({"scalePerGrid": "5"})") << 7000 << 4.0 << 20.0;
    QTest::newRow("scale null and top bool")
        << QByteArray(R"({"scalePerGrid": null, "displayOffset": true})") << 7000 << 4.0 << 20.0;
    // A number that is out of range is handled by the normaliser, not by the defaults: 0.2 becomes
    // 10, not the 4 passed in. -7.5 rounds up to -7.
    QTest::newRow("values are normalised")
        << QByteArray(R"({"xAxisRangeMs": 10, "scalePerGrid": 0.2, "displayOffset": -7.5})") << 200
        << 10.0 << -7.0;
    // Each member falls back on its own, so the valid scale of 6 is kept beside the unusable top.
    QTest::newRow("top as array") << QByteArray(R"({"scalePerGrid": 6, "displayOffset": [1]})")
                                  << 7000 << 6.0 << 20.0;
}

void TestGraphConfig::modeFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(int, expectedRange);
    QFETCH(double, expectedScale);
    QFETCH(double, expectedTop);

    const QJsonDocument document = QJsonDocument::fromJson(json);
    // A malformed row would otherwise read as an empty object and yield the defaults, which is
    // just what several rows expect.
    QVERIFY(document.isObject());
    // These defaults differ from the type's own 60000, 10 and 30, so the result shows which of the
    // two a missing member came from.
    const GraphModeConfig m = GraphModeConfig::fromJson(document.object(), {7000, 4.0, 20.0});
    QCOMPARE(m.xAxisRangeMs, expectedRange);
    QCOMPARE(m.scalePerGrid, expectedScale);
    QCOMPARE(m.displayOffset, expectedTop);

    // The same object as a chart's absolute mode reads alike.
    QJsonObject wrapped;
    wrapped.insert("absolute", document.object());
    GraphConfig defaults;
    defaults.absolute = {7000, 4.0, 20.0};
    const GraphConfig c = GraphConfig::fromJson(wrapped, defaults);
    QCOMPARE(c.absolute.xAxisRangeMs, expectedRange);
    QCOMPARE(c.absolute.scalePerGrid, expectedScale);
}

void TestGraphConfig::configFromJsonWrongTypes()
{
    GraphConfig defaults;
    defaults.relative = {5000, 2.0, 10.0};
    defaults.maxRenderPoints = 321;

    const GraphConfig c = GraphConfig::fromJson(parse(R"({
        "lineWidth": "3", "gridVisible": 0, "realtimeVisible": "false", "averageVisible": null,
        "peakVisible": false, "absolute": [1, 2], "relative": "none",
        "yMax": 99, "pointCount": 123
    })"),
                                                defaults);
    // Wrong types read as missing; the flat members are not read here.
    QCOMPARE(c.lineWidth, 1);
    // The number 0 and the text "false" are not converted to a bool, so the flags stay at the
    // default of true.
    QVERIFY(c.gridVisible);
    QVERIFY(c.realtimeVisible);
    QVERIFY(c.averageVisible);
    // The one flag given as a real bool. It shows that the object was parsed and read at all.
    QVERIFY(!c.peakVisible);
    QCOMPARE(c.absolute.xAxisRangeMs, 60000);
    QCOMPARE(c.absolute.displayOffset, 30.0);
    QCOMPARE(c.relative.xAxisRangeMs, 5000);
    QCOMPARE(c.relative.scalePerGrid, 2.0);
    QCOMPARE(c.maxRenderPoints, 321);

    // Normalised after reading.
    const GraphConfig thin = GraphConfig::fromJson(parse(R"({"lineWidth": 0})"), defaults);
    QCOMPARE(thin.lineWidth, 1);
}

void TestGraphConfig::roundTripThroughText()
{
    GraphConfig c;
    // Every value is in normal form, some exactly at a limit, so reading back must return them
    // unchanged. The flags alternate, so that two swapped keys would be noticed.
    c.absolute = {1234, 3.0, -20.0};
    c.relative = {86400000, 1.0, 5.0};
    c.lineWidth = 4;
    c.gridVisible = false;
    c.realtimeVisible = true;
    c.averageVisible = false;
    c.peakVisible = true;
    c.maxRenderPoints = 500;
    c.relativeMode = true;

    const QByteArray text = QJsonDocument(c.toJson()).toJson(QJsonDocument::Indented);
    GraphConfig defaults;
    // 777 is neither the 500 of the saved value nor the type's own 10000, so its source is beyond
    // doubt.
    defaults.maxRenderPoints = 777;
    const GraphConfig back
        = GraphConfig::fromJson(QJsonDocument::fromJson(text).object(), defaults);
    QCOMPARE(back.toJson(), c.toJson());
    // The point limit and the mode come from the defaults, not from the text.
    QCOMPARE(back.maxRenderPoints, 777);
    QVERIFY(!back.relativeMode);
}

void TestGraphConfig::jsonFormLeavesOutPointLimitAndMode()
{
    GraphConfig a;
    GraphConfig b;
    b.maxRenderPoints = 500;
    b.relativeMode = true;
    QCOMPARE(a.toJson(), b.toJson());
    // A member that is part of the JSON form must make the two differ, which shows that the
    // equality above means something.
    b.peakVisible = false;
    QVERIFY(a.toJson() != b.toJson());
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestGraphConfig)
#include "tst_graphconfig.moc"
