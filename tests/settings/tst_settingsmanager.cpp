// The settings hub: clamps, the no-change rule, the window, gate and count
// coupling with its signals, what each setter writes, and that every change
// comes back from disk. Each test runs on its own configuration folder.

#include "hubtestsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <QtTest>

#include <functional>
#include <limits>

using Continuous::Internal::GraphConfig;

namespace {

// NaN makes every ordering comparison false, so what a clamp does with it depends on how its tests
// are written. The rows that use it pin the outcome: the lower bound for frequency and offset,
// 0.001 for the chart scale, and no change for the chart top.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Twelve significant digits print whole numbers such as 40000000000 without an exponent. Two
// values that differ only beyond the twelfth digit give the same text, so snapshot() doesn't see
// such a difference.
QString num(double v)
{
    return QString::number(v, 'g', 12);
}

// The values must already be in normalised form. The "graph whole" case compares the stored JSON
// with this object's JSON and then expects a second identical call to be no change. A line width
// of 0 here, for instance, would be stored as 1 and break both checks.
GraphConfig customGraph()
{
    GraphConfig c;
    c.absolute = {3000, 4.0, -10.0};
    c.relative = {120000, 1.0, 6.0};
    c.lineWidth = 2;
    c.gridVisible = false;
    c.averageVisible = false;
    return c;
}

// One change through one setter, how to recognise it, and which files it
// writes (JSON, Settings.ini, power_on_state.ini).
struct SetterCase
{
    // Becomes the data row's tag, so it is what a failing run prints to identify the case.
    const char *name;
    // Must be repeatable: the write test calls it twice on the same hub and expects the second
    // call to do nothing. A relative step such as "add one" would not fit here.
    std::function<void(SettingsManager &)> change;
    // Must be false on a fresh hub, true after change, and true again on a hub loaded from disk.
    // The value a case sets therefore has to differ from the default, or the test fails before it
    // changes anything.
    std::function<bool(const SettingsManager &)> holds;
    // The three counts are exact, not upper limits. A setter that also touched one of the other
    // two files would fail its case.
    int jsonWrites;
    int iniWrites;
    int powerOnWrites;
};

// The list is built once and lives until the process ends, so the references tests take to its
// elements stay valid. Data rows refer to cases by index. The order also matters to
// allChangesSurviveOneReload(), which applies all cases to one hub from first to last.
const QList<SetterCase> &setterCases()
{
    using S = SettingsManager;
    // Expected values assume a hub fresh from its defaults. The window case gives 1200 / 5 = 240
    // averages, and the count case gives 7 * 5 = 35 ms. Changing the default window, gate or
    // frequency means recomputing these. The window size case expects two ini writes for its
    // single call.
    static const QList<SetterCase> cases = {
        {"frequency", [](S &s) { s.setFrequency(2.4); },
         [](const S &s) { return qFuzzyCompare(s.frequency(), 2.4); }, 1, 0, 0},
        {"frequency unit", [](S &s) { s.setFrequencyUnit("MHz"); },
         [](const S &s) { return s.frequencyUnit() == "MHz" && s.frequency() == 1000.0; }, 1, 0, 0},
        {"offset", [](S &s) { s.setOffset(-12.5); }, [](const S &s) { return s.offset() == -12.5; },
         1, 0, 0},
        {"window", [](S &s) { s.setWindowMs(1200); },
         [](const S &s) { return s.windowMs() == 1200 && s.avgCount() == 240; }, 1, 0, 0},
        {"gate", [](S &s) { s.setGate(50); },
         [](const S &s) { return s.gate() == 50 && s.windowMs() == 500; }, 1, 0, 0},
        {"averaging count", [](S &s) { s.setAvgCount(7); },
         [](const S &s) { return s.windowMs() == 35 && s.avgCount() == 7; }, 1, 0, 0},
        {"relative", [](S &s) { s.setRelative(true); },
         [](const S &s) { return s.relative() && s.graphConfig().relativeMode; }, 1, 0, 0},
        {"unit", [](S &s) { s.setUnit("W"); }, [](const S &s) { return s.unit() == "W"; }, 1, 0, 0},
        {"analog", [](S &s) { s.setAnalog(true); }, [](const S &s) { return s.analog(); }, 1, 0, 0},
        {"statistics", [](S &s) { s.setStatistics(false); },
         [](const S &s) { return !s.statistics(); }, 1, 0, 0},
        {"graph range", [](S &s) { s.setGraphPointCount(5000); },
         [](const S &s) { return s.graphConfig().absolute.xAxisRangeMs == 5000; }, 1, 0, 0},
        {"graph relative range", [](S &s) { s.setGraphPointCount(9000, true); },
         [](const S &s) {
             // The absolute range is checked as well, at its default of 60000, to show that the
             // relative range is stored separately.
             return s.graphConfig().relative.xAxisRangeMs == 9000
                 && s.graphConfig().absolute.xAxisRangeMs == 60000;
         },
         1, 0, 0},
        {"graph scale", [](S &s) { s.setGraphScalePerGrid(5, false); },
         [](const S &s) { return s.graphConfig().absolute.scalePerGrid == 5.0; }, 1, 0, 0},
        {"graph relative scale", [](S &s) { s.setGraphScalePerGrid(3, true); },
         [](const S &s) { return s.graphConfig().relative.scalePerGrid == 3.0; }, 1, 0, 0},
        {"graph top", [](S &s) { s.setGraphDisplayOffset(-20, false); },
         [](const S &s) { return s.graphConfig().absolute.displayOffset == -20.0; }, 1, 0, 0},
        {"graph relative top", [](S &s) { s.setGraphDisplayOffset(7, true); },
         [](const S &s) { return s.graphConfig().relative.displayOffset == 7.0; }, 1, 0, 0},
        {"graph line width", [](S &s) { s.setGraphLineWidth(3); },
         [](const S &s) { return s.graphConfig().lineWidth == 3; }, 1, 0, 0},
        {"graph grid", [](S &s) { s.setGraphGridVisible(false); },
         [](const S &s) { return !s.graphConfig().gridVisible; }, 1, 0, 0},
        {"graph realtime", [](S &s) { s.setGraphRealtimeVisible(false); },
         [](const S &s) { return !s.graphConfig().realtimeVisible; }, 1, 0, 0},
        {"graph average", [](S &s) { s.setGraphAverageVisible(false); },
         [](const S &s) { return !s.graphConfig().averageVisible; }, 1, 0, 0},
        {"graph peak", [](S &s) { s.setGraphPeakVisible(false); },
         [](const S &s) { return !s.graphConfig().peakVisible; }, 1, 0, 0},
        {"graph whole", [](S &s) { s.setGraphConfig(customGraph()); },
         [](const S &s) { return s.graphConfig().toJson() == customGraph().toJson(); }, 1, 0, 0},
        {"baud rate", [](S &s) { s.setSerialBaudRate(9600); },
         [](const S &s) { return s.serialBaudRate() == 9600; }, 1, 0, 0},
        {"data bits", [](S &s) { s.setSerialDataBits(7); },
         [](const S &s) { return s.serialDataBits() == 7; }, 1, 0, 0},
        {"parity", [](S &s) { s.setSerialParity("Even"); },
         [](const S &s) { return s.serialParity() == "Even"; }, 1, 0, 0},
        {"stop bits", [](S &s) { s.setSerialStopBits(2); },
         [](const S &s) { return s.serialStopBits() == 2; }, 1, 0, 0},
        {"eth address", [](S &s) { s.setEthAddress(" 10.0.0.5 "); },
         [](const S &s) { return s.ethAddress() == "10.0.0.5"; }, 1, 0, 0},
        {"eth port", [](S &s) { s.setEthPort(5025); },
         [](const S &s) { return s.ethPort() == 5025; }, 1, 0, 0},
        {"language", [](S &s) { s.setLanguage("zh_CN"); },
         [](const S &s) { return s.language() == "zh_CN"; }, 0, 1, 0},
        {"language beyond ASCII", [](S &s) { s.setLanguage(QString::fromUtf8("Русский")); },
         [](const S &s) { return s.language() == QString::fromUtf8("Русский"); }, 0, 1, 0},
        {"theme", [](S &s) { s.setTheme("Light"); },
         [](const S &s) { return s.theme() == "Light"; }, 0, 1, 0},
        {"power-on state", [](S &s) { s.setPowerOnState("Last State"); },
         [](const S &s) { return s.powerOnState() == "Last State"; }, 0, 0, 1},
        {"power-on preset",
         [](S &s) { s.setPowerOnPresetFile(QString::fromUtf8("/home/用户/a, b/state_1.xml")); },
         [](const S &s) {
             // The path holds non-ASCII characters, a space and a comma. In an ini-style file
             // these can be re-encoded or split into a list, so getting the same text back after a
             // reload shows that it was written and read properly.
             return s.powerOnPresetFile() == QString::fromUtf8("/home/用户/a, b/state_1.xml");
         },
         0, 0, 1},
        {"main window x", [](S &s) { s.setMainWindowX(100); },
         [](const S &s) { return s.mainWindowX() == 100; }, 0, 1, 0},
        {"main window y", [](S &s) { s.setMainWindowY(-20); },
         [](const S &s) { return s.mainWindowY() == -20; }, 0, 1, 0},
        {"minibar x", [](S &s) { s.setMinibarX(300); },
         [](const S &s) { return s.minibarX() == 300; }, 0, 1, 0},
        {"minibar y", [](S &s) { s.setMinibarY(40); },
         [](const S &s) { return s.minibarY() == 40; }, 0, 1, 0},
        {"window size", [](S &s) { s.setWindowSize(QSize(1000, 700)); },
         [](const S &s) { return s.windowSize() == QSize(1000, 700); }, 0, 2, 0},
    };
    return cases;
}

// Every persisted field of a hub as "name=value". Left out: the chart's mode
// flag (a whole configuration set after the relative mode may carry another
// one; loading sets it from the relative mode again) and the serial port,
// which loading checks against the ports present.
QStringList snapshot(const SettingsManager &s)
{
    const GraphConfig g = s.graphConfig();
    QStringList out;
    // The point limit gets an entry of its own because it isn't part of the chart's JSON form.
    // Keeping one string per field lets a failed QCOMPARE of two snapshots point at the first
    // field that differs.
    out << "frequency=" + num(s.frequency()) << "frequencyUnit=" + s.frequencyUnit()
        << "offset=" + num(s.offset()) << "windowMs=" + num(s.windowMs()) << "gate=" + num(s.gate())
        << "avgCount=" + num(s.avgCount()) << QStringLiteral("relative=%1").arg(s.relative())
        << "unit=" + s.unit() << QStringLiteral("analog=%1").arg(s.analog())
        << QStringLiteral("statistics=%1").arg(s.statistics())
        << "graph=" + QString::fromUtf8(QJsonDocument(g.toJson()).toJson(QJsonDocument::Compact))
        << "maxRenderPoints=" + num(g.maxRenderPoints)
        << "serialBaudRate=" + num(s.serialBaudRate())
        << "serialDataBits=" + num(s.serialDataBits()) << "serialParity=" + s.serialParity()
        << "serialStopBits=" + num(s.serialStopBits())
        << "serialOptions=" + s.serialBaudRateOptions().join(',') + ';'
            + s.serialDataBitsOptions().join(',') + ';' + s.serialParityOptions().join(',') + ';'
            + s.serialStopBitsOptions().join(',')
        << "ethAddress=" + s.ethAddress() << "ethPort=" + num(s.ethPort())
        << "language=" + s.language() << "theme=" + s.theme() << "powerOnState=" + s.powerOnState()
        << "powerOnPresetFile=" + s.powerOnPresetFile()
        << QStringLiteral("windowSize=%1x%2")
               .arg(s.windowSize().width())
               .arg(s.windowSize().height())
        << QStringLiteral("mainWindow=%1,%2").arg(s.mainWindowX()).arg(s.mainWindowY())
        << QStringLiteral("minibar=%1,%2").arg(s.minibarX()).arg(s.minibarY());
    return out;
}

} // namespace

// Qt Test calls the private slots by itself, and fills the table for a test from the slot of the
// same name ending in _data. The object holds no state between tests: folder, message log and hub
// are locals, created in that order because the hub reads its folder while it is constructed.
class TestSettingsManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs slots in declaration order. This one stands first so that no earlier test here
    // can create the process-wide hub while a different folder is current.
    void processWideInstance();
    void defaultsWithoutFiles();

    void clampFrequencyBounds_data();
    void clampFrequencyBounds();
    void frequencySetter();
    void frequencyUnitSetter_data();
    void frequencyUnitSetter();
    void offsetSetter_data();
    void offsetSetter();
    void fuzzyNoChangeRule();

    void windowGateCoupling_data();
    void windowGateCoupling();
    void derivedAverageCount_data();
    void derivedAverageCount();
    void relativeModeFollowsChart();
    void relativeValueIsNeverWritten();

    void chartSetters_data();
    void chartSetters();
    void wholeChartConfiguration();
    void linkSettersSignalNothing();

    void listenersSeeNewValueBeforeWrite();
    void eachSetterWritesOnceAndOnlyOnChange_data();
    void eachSetterWritesOnceAndOnlyOnChange();
    void changeSurvivesReload_data();
    void changeSurvivesReload();
    void allChangesSurviveOneReload();
    void serialPortSurvivesReloadByLocation();
    void chooseSerialPortRule_data();
    void chooseSerialPortRule();

    void documentIsReplacedNeverTruncated();
    void savingTwiceGivesSameBytes();
    void missingFolderKeepsTheValueAndWarns();
};

void TestSettingsManager::processWideInstance()
{
    // The first use of the process-wide hub reads this folder.
    AppFolder folder;
    // Has to be on disk before the first instance() call. Written afterwards, it would leave the
    // theme at its default, "Dark", and the check below would fail.
    folder.write(iniName, "[APP]\nTheme=Light\n");
    MessageLog log;
    SettingsManager *hub = SettingsManager::instance();
    QCOMPARE(SettingsManager::instance(), hub);
    QCOMPARE(hub->theme(), QStringLiteral("Light"));
    QCOMPARE(hub->guiVersion(), QStringLiteral("1.0.8"));
}

// These defaults are the starting point for most other tests: the coupling rows build on window
// 500 and gate 5, and the setter cases need values that differ from the ones listed here. A
// changed default usually means changes there too.
void TestSettingsManager::defaultsWithoutFiles()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    QCOMPARE(hub.frequency(), 1.0);
    QCOMPARE(hub.frequencyUnit(), QStringLiteral("GHz"));
    QCOMPARE(hub.offset(), 0.0);
    QCOMPARE(hub.windowMs(), 500);
    QCOMPARE(hub.gate(), 5);
    // Derived, not stored on its own: 500 ms / 5 ms = 100.
    QCOMPARE(hub.avgCount(), 100);
    QVERIFY(!hub.relative());
    QCOMPARE(hub.unit(), QStringLiteral("dBm"));
    QVERIFY(!hub.analog());
    QVERIFY(hub.statistics());
    QCOMPARE(hub.powerUnits(), QStringList({"dBm", "W", "dBmV", "dBuV"}));
    QCOMPARE(hub.frequencyUnits(), QStringList({"GHz", "MHz", "kHz", "Hz"}));
    // Expected to be empty even on a machine that has serial ports. Once a settings document has
    // been loaded, the same list does hold the machine's ports, as
    // serialPortSurvivesReloadByLocation() checks.
    QVERIFY(hub.availablePorts().isEmpty());
    QCOMPARE(hub.serialBaudRateOptions().size(), 8);
    QCOMPARE(hub.serialParityOptions(), QStringList({"None", "Odd", "Even", "Mark", "Space"}));
    QCOMPARE(hub.serialStopBitsOptions(), QStringList({"1", "1.5", "2"}));
    QCOMPARE(hub.serialPort(), QString());
    QCOMPARE(hub.serialBaudRate(), 115200);
    QCOMPARE(hub.ethAddress(), QStringLiteral("192.168.1.1"));
    QCOMPARE(hub.ethPort(), 4001);
    QCOMPARE(hub.language(), QStringLiteral("English"));
    QCOMPARE(hub.theme(), QStringLiteral("Dark"));
    QCOMPARE(hub.powerOnState(), QStringLiteral("Default"));
    QCOMPARE(hub.windowSize(), QSize(850, 580));
    QCOMPARE(hub.minimumSize(), QSize(824, 530));
    QCOMPARE(hub.mainWindowX(), -1);
    QCOMPARE(hub.updateInterval(), 50);
    QVERIFY(hub.recordDeviceHistory());
    QVERIFY(!hub.testNotice());
    QVERIFY(!hub.system().isEmpty());
    // Without a document the relative chart mode keeps the value type's defaults.
    QCOMPARE(hub.graphConfig().relative.scalePerGrid, 10.0);
    QCOMPARE(hub.graphConfig().relative.displayOffset, 30.0);
    QCOMPARE(hub.graphConfig().maxRenderPoints, 10000);
    // Reading writes nothing.
    QVERIFY(QDir(folder.configPath()).isEmpty());
}

// The limits are one physical range, 1 kHz to 40 GHz, written in each unit: 0.000001 to 40 in GHz,
// 0.001 to 40000 in MHz, 1 to 4e7 in kHz and 1000 to 4e10 in Hz. Changing the range means changing
// all four pairs.
void TestSettingsManager::clampFrequencyBounds_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("GHz above") << "GHz" << 50.0 << 40.0;
    QTest::newRow("GHz below") << "GHz" << 0.0000005 << 0.000001;
    QTest::newRow("GHz inside") << "GHz" << 2.4 << 2.4;
    // NaN goes to the lower bound, so a bad number can't end up stored as the frequency.
    QTest::newRow("GHz nan") << "GHz" << notANumber << 0.000001;
    QTest::newRow("MHz above") << "MHz" << 40001.0 << 40000.0;
    QTest::newRow("MHz below") << "MHz" << -5.0 << 0.001;
    QTest::newRow("MHz nan") << "MHz" << notANumber << 0.001;
    QTest::newRow("kHz above") << "kHz" << 5e7 << 4e7;
    QTest::newRow("kHz below") << "kHz" << 0.5 << 1.0;
    QTest::newRow("kHz nan") << "kHz" << notANumber << 1.0;
    QTest::newRow("Hz above") << "Hz" << 1e12 << 4e10;
    QTest::newRow("Hz below") << "Hz" << 999.0 << 1000.0;
    QTest::newRow("Hz nan") << "Hz" << notANumber << 1000.0;
    // Infinity still compares as larger than the limit, so it ends at the top, unlike NaN.
    QTest::newRow("Hz infinite") << "Hz" << std::numeric_limits<double>::infinity() << 4e10;
    // Unit names are case sensitive. "ghz" is not a known unit, has no limits, and so lets 50
    // through where "GHz" would give 40.
    QTest::newRow("unit compared exactly") << "ghz" << 50.0 << 50.0;
    QTest::newRow("unknown unit") << "THz" << -3.0 << -3.0;
}

void TestSettingsManager::clampFrequencyBounds()
{
    QFETCH(QString, unit);
    QFETCH(double, value);
    QFETCH(double, expected);
    // QCOMPARE on doubles allows a relative difference of about 1e-12, so results needn't match to
    // the last bit.
    QCOMPARE(clampFrequency(value, unit), expected);

    // These checks don't depend on the row and simply repeat for each one.
    QCOMPARE(frequencyUnitFactor(QStringLiteral("GHz")), 1e9);
    QCOMPARE(frequencyUnitFactor(QStringLiteral("MHz")), 1e6);
    QCOMPARE(frequencyUnitFactor(QStringLiteral("kHz")), 1e3);
    QCOMPARE(frequencyUnitFactor(QStringLiteral("Hz")), 1.0);
    // Zero means "unknown unit". Code that divides by the factor has to test for it first.
    QCOMPARE(frequencyUnitFactor(QStringLiteral("hz")), 0.0);
}

// The steps share one hub and build on each other, so the value left by one step decides whether
// the next counts as a change. Reordering them changes the expected signals.
void TestSettingsManager::frequencySetter()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    HubSignalLog signals_(&hub);
    // Started after the hub exists, so only writes made by the calls below are counted.
    WriteWatch watch(folder.configPath());
    // Without a working watch, the checks that expect zero writes would prove nothing.
    QVERIFY(watch.isValid());

    hub.setFrequency(50);
    QCOMPARE(hub.frequency(), 40.0);
    // take() returns the signals since the previous take() and empties the log. The argument is
    // the stored 40, not the 50 that was passed in.
    QCOMPARE(signals_.take(), QStringLiteral("frequency(40)"));
    QCOMPARE(watch.writes(jsonName), 1);

    // 50 is clamped to 40 first and only then compared with the held 40, so nothing happens.
    // Comparing before clamping would signal and write again on each call.
    hub.setFrequency(50);
    QCOMPARE(signals_.take(), QString());
    QCOMPARE(watch.writes(jsonName), 0);

    hub.setFrequency(0.0000005);
    QCOMPARE(hub.frequency(), 0.000001);
    QCOMPARE(signals_.take(), QStringLiteral("frequency(1e-06)"));

    // Not-a-number ends at the lower bound, which is already held.
    hub.setFrequency(notANumber);
    QCOMPARE(hub.frequency(), 0.000001);
    QCOMPARE(signals_.take(), QString());
    // Moves away from the lower bound so that the following NaN is a real change. Both signals are
    // then read by a single take(), in the order they were sent.
    hub.setFrequency(3.0);
    hub.setFrequency(notANumber);
    QCOMPARE(hub.frequency(), 0.000001);
    QCOMPARE(signals_.take(), QStringLiteral("frequency(3) frequency(1e-06)"));
}

// The expected signal text also fixes the order: the unit is announced before the converted
// number.
void TestSettingsManager::frequencyUnitSetter_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("signalsExpected");

    // The physical frequency is kept: 1 * 1e9 / 1e6 = 1000.
    QTest::newRow("GHz to MHz") << 1.0 << "MHz" << 1000.0 << "frequencyUnit(MHz) frequency(1000)";
    QTest::newRow("2.5 GHz to MHz")
        << 2.5 << "MHz" << 2500.0 << "frequencyUnit(MHz) frequency(2500)";
    // 40 GHz is the upper limit, and 40 * 1e9 / 1 = 4e10 is exactly the upper limit in Hz.
    // Converting at the edge must not be cut by the new unit's clamp.
    QTest::newRow("GHz to Hz") << 40.0 << "Hz" << 4e10
                               << "frequencyUnit(Hz) frequency(40000000000)";
    // The same at the lower edge: 0.000001 * 1e9 / 1e3 = 1 kHz, the smallest value allowed in that
    // unit.
    QTest::newRow("GHz to kHz at the bottom")
        << 0.000001 << "kHz" << 1.0 << "frequencyUnit(kHz) frequency(1)";
    QTest::newRow("unknown unit keeps the number") << 2.0 << "THz" << 2.0 << "frequencyUnit(THz)";
    QTest::newRow("same unit does nothing") << 2.0 << "GHz" << 2.0 << "";
}

void TestSettingsManager::frequencyUnitSetter()
{
    QFETCH(double, frequency);
    QFETCH(QString, unit);
    QFETCH(double, expected);
    QFETCH(QString, signalsExpected);

    AppFolder folder;
    MessageLog log;
    TestHub hub;
    // Done before the log and the watch exist, so preparing the row adds neither signals nor
    // writes to the result.
    hub.setFrequency(frequency);
    HubSignalLog signals_(&hub);
    WriteWatch watch(folder.configPath());

    hub.setFrequencyUnit(unit);
    QCOMPARE(hub.frequencyUnit(), unit);
    QCOMPARE(hub.frequency(), expected);
    QCOMPARE(signals_.take(), signalsExpected);
    // A change of unit sends up to two signals but writes the document once, after both fields
    // have been updated.
    QCOMPARE(watch.writes(jsonName), signalsExpected.isEmpty() ? 0 : 1);

    // Back from an unknown unit: the factor is unknown, only the text changes.
    if (unit == QLatin1String("THz")) {
        hub.setFrequencyUnit(QStringLiteral("MHz"));
        QCOMPARE(hub.frequency(), 2.0);
        QCOMPARE(signals_.take(), QStringLiteral("frequencyUnit(MHz)"));
    }
}

// "start" is put into the hub first; "changes" says whether "value" must then cause one signal and
// one write. The stored offset has two decimals and lies between -100 and 100.
void TestSettingsManager::offsetSetter_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("changes");

    // 12.345 * 100 is 1234.5, which rounds to 1235 and gives 12.35. The next row mirrors it below
    // zero, unlike the chart top, where -2.5 goes up to -2.
    QTest::newRow("two decimals") << 0.0 << 12.345 << 12.35 << true;
    QTest::newRow("negative half away from zero") << 0.0 << -12.345 << -12.35 << true;
    QTest::newRow("below range") << 0.0 << -250.0 << -100.0 << true;
    QTest::newRow("above range") << 0.0 << 250.0 << 100.0 << true;
    QTest::newRow("nan ends at the lower bound") << 0.0 << notANumber << -100.0 << true;
    // Rounding comes before the comparison: 0.001 becomes 0.00, which is already held, so there is
    // no signal and no write.
    QTest::newRow("rounds to the stored zero") << 0.0 << 0.001 << 0.0 << false;
    QTest::newRow("half a cent rounds up") << 0.0 << 0.005 << 0.01 << true;
    QTest::newRow("same value") << 5.5 << 5.5 << 5.5 << false;
    // A relative tolerance has no width at zero, so going from 0.01 to exactly 0 has to count as a
    // change.
    QTest::newRow("to exactly zero") << 0.01 << 0.0 << 0.0 << true;
}

void TestSettingsManager::offsetSetter()
{
    QFETCH(double, start);
    QFETCH(double, value);
    QFETCH(double, expected);
    QFETCH(bool, changes);

    AppFolder folder;
    MessageLog log;
    TestHub hub;
    hub.setOffset(start);
    // Checks that the start value was stored as given. A start that was rounded or clamped would
    // make the rest of the row meaningless.
    QCOMPARE(hub.offset(), start);
    QSignalSpy spy(&hub, &SettingsManager::offsetChanged);
    WriteWatch watch(folder.configPath());

    hub.setOffset(value);
    QCOMPARE(hub.offset(), expected);
    QCOMPARE(spy.count(), changes ? 1 : 0);
    if (changes)
        QCOMPARE(spy.at(0).at(0).toDouble(), expected);
    QCOMPARE(watch.writes(jsonName), changes ? 1 : 0);
}

// Floating-point setters treat two values as equal when they differ by less than about one part in
// 1e12, as qFuzzyCompare does. This keeps rounding noise from causing signals and writes.
void TestSettingsManager::fuzzyNoChangeRule()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    HubSignalLog signals_(&hub);

    hub.setFrequency(2.0);
    signals_.take();
    // Off by 1e-13 of the value, which is inside the tolerance, so the call is dropped.
    hub.setFrequency(2.0 * (1 + 1e-13));
    QCOMPARE(signals_.take(), QString());
    QCOMPARE(hub.frequency(), 2.0);
    // Off by 1e-9 of the value, well outside the tolerance, so the new number is stored and
    // signalled.
    hub.setFrequency(2.0 * (1 + 1e-9));
    QCOMPARE(signals_.take(), QStringLiteral("frequency(2.000000002)"));

    // Any step away from exactly zero counts, however small.
    hub.setRelativeValue(1e-300);
    QCOMPARE(signals_.take(), QStringLiteral("relativeValue(1e-300)"));
    // The way back to zero counts as well. With zero on one side only an exact match is "equal",
    // which is why the next identical call is silent.
    hub.setRelativeValue(0.0);
    QCOMPARE(signals_.take(), QStringLiteral("relativeValue(0)"));
    hub.setRelativeValue(0.0);
    QCOMPARE(signals_.take(), QString());
    hub.setRelativeValue(-5.0);
    // Differs from -5 only by noise. The single signal below belongs to the call before it, and
    // shows that the tolerance works for negative values too.
    hub.setRelativeValue(-5.0 * (1 + 1e-13));
    QCOMPARE(signals_.take(), QStringLiteral("relativeValue(-5)"));
}

// The rules behind the rows: the gate stays within 5 to 200, the window goes up to 5000 and is not
// shorter than the gate, and the count is window / gate rounded to the nearest whole number. The
// setter's own quantity is signalled first, then what it dragged along, then the count if that
// changed.
void TestSettingsManager::windowGateCoupling_data()
{
    QTest::addColumn<int>("startWindow");
    QTest::addColumn<int>("startGate");
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("gate");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("signalsExpected");

    // 500 / 200 = 2.5 rounds up to 3. The window stays at 500 although it isn't a multiple of the
    // gate.
    QTest::newRow("gate up to 200")
        << 500 << 5 << "gate" << 200 << 500 << 200 << 3 << "gate(200) avgCount(3)";
    // 300 is first limited to 200. That is still above the window of 100, so the window rises to
    // 200 and the count becomes 200 / 200 = 1.
    QTest::newRow("gate above the window raises it")
        << 100 << 5 << "gate" << 300 << 200 << 200 << 1 << "gate(200) windowMs(200) avgCount(1)";
    QTest::newRow("gate below range")
        << 500 << 50 << "gate" << 1 << 500 << 5 << 100 << "gate(5) avgCount(100)";
    QTest::newRow("gate unchanged") << 500 << 5 << "gate" << 5 << 500 << 5 << 100 << "";
    // Here the window wins: 100 is below the gate of 200, so the gate drops to 100. Whichever
    // value was set last is kept and the other one gives way.
    QTest::newRow("window below the gate lowers it") << 500 << 200 << "window" << 100 << 100 << 100
                                                     << 1 << "windowMs(100) gate(100) avgCount(1)";
    // 12 / 5 = 2.4 rounds down to 2; in the next row 13 / 5 = 2.6 rounds up to 3.
    QTest::newRow("window 12 over 5")
        << 500 << 5 << "window" << 12 << 12 << 5 << 2 << "windowMs(12) avgCount(2)";
    QTest::newRow("window 13 over 5")
        << 500 << 5 << "window" << 13 << 13 << 5 << 3 << "windowMs(13) avgCount(3)";
    QTest::newRow("window above range")
        << 500 << 5 << "window" << 6000 << 5000 << 5 << 1000 << "windowMs(5000) avgCount(1000)";
    // 1000 / 5 = 200 and 1002 / 5 = 200.4 give the same count, so only the window is signalled.
    QTest::newRow("window change, same count")
        << 1000 << 5 << "window" << 1002 << 1002 << 5 << 200 << "windowMs(1002)";
    QTest::newRow("window unchanged") << 500 << 5 << "window" << 500 << 500 << 5 << 100 << "";
    // A count of 0 is raised to 1, and the window becomes 1 * 5 = 5. Setting a count moves the
    // window and leaves the gate alone.
    QTest::newRow("count 0") << 500 << 5 << "count" << 0 << 5 << 5 << 1
                             << "windowMs(5) avgCount(1)";
    QTest::newRow("count 2000") << 500 << 5 << "count" << 2000 << 5000 << 5 << 1000
                                << "windowMs(5000) avgCount(1000)";
    QTest::newRow("count 7 at gate 200")
        << 500 << 200 << "count" << 7 << 1400 << 200 << 7 << "windowMs(1400) avgCount(7)";
    // 100 * 200 = 20000 is cut to the window limit of 5000, so the hub ends with 5000 / 200 = 25
    // averages, not the 100 asked for.
    QTest::newRow("count 100 at gate 200")
        << 500 << 200 << "count" << 100 << 5000 << 200 << 25 << "windowMs(5000) avgCount(25)";
    // The largest int times 200 doesn't fit in an int, so a plain product would be undefined. The
    // result has to be the same as for any other count that is too large.
    QTest::newRow("count without overflow")
        << 500 << 200 << "count" << std::numeric_limits<int>::max() << 5000 << 200 << 25
        << "windowMs(5000) avgCount(25)";
    QTest::newRow("count already held") << 500 << 5 << "count" << 100 << 500 << 5 << 100 << "";
}

void TestSettingsManager::windowGateCoupling()
{
    QFETCH(int, startWindow);
    QFETCH(int, startGate);
    QFETCH(QString, setter);
    QFETCH(int, value);
    QFETCH(int, window);
    QFETCH(int, gate);
    QFETCH(int, count);
    QFETCH(QString, signalsExpected);

    AppFolder folder;
    MessageLog log;
    TestHub hub;
    hub.setWindowMs(startWindow);
    hub.setGate(startGate);
    // Setting one of the pair can move the other, so both are checked before the actual step. A
    // row whose gate exceeds its window would fail here.
    QCOMPARE(hub.windowMs(), startWindow);
    QCOMPARE(hub.gate(), startGate);
    HubSignalLog signals_(&hub);
    WriteWatch watch(folder.configPath());

    if (setter == QLatin1String("gate"))
        hub.setGate(value);
    else if (setter == QLatin1String("window"))
        hub.setWindowMs(value);
    else
        hub.setAvgCount(value);

    QCOMPARE(hub.windowMs(), window);
    QCOMPARE(hub.gate(), gate);
    QCOMPARE(hub.avgCount(), count);
    QCOMPARE(signals_.take(), signalsExpected);
    // Up to three values change and are signalled in one call, yet the document is written once.
    QCOMPARE(watch.writes(jsonName), signalsExpected.isEmpty() ? 0 : 1);
}

void TestSettingsManager::derivedAverageCount_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("gate");
    QTest::addColumn<int>("count");
    QTest::newRow("default") << 500 << 5 << 100;
    QTest::newRow("12 / 5") << 12 << 5 << 2;
    QTest::newRow("13 / 5") << 13 << 5 << 3;
    QTest::newRow("5000 / 200") << 5000 << 200 << 25;
    // Half a step rounds up: 500 / 200 = 2.5 gives 3.
    QTest::newRow("2.5 rounds up") << 500 << 200 << 3;
    QTest::newRow("window equal to gate") << 200 << 200 << 1;
}

void TestSettingsManager::derivedAverageCount()
{
    QFETCH(int, window);
    QFETCH(int, gate);
    QFETCH(int, count);
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    // The gate goes first here, the reverse of windowGateCoupling(). Both orders reach the wanted
    // pair because no row has a window shorter than its gate.
    hub.setGate(gate);
    hub.setWindowMs(window);
    QCOMPARE(hub.windowMs(), window);
    QCOMPARE(hub.gate(), gate);
    QCOMPARE(hub.avgCount(), count);
}

void TestSettingsManager::relativeModeFollowsChart()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    HubSignalLog signals_(&hub);

    hub.setRelative(true);
    // The chart's mode flag changes too, but only the relative signal is sent. A listener that
    // needs the chart mode can't rely on the graph signal for it.
    QCOMPARE(signals_.take(), QStringLiteral("relative(true)"));
    QVERIFY(hub.graphConfig().relativeMode);

    // A whole configuration brings its own mode flag along.
    GraphConfig other = customGraph();
    // Set explicitly so that the chart's flag disagrees with the hub's own relative mode, which
    // stays true.
    other.relativeMode = false;
    hub.setGraphConfig(other);
    QVERIFY(!hub.graphConfig().relativeMode);
    signals_.take();

    WriteWatch watch(folder.configPath());
    // The hub is already in relative mode, so there is no signal and no write, but the chart's
    // flag must still be brought back in line. Returning early before copying the flag would fail
    // the last check.
    hub.setRelative(true);
    QCOMPARE(signals_.take(), QString());
    QCOMPARE(watch.writes(jsonName), 0);
    QVERIFY(hub.graphConfig().relativeMode);
}

// The relative value lives in memory only. It signals like any other change, but a new hub doesn't
// get it back from disk.
void TestSettingsManager::relativeValueIsNeverWritten()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    WriteWatch watch(folder.configPath());
    QSignalSpy spy(&hub, &SettingsManager::relativeValueChanged);
    hub.setRelativeValue(-23.5);
    QCOMPARE(hub.relativeValue(), -23.5);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(watch.writes(jsonName), 0);
    QVERIFY(!folder.exists(jsonName));
}

// The chart scale and top are rounded to whole numbers, and a scale that would end at zero or
// below becomes 0.001. Rows whose result equals the default, such as top 30, also check that
// nothing is signalled or written.
void TestSettingsManager::chartSetters_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("expected");

    // 0.3 rounds to 0, which can't serve as a scale, so the smallest positive value, 0.001, is
    // stored instead.
    QTest::newRow("scale 0.3 becomes 0.001") << "scale" << 0.3 << false << 0.001;
    QTest::newRow("scale -2.5 becomes 0.001") << "scale" << -2.5 << false << 0.001;
    QTest::newRow("scale nan becomes 0.001") << "scale" << notANumber << false << 0.001;
    QTest::newRow("relative scale 2.5 becomes 3") << "scale" << 2.5 << true << 3.0;
    QTest::newRow("relative scale 10 is unchanged") << "scale" << 10.0 << true << 10.0;
    // Halves go towards the larger number: -2.5 becomes -2, and 2.5 in the next row becomes 3. The
    // offset setter differs, taking negative halves away from zero.
    QTest::newRow("top -2.5 becomes -2") << "top" << -2.5 << false << -2.0;
    QTest::newRow("relative top 2.5 becomes 3") << "top" << 2.5 << true << 3.0;
    QTest::newRow("top 30.4 stays 30") << "top" << 30.4 << false << 30.0;
    // For the top NaN leaves the held 30 in place, while for the scale it ends at 0.001.
    QTest::newRow("top nan is ignored") << "top" << notANumber << false << 30.0;
    QTest::newRow("range below 200") << "range" << 100.0 << false << 200.0;
    // The upper limit is one day in milliseconds: 24 * 60 * 60 * 1000 = 86400000.
    QTest::newRow("range above a day") << "range" << 1e8 << true << 86400000.0;
    QTest::newRow("range unchanged") << "range" << 60000.0 << false << 60000.0;
}

void TestSettingsManager::chartSetters()
{
    QFETCH(QString, setter);
    QFETCH(double, value);
    QFETCH(bool, relative);
    QFETCH(double, expected);

    AppFolder folder;
    MessageLog log;
    TestHub hub;
    // A copy taken before the change. It supplies both the untouched mode's old value and the form
    // used to decide whether anything changed.
    const GraphConfig before = hub.graphConfig();
    HubSignalLog signals_(&hub);
    WriteWatch watch(folder.configPath());

    double stored = 0;
    // The same field of the other mode. Comparing it before and after catches a setter that writes
    // to the wrong mode or to both.
    double untouched = 0;
    double untouchedBefore = 0;
    if (setter == QLatin1String("scale")) {
        hub.setGraphScalePerGrid(value, relative);
        stored = relative ? hub.graphConfig().relative.scalePerGrid
                          : hub.graphConfig().absolute.scalePerGrid;
        untouched = relative ? hub.graphConfig().absolute.scalePerGrid
                             : hub.graphConfig().relative.scalePerGrid;
        untouchedBefore = relative ? before.absolute.scalePerGrid : before.relative.scalePerGrid;
    } else if (setter == QLatin1String("top")) {
        hub.setGraphDisplayOffset(value, relative);
        stored = relative ? hub.graphConfig().relative.displayOffset
                          : hub.graphConfig().absolute.displayOffset;
        untouched = relative ? hub.graphConfig().absolute.displayOffset
                             : hub.graphConfig().relative.displayOffset;
        untouchedBefore = relative ? before.absolute.displayOffset : before.relative.displayOffset;
    } else {
        // The table keeps values as doubles for all three setters. The range rows are whole and at
        // most 1e8, so they fit an int exactly.
        const int ms = int(value);
        // The absolute branch leaves out the second argument, so it also checks that the default
        // means absolute.
        if (relative)
            hub.setGraphPointCount(ms, true);
        else
            hub.setGraphPointCount(ms);
        stored = relative ? hub.graphConfig().relative.xAxisRangeMs
                          : hub.graphConfig().absolute.xAxisRangeMs;
        untouched = relative ? hub.graphConfig().absolute.xAxisRangeMs
                             : hub.graphConfig().relative.xAxisRangeMs;
        untouchedBefore = relative ? before.absolute.xAxisRangeMs : before.relative.xAxisRangeMs;
    }
    QCOMPARE(stored, expected);
    QCOMPARE(untouched, untouchedBefore);

    // The expectation is worked out from the JSON form, the same measure the hub uses to recognise
    // a change, so rows that end at the held value need no column of their own.
    const bool changed = hub.graphConfig().toJson() != before.toJson();
    QCOMPARE(signals_.take(), changed ? QStringLiteral("graph") : QString());
    QCOMPARE(watch.writes(jsonName), changed ? 1 : 0);
}

void TestSettingsManager::wholeChartConfiguration()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    HubSignalLog signals_(&hub);
    WriteWatch watch(folder.configPath());

    // Equal in JSON form, other point limit: ignored, limit kept.
    GraphConfig sameForm = hub.graphConfig();
    // The point limit isn't in the JSON form. A configuration that differs only there counts as
    // equal and is dropped whole, so this setter can't change the limit by itself.
    sameForm.maxRenderPoints = 500;
    hub.setGraphConfig(sameForm);
    QCOMPARE(hub.graphConfig().maxRenderPoints, 10000);
    QCOMPARE(signals_.take(), QString());
    QCOMPARE(watch.writes(jsonName), 0);

    // A different form is taken whole and normalised.
    GraphConfig raw = customGraph();
    raw.lineWidth = 0;
    raw.maxRenderPoints = 50;
    // Normalising replaces a scale that is too small with 10, while setGraphScalePerGrid() would
    // turn 0.2 into 0.001. The line width of 0 and the limit of 50 are raised to their minimums, 1
    // and 100.
    raw.absolute.scalePerGrid = 0.2;
    raw.relativeMode = true;
    hub.setGraphConfig(raw);
    QCOMPARE(hub.graphConfig().lineWidth, 1);
    QCOMPARE(hub.graphConfig().maxRenderPoints, 100);
    QCOMPARE(hub.graphConfig().absolute.scalePerGrid, 10.0);
    QVERIFY(hub.graphConfig().relativeMode);
    QCOMPARE(signals_.take(), QStringLiteral("graph"));
    QCOMPARE(watch.writes(jsonName), 1);

    // The same raw value again differs from the stored, normalised one in
    // form, so it counts as a change once more.
    hub.setGraphConfig(raw);
    QCOMPARE(signals_.take(), QStringLiteral("graph"));
    // Passing the hub its own normalised configuration is no change, so reading, leaving as is and
    // setting back is silent.
    hub.setGraphConfig(hub.graphConfig());
    QCOMPARE(signals_.take(), QString());

    // The line width setter stores what it is given; normalising is for
    // whole configurations.
    hub.setGraphLineWidth(0);
    QCOMPARE(hub.graphConfig().lineWidth, 0);
}

// The link setters still write the document, but none of the signals in the log is sent. Code that
// shows these values has to read them again after setting them.
void TestSettingsManager::linkSettersSignalNothing()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    HubSignalLog signals_(&hub);
    WriteWatch watch(folder.configPath());

    hub.setEthAddress(QStringLiteral("10.1.2.3"));
    hub.setEthAddress(QStringLiteral("   "));
    QCOMPARE(hub.ethAddress(), QStringLiteral("192.168.1.1"));
    hub.setEthPort(0);
    QCOMPARE(hub.ethPort(), 1);
    hub.setEthPort(70000);
    QCOMPARE(hub.ethPort(), 65535);
    hub.setEthPort(65535);
    // The setter accepts a port name whether or not the port is present. The check against the
    // machine's ports happens on loading.
    hub.setSerialPort(QStringLiteral("ttyUSB7"));
    QCOMPARE(hub.serialPort(), QStringLiteral("ttyUSB7"));
    hub.setSerialParity(QStringLiteral("Odd"));
    QCOMPARE(signals_.take(), QString());
    // Two for the address, two for the Ethernet port, one for the serial port and one for the
    // parity. Setting 65535 again adds nothing, because 70000 had already been stored as 65535.
    QCOMPARE(watch.writes(jsonName), 6);
}

void TestSettingsManager::listenersSeeNewValueBeforeWrite()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    // Puts a document with the default gate of 5 on disk, so that the listener has an old value to
    // read.
    hub.save();
    QStringList seen;
    // Hub and test object live in the same thread, so the listener runs inside setGate(), between
    // the change in memory and the write.
    connect(&hub, &SettingsManager::gateChanged, this, [&](int v) {
        const QJsonObject c = QJsonDocument::fromJson(folder.read(jsonName))
                                  .object()
                                  .value("Continuous")
                                  .toObject();
        seen << QStringLiteral("hub %1 file %2 window %3")
                    .arg(hub.gate())
                    .arg(c.value("gateMs").toInt())
                    .arg(hub.windowMs());
        // A failure here returns only from the lambda, but it is still recorded against the test.
        QCOMPARE(v, hub.gate());
    });
    hub.setGate(20);
    // The listener saw the stored value; the file still held the old one.
    QCOMPARE(seen, QStringList {"hub 20 file 5 window 500"});
    const QJsonObject c
        = QJsonDocument::fromJson(folder.read(jsonName)).object().value("Continuous").toObject();
    QCOMPARE(c.value("gateMs").toInt(), 20);
}

void TestSettingsManager::eachSetterWritesOnceAndOnlyOnChange_data()
{
    QTest::addColumn<int>("index");
    // The column holds an index because a Qt Test column needs a type known to Qt's meta-type
    // system, which the int is.
    for (int i = 0; i < setterCases().size(); ++i)
        QTest::newRow(setterCases().at(i).name) << i;
}

void TestSettingsManager::eachSetterWritesOnceAndOnlyOnChange()
{
    QFETCH(int, index);
    const SetterCase &c = setterCases().at(index);

    AppFolder folder;
    MessageLog log;
    TestHub hub;
    // Guards the case itself: if the value were already the default, the change would write
    // nothing and prove nothing.
    QVERIFY(!c.holds(hub));
    WriteWatch watch(folder.configPath());
    QVERIFY(watch.isValid());

    c.change(hub);
    QVERIFY(c.holds(hub));
    // Reading a count also resets it, which is why the later checks can expect 0 without a new
    // watch.
    QCOMPARE(watch.writes(jsonName), c.jsonWrites);
    QCOMPARE(watch.writes(iniName), c.iniWrites);
    QCOMPARE(watch.writes(powerOnName), c.powerOnWrites);
    // Covers all three files, including those the case doesn't write: none may be changed in
    // place.
    for (const QString &name : {jsonName, iniName, powerOnName})
        QCOMPARE(watch.inPlaceModifications(name), 0);

    HubSignalLog signals_(&hub);
    c.change(hub);
    QCOMPARE(signals_.take(), QString());
    QCOMPARE(watch.writes(jsonName), 0);
    QCOMPARE(watch.writes(iniName), 0);
    QCOMPARE(watch.writes(powerOnName), 0);
}

void TestSettingsManager::changeSurvivesReload_data()
{
    eachSetterWritesOnceAndOnlyOnChange_data();
}

void TestSettingsManager::changeSurvivesReload()
{
    QFETCH(int, index);
    const SetterCase &c = setterCases().at(index);

    AppFolder folder;
    MessageLog log;
    {
        // The block ends this hub before the next one is created, so the second can get the value
        // only from the files.
        TestHub hub;
        c.change(hub);
        QVERIFY(c.holds(hub));
    }
    TestHub reloaded;
    QVERIFY(c.holds(reloaded));
}

void TestSettingsManager::allChangesSurviveOneReload()
{
    AppFolder folder;
    MessageLog log;
    QStringList before;
    {
        TestHub hub;
        // The cases add up, so later ones start from changed values. The frequency becomes 2400
        // MHz, and with window 1200 and gate 50 the count of 7 gives 7 * 50 = 350 ms, not the 35
        // of the single case. The "graph whole" case replaces what the chart setters before it had
        // stored.
        for (const SetterCase &c : setterCases())
            c.change(hub);
        before = snapshot(hub);
    }
    TestHub reloaded;
    QCOMPARE(snapshot(reloaded), before);
    // The whole configuration may have left the chart's flag different from the relative mode in
    // the first hub. Loading has to bring the two together again.
    QCOMPARE(reloaded.graphConfig().relativeMode, reloaded.relative());
}

// Needs a real port, since loading compares the stored text with the ports the system reports.
void TestSettingsManager::serialPortSurvivesReloadByLocation()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty())
        QSKIP("no serial port present on this machine");
    // Uses the last port because an unknown one falls back to the first. With two or more ports, a
    // failed match would then show up as a different port.
    const QString location = ports.last().systemLocation();
    const QString name = ports.last().portName();

    AppFolder folder;
    MessageLog log;
    for (const QString &stored : {location, name}) {
        {
            TestHub hub;
            hub.setSerialPort(stored);
        }
        const QJsonObject c = QJsonDocument::fromJson(folder.read(jsonName))
                                  .object()
                                  .value("Continuous")
                                  .toObject();
        // Looks at the file before reloading, so a failure tells whether saving or loading lost
        // the text. It is stored as given, whether location or name.
        QCOMPARE(c.value("serialPort").toObject().value("port").toString(), stored);
        TestHub reloaded;
        QCOMPARE(reloaded.serialPort(), stored);
        QCOMPARE(reloaded.availablePorts().last(), name);
    }
}

// The two lists run in parallel: entry i of both describes the same port. The stored text may
// match either one, and the result is then the stored text itself, not the other form of it.
void TestSettingsManager::chooseSerialPortRule_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<QString>("expected");

    const QStringList names {"COM3", "COM4"};
    const QStringList locations {"\\\\.\\COM3", "\\\\.\\COM4"};
    QTest::newRow("stored name present") << "COM4" << names << locations << "COM4";
    QTest::newRow("stored location present")
        << "\\\\.\\COM4" << names << locations << "\\\\.\\COM4";
    // A port that is gone is replaced by the first name in the list, so the hub doesn't keep
    // pointing at a port that isn't there.
    QTest::newRow("absent: first port") << "COM9" << names << locations << "COM3";
    QTest::newRow("names compared exactly") << "com4" << names << locations << "COM3";
    QTest::newRow("empty stored") << "" << names << locations << "COM3";
    // With no ports to fall back on the result is empty, even though a name was stored.
    QTest::newRow("no ports") << "COM3" << QStringList() << QStringList() << "";
    QTest::newRow("linux location") << "/dev/ttyUSB0" << QStringList {"ttyS0", "ttyUSB0"}
                                    << QStringList {"/dev/ttyS0", "/dev/ttyUSB0"} << "/dev/ttyUSB0";
}

void TestSettingsManager::chooseSerialPortRule()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, names);
    QFETCH(QStringList, locations);
    QFETCH(QString, expected);
    QCOMPARE(chooseSerialPort(stored, names, locations), expected);
}

void TestSettingsManager::documentIsReplacedNeverTruncated()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    // Creates the document first, since replacing can only be observed on a file that exists.
    hub.setFrequency(3.0);
    const QByteArray before = folder.read(jsonName);
    QVERIFY(QJsonDocument::fromJson(before).isObject());

    // The old document stays whole until the new one replaces it in one
    // step: the file is never opened for writing in place.
    WriteWatch watch(folder.configPath());
    hub.setFrequency(4.0);
    QCOMPARE(watch.inPlaceModifications(jsonName), 0);
    QCOMPARE(watch.writes(jsonName), 1);
    QStringList leftovers = QDir(folder.configPath()).entryList(QDir::Files);
    // The settings document must be the only file left. A temporary file forgotten by the
    // replacing step would appear in this list.
    QCOMPARE(leftovers, QStringList {jsonName});
}

void TestSettingsManager::savingTwiceGivesSameBytes()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    hub.setGraphConfig(customGraph());
    hub.setOffset(-3.25);
    const QByteArray first = folder.read(jsonName);
    // save() writes without any change having been made. Equal bytes mean that the output depends
    // on the values alone, with no time stamp or varying member order.
    hub.save();
    QCOMPARE(folder.read(jsonName), first);
    // Indented by four, members in key order.
    QVERIFY(first.startsWith("{\n    \"Continuous\": {\n        \"analog\": false,\n"));
}

void TestSettingsManager::missingFolderKeepsTheValueAndWarns()
{
    // With false the configuration folder doesn't exist, so the write that follows the change must
    // fail.
    AppFolder folder(false);
    MessageLog log;
    TestHub hub;
    QSignalSpy spy(&hub, &SettingsManager::frequencyChanged);
    hub.setFrequency(7.0);
    // A failed write doesn't undo the change: the new value stays in memory and its signal is sent
    // as usual.
    QCOMPARE(hub.frequency(), 7.0);
    QCOMPARE(spy.count(), 1);
    // The hub must not create the missing folder on its own in order to save.
    QVERIFY(!QFileInfo::exists(folder.configPath()));
    // The failed write is told once, with the file it was for.
    QCOMPARE(log.warnings().filter("continuous_settings.json").size(), 1);
    QVERIFY(log.warnings().filter("continuous_settings.json").first().startsWith("Could not save"));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsManager)
#include "tst_settingsmanager.moc"
