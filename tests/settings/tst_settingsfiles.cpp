// Reading the settings files: missing, empty, cut off, of another format, or
// holding values out of range or of the wrong type. Each case writes real
// files into a configuration folder of its own and constructs a hub on them.

#include "hubtestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>
#include <QSettings>
#include <QtTest>

using Continuous::Internal::GraphConfig;

namespace {

// Twelve significant digits print whole numbers up to 999999999999 without an exponent and hide
// binary rounding noise, so a stored 12.35 reads "12.35" and can be compared as text with the
// expectations in the data tables.
QString num(double v)
{
    return QString::number(v, 'g', 12);
}

// Spelled out so that boolean expectations read like the others, as in "relative=true".
QString yesNo(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// One field of a hub as text, by name.
QString field(const SettingsManager &s, const QString &name)
{
    // Taken once, so the chart values that one call reports all come from the same state of the
    // hub.
    const GraphConfig g = s.graphConfig();
    // Each entry is a getter that runs only when its name is asked for. The lambdas capture s and
    // g by reference, which holds because the map never outlives this call. A new setting needs an
    // entry here before a test can name it.
    const QMap<QString, std::function<QString()>> fields = {
        {"frequency",
         [&] {
             return num(s.frequency());
         }},
        {"frequencyUnit",
         [&] {
             return s.frequencyUnit();
         }},
        {"offset",
         [&] {
             return num(s.offset());
         }},
        {"gate",
         [&] {
             return num(s.gate());
         }},
        {"windowMs",
         [&] {
             return num(s.windowMs());
         }},
        {"relative",
         [&] {
             return yesNo(s.relative());
         }},
        {"unit",
         [&] {
             return s.unit();
         }},
        {"analog",
         [&] {
             return yesNo(s.analog());
         }},
        {"statistics",
         [&] {
             return yesNo(s.statistics());
         }},
        {"absolute",
         [&] {
             // The order is time range in ms, scale per grid, display offset, so "60000/10/30" is
             // a range of 60000, a scale of 10 and an offset of 30. The relative chart below uses
             // the same order.
             return QStringLiteral("%1/%2/%3")
                 .arg(g.absolute.xAxisRangeMs)
                 .arg(num(g.absolute.scalePerGrid), num(g.absolute.displayOffset));
         }},
        {"relativeGraph",
         [&] {
             return QStringLiteral("%1/%2/%3")
                 .arg(g.relative.xAxisRangeMs)
                 .arg(num(g.relative.scalePerGrid), num(g.relative.displayOffset));
         }},
        {"lineWidth",
         [&] {
             return num(g.lineWidth);
         }},
        {"traces",
         [&] {
             // The order is grid, realtime, average, peak. The expectation "false true true false"
             // therefore means that the grid and the peak trace are hidden.
             return QStringLiteral("%1 %2 %3 %4")
                 .arg(yesNo(g.gridVisible), yesNo(g.realtimeVisible), yesNo(g.averageVisible),
                      yesNo(g.peakVisible));
         }},
        {"relativeMode",
         [&] {
             return yesNo(g.relativeMode);
         }},
        {"maxRenderPoints",
         [&] {
             return num(g.maxRenderPoints);
         }},
        {"ethAddress",
         [&] {
             return s.ethAddress();
         }},
        {"ethPort",
         [&] {
             return num(s.ethPort());
         }},
        {"baudRate",
         [&] {
             return num(s.serialBaudRate());
         }},
        {"dataBits",
         [&] {
             return num(s.serialDataBits());
         }},
        {"parity",
         [&] {
             return s.serialParity();
         }},
        {"stopBits",
         [&] {
             return num(s.serialStopBits());
         }},
        {"baudOptions",
         [&] {
             // An empty option still leaves its comma: a list of "9600" and an empty text reads
             // "9600,".
             return s.serialBaudRateOptions().join(QLatin1Char(','));
         }},
        {"parityOptions",
         [&] {
             return s.serialParityOptions().join(QLatin1Char(','));
         }},
        {"language",
         [&] {
             return s.language();
         }},
        {"theme",
         [&] {
             return s.theme();
         }},
        {"quakeTime",
         [&] {
             return num(s.quakeTime());
         }},
        {"brightness",
         [&] {
             return num(s.brightness());
         }},
        {"startProfileType",
         [&] {
             return s.startProfileType();
         }},
        {"gnss",
         [&] {
             return yesNo(s.autoUpdateTimeFromGNSS());
         }},
        {"powerOnState",
         [&] {
             return s.powerOnState();
         }},
        {"powerOnPresetFile",
         [&] {
             return s.powerOnPresetFile();
         }},
        {"recordDeviceHistory",
         [&] {
             return yesNo(s.recordDeviceHistory());
         }},
        {"windowSize",
         [&] {
             return QStringLiteral("%1x%2")
                 .arg(s.windowSize().width())
                 .arg(s.windowSize().height());
         }},
        {"minimumSize",
         [&] {
             return QStringLiteral("%1x%2")
                 .arg(s.minimumSize().width())
                 .arg(s.minimumSize().height());
         }},
        {"mainWindow",
         [&] {
             return QStringLiteral("%1,%2").arg(s.mainWindowX()).arg(s.mainWindowY());
         }},
        {"minibar",
         [&] {
             return QStringLiteral("%1,%2").arg(s.minibarX()).arg(s.minibarY());
         }},
        {"updateInterval",
         [&] {
             return num(s.updateInterval());
         }},
        {"editStatusTimeout",
         [&] {
             return num(s.editStatusTimeout());
         }},
        {"guiVersion",
         [&] {
             return s.guiVersion();
         }},
    };
    // An unknown name gives a text instead of a failure here. It will not equal a sensible
    // expected value, so a misspelled name in a data row turns up as a mismatch and is not passed
    // over.
    const auto it = fields.constFind(name);
    return it == fields.constEnd() ? QStringLiteral("<no field %1>").arg(name) : it.value()();
}

// Compares "name=value" expectations against a hub; returns the mismatches.
QStringList mismatches(const SettingsManager &s, const QStringList &expected)
{
    // All the entries are checked before returning, so the result holds every wrong field of a hub
    // and not just the first. Callers compare it with an empty list.
    QStringList out;
    for (const QString &entry : expected) {
        // Only the first '=' splits the entry, so an expected value may itself contain one. For
        // "offset=-3.5" the name is "offset" and the text to match is "-3.5".
        const int at = entry.indexOf(QLatin1Char('='));
        const QString name = entry.left(at);
        const QString actual = field(s, name);
        if (actual != entry.mid(at + 1))
            out << QStringLiteral("%1: got %2").arg(entry, actual);
    }
    return out;
}

// A missing file, broken JSON or an absent member all end as an empty object, because the Qt JSON
// calls return empty values instead of failing. The comparisons made on the result then fail in
// the ordinary way.
QJsonObject readJson(const AppFolder &folder, const QString &member)
{
    return QJsonDocument::fromJson(folder.read(jsonName)).object().value(member).toObject();
}

} // namespace

// Qt Test finds the tests through the private slots: initTestCase() runs first, and a slot whose
// name ends in _data fills the table for the slot of the same name, which then runs once for each
// row. A new test must be declared here as a private slot to run at all.
class TestSettingsFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void missingFilesGiveDefaults();
    void settingsIni_data();
    void settingsIni();
    void iniWritesKeepOtherKeys();
    void pointLimitSurvivesDocument();

    void deviceInfo_data();
    void deviceInfo();

    void continuousDocument_data();
    void continuousDocument();
    void unreadableDocumentChangesNothing_data();
    void unreadableDocumentChangesNothing();
    void olderLayoutsAreWrittenInTheNewOne();
    void loadRereadsWithoutSignals();
    void portsListedOnLoad();
};

void TestSettingsFiles::initTestCase()
{
    // Read once per process, so set before the first hub exists.
    qputenv("CVL_STARTUP_VERBOSE_LOG", "1");
}

void TestSettingsFiles::missingFilesGiveDefaults()
{
    AppFolder folder;
    // The log has to exist before the hub, because the warnings checked below are raised while the
    // hub is being constructed.
    MessageLog log;
    TestHub hub;
    // The whole list is compared, so both the order and the absence of a third warning matter. The
    // JSON document is missing too, yet it must not be reported.
    QCOMPARE(
        log.warnings(),
        QStringList({QStringLiteral("Settings.ini not found: \"%1\"").arg(folder.file(iniName)),
                     QStringLiteral("device_info.xml not found: \"%1\"")
                         .arg(folder.file(deviceInfoName))}));
    // These are the hub's own defaults. They differ from those of a document that exists but is
    // empty: there analog is true and the window is 5 ms, here analog is false and the window is
    // 500 ms.
    QCOMPARE(mismatches(hub,
                        {"guiVersion=1.0.8", "language=English", "theme=Dark", "windowSize=850x580",
                         "minimumSize=824x530", "mainWindow=-1,-1", "powerOnState=Default",
                         "recordDeviceHistory=true", "maxRenderPoints=10000", "analog=false",
                         "windowMs=500"}),
             QStringList());
    QVERIFY(!hub.testNotice());
    QVERIFY(hub.devices().isEmpty());
    // The start-up line is written whether or not the file was there.
    QVERIFY(log.debugs().contains(QStringLiteral(
        "Loaded Settings.ini: language: \"English\" theme: \"Dark\" quakeTime: 100")));
}

void TestSettingsFiles::settingsIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("powerOn");
    QTest::addColumn<QStringList>("expected");

    // A null array means that the file is not written at all, while QByteArray("") is empty but
    // not null and writes a file of zero length. The rows rely on that difference, so the two must
    // not be swapped.
    const QByteArray none;
    QTest::newRow("every key read")
        << QByteArray("[APP]\nLanguage=ru\nQuakeTime=7\nStartProfileType=Custom\n"
                      "AutoUpdateTimeFromGNSS=true\nBrightness=12\nTheme=Light\n"
                      "PowerOnState=User Preset\nPowerOnPresetFile=/tmp/p.xml\n"
                      "WindowWidth=1000\nWindowHeight=700\nMinimumWidth=900\n"
                      "MinimumHeight=600\nMainWindowX=10\nMainWindowY=20\nMinibarX=30\n"
                      "MinibarY=40\nUpdateInterval=25\nEditStatusTimeout=1000\n"
                      "[Debug]\nRecordDeviceHistory=false\n[Graph]\nMaxRenderPoints=2000\n")
        << none
        << QStringList {"language=ru",
                        "quakeTime=7",
                        "startProfileType=Custom",
                        "gnss=true",
                        "brightness=12",
                        "theme=Light",
                        "powerOnState=User Preset",
                        "powerOnPresetFile=/tmp/p.xml",
                        "windowSize=1000x700",
                        "minimumSize=900x600",
                        "mainWindow=10,20",
                        "minibar=30,40",
                        "updateInterval=25",
                        "editStatusTimeout=1000",
                        "recordDeviceHistory=false",
                        "maxRenderPoints=2000",
                        "guiVersion=1.0.8"};
    // The width floor is 824: a minimum of 600 is raised to it, and the window width of 700 is
    // then raised to the corrected minimum. The heights keep their defaults, 530 and 580.
    QTest::newRow("minimum width below the floor")
        << QByteArray("[APP]\nMinimumWidth=600\nWindowWidth=700\n") << none
        << QStringList {"minimumSize=824x530", "windowSize=824x580"};
    // A minimum above the floor is taken as given. The height of 600 is below the minimum of 700
    // and becomes 700, while the width stays at its default of 850.
    QTest::newRow("window smaller than the minimum")
        << QByteArray("[APP]\nMinimumHeight=700\nWindowHeight=600\n") << none
        << QStringList {"minimumSize=824x700", "windowSize=850x700"};
    // StartSetting is still honoured when it is the only power-on key, so settings files that use
    // it keep working. The next row shows that PowerOnState takes precedence when both are there.
    QTest::newRow("older power-on key") << QByteArray("[APP]\nStartSetting=Last State\n") << none
                                        << QStringList {"powerOnState=Last State"};
    QTest::newRow("power-on key wins over the older one")
        << QByteArray("[APP]\nStartSetting=Last State\nPowerOnState=User Preset\n") << none
        << QStringList {"powerOnState=User Preset"};
    // The override works key by key. The state comes from power_on_state.ini, but that file has no
    // preset path, so /a.xml from Settings.ini stays in force.
    QTest::newRow("power_on_state.ini wins")
        << QByteArray("[APP]\nStartSetting=Last State\nPowerOnPresetFile=/a.xml\n")
        << QByteArray("[APP]\nPowerOnState=Default\n")
        << QStringList {"powerOnState=Default", "powerOnPresetFile=/a.xml"};
    // The first array is null, so Settings.ini does not exist and settingsIni() expects its
    // warning. The separate power-on file must be read all the same.
    QTest::newRow("power_on_state.ini without Settings.ini")
        << QByteArray() << QByteArray("[APP]\nPowerOnPresetFile=/b.xml\n")
        << QStringList {"powerOnState=Default", "powerOnPresetFile=/b.xml"};
    // A power-on file without keys overrides nothing. Falling back to "Default" here would lose
    // the choice made in Settings.ini.
    QTest::newRow("empty power_on_state.ini keeps Settings.ini")
        << QByteArray("[APP]\nPowerOnState=Last State\n") << QByteArray("")
        << QStringList {"powerOnState=Last State"};
    // The limit is held between 100 and 100000: 50 is raised to 100 here, and 500000 is lowered to
    // 100000 in the next row.
    QTest::newRow("point limit below range") << QByteArray("[Graph]\nMaxRenderPoints=50\n") << none
                                             << QStringList {"maxRenderPoints=100"};
    QTest::newRow("point limit above range") << QByteArray("[Graph]\nMaxRenderPoints=500000\n")
                                             << none << QStringList {"maxRenderPoints=100000"};
    // A key that is present but not a whole number reads as 0 and not as the default, so the
    // window position becomes 0,0 where a missing key would give -1,-1. Even 12.5 is refused and
    // not rounded. The point limit also reads 0 first and is then raised to its lower bound of
    // 100.
    QTest::newRow("texts where numbers belong read 0")
        << QByteArray("[APP]\nMainWindowX=abc\nMainWindowY=12.5\nMinibarX=nan\nMinibarY=inf\n"
                      "QuakeTime=\n[Graph]\nMaxRenderPoints=lots\n")
        << none
        << QStringList {"mainWindow=0,0", "minibar=0,0", "quakeTime=0", "maxRenderPoints=100"};
    // "wide" reads as 0 and -5 is a valid number, but both lie below the minimum size, so the
    // window ends up at 824x530. The minimum therefore also guards against unusable sizes.
    QTest::newRow("sizes that are not numbers")
        << QByteArray("[APP]\nWindowWidth=wide\nWindowHeight=-5\n") << none
        << QStringList {"windowSize=824x530", "minimumSize=824x530"};
    // Texts become booleans by the rules of QVariant: an empty text, "0" and "false" in any letter
    // case are false, and every other text is true. That is why "no" counts as true further down.
    QTest::newRow("false booleans") << QByteArray("[Debug]\nRecordDeviceHistory=FALSE\n") << none
                                    << QStringList {"recordDeviceHistory=false"};
    QTest::newRow("zero boolean") << QByteArray("[Debug]\nRecordDeviceHistory=0\n") << none
                                  << QStringList {"recordDeviceHistory=false"};
    QTest::newRow("empty boolean") << QByteArray("[Debug]\nRecordDeviceHistory=\n") << none
                                   << QStringList {"recordDeviceHistory=false"};
    QTest::newRow("any other text is true")
        << QByteArray("[Debug]\nRecordDeviceHistory=no\n[APP]\nAutoUpdateTimeFromGNSS=1\n") << none
        << QStringList {"recordDeviceHistory=true", "gnss=true"};
    // The space after '=' is dropped. The path needs its quotes because QSettings would otherwise
    // split the value at the comma and return a list instead of one text.
    QTest::newRow("text beyond ASCII")
        << QByteArray("[APP]\nLanguage= 中文\nPowerOnPresetFile=\"/home/用户/a, b.xml\"\n") << none
        << QStringList {QString::fromUtf8("language=中文"),
                        QString::fromUtf8("powerOnPresetFile=/home/用户/a, b.xml")};
    QTest::newRow("empty file") << QByteArray("") << none
                                << QStringList {"language=English", "theme=Dark",
                                                "windowSize=850x580", "guiVersion=1.0.8"};
    // Entries before the break are kept, and the unfinished line is ignored without a warning, so
    // a file cut short loses only what comes after the cut.
    QTest::newRow("cut off in a key") << QByteArray("[APP]\nTheme=Light\nLangu") << none
                                      << QStringList {"theme=Light", "language=English"};
    QTest::newRow("cut off in a group")
        << QByteArray("[AP") << none << QStringList {"theme=Dark", "language=English"};
    QTest::newRow("not INI") << QByteArray(R"({"APP": {"Theme": "Light"}})") << none
                             << QStringList {"theme=Dark", "windowSize=850x580"};
    // The length is passed because the data contains zero bytes. Without it the array would end at
    // the first one, which is the very first byte, and the row would only repeat the empty file.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[APP\x01]\nTheme\x00=Light\n", 22) << none
                            << QStringList {"language=English", "guiVersion=1.0.8"};
    QTest::newRow("keys are case-sensitive")
        << QByteArray("[app]\ntheme=Light\n") << none << QStringList {"theme=Dark"};
}

void TestSettingsFiles::settingsIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, powerOn);
    QFETCH(QStringList, expected);

    AppFolder folder;
    // The test is for null and not for empty, so that the rows with QByteArray("") do create their
    // file.
    if (!ini.isNull())
        folder.write(iniName, ini);
    if (!powerOn.isNull())
        folder.write(powerOnName, powerOn);
    // A valid device list without entries keeps the device_info.xml warning away, which leaves
    // Settings.ini as the only file a warning is expected for.
    folder.write(deviceInfoName, "<Devices/>");
    MessageLog log;
    TestHub hub;
    QCOMPARE(mismatches(hub, expected), QStringList());
    const QStringList expectedWarnings = ini.isNull()
        ? QStringList {QStringLiteral("Settings.ini not found: \"%1\"").arg(folder.file(iniName))}
        : QStringList();
    QCOMPARE(log.warnings(), expectedWarnings);
    // Exactly one line is wanted: the settings are reported for a missing or damaged file too, and
    // they are not reported twice when power_on_state.ini is read as well.
    QVERIFY(log.debugs().filter(QStringLiteral("Loaded Settings.ini:")).size() == 1);
}

void TestSettingsFiles::iniWritesKeepOtherKeys()
{
    AppFolder folder;
    // The file starts with a key the test never sets, QuakeTime, and a whole group it never
    // touches, Update. Both would be lost if a setter rewrote the file from scratch instead of
    // changing single keys.
    folder.write(iniName,
                 "[APP]\nQuakeTime=7\nTheme=Dark\n[Update]\nurl=http://example.invalid/p.zip\n"
                 "notify=true\n");
    MessageLog log;
    {
        // The inner scope destroys the hub before the files are examined, so the checks below see
        // what it left on disk over its whole lifetime.
        TestHub hub;
        hub.setTheme(QStringLiteral("Light"));
        hub.setLanguage(QString::fromUtf8("中文"));
        // Both sides lie above the default minimum of 824x530, so the size is stored as given and
        // can be compared directly.
        hub.setWindowSize(QSize(900, 600));
        hub.setPowerOnState(QStringLiteral("Last State"));
    }
    QSettings ini(folder.file(iniName), QSettings::IniFormat);
    // QSettings does not take INI files as UTF-8 by default, so the codec is set before the first
    // value is read.
    ini.setIniCodec("UTF-8");
    QCOMPARE(ini.value("Update/url").toString(), QStringLiteral("http://example.invalid/p.zip"));
    QCOMPARE(ini.value("Update/notify").toString(), QStringLiteral("true"));
    QCOMPARE(ini.value("APP/QuakeTime").toInt(), 7);
    QCOMPARE(ini.value("APP/Theme").toString(), QStringLiteral("Light"));
    QCOMPARE(ini.value("APP/WindowWidth").toInt(), 900);
    QCOMPARE(ini.value("APP/WindowHeight").toInt(), 600);
    // The power-on choice goes to its own file only.
    QVERIFY(!ini.contains("APP/PowerOnState"));
    QSettings powerOn(folder.file(powerOnName), QSettings::IniFormat);
    QCOMPARE(powerOn.value("APP/PowerOnState").toString(), QStringLiteral("Last State"));
    // Non-ASCII text is kept as UTF-8, readable by hand.
    QVERIFY(folder.read(iniName).contains(QString::fromUtf8("Language=中文").toUtf8()));

    // A second hub closes the circle. Its power-on state can only come from power_on_state.ini,
    // since Settings.ini was shown above to have no such key.
    TestHub reloaded;
    QCOMPARE(reloaded.language(), QString::fromUtf8("中文"));
    QCOMPARE(reloaded.theme(), QStringLiteral("Light"));
    QCOMPARE(reloaded.powerOnState(), QStringLiteral("Last State"));
}

// The point limit comes from Settings.ini while the other chart settings come from the JSON
// document. Reading the document must therefore not replace the whole chart configuration, or the
// limit would be lost, both at construction and on a later load().
void TestSettingsFiles::pointLimitSurvivesDocument()
{
    AppFolder folder;
    folder.write(iniName, "[Graph]\nMaxRenderPoints=20000\n");
    folder.write(jsonName, R"({"Continuous": {}, "Graph": {"lineWidth": 2}})");
    MessageLog log;
    TestHub hub;
    QCOMPARE(hub.graphConfig().maxRenderPoints, 20000);
    // The line width differs from the default of 1, which proves that the document was really read
    // and that the limit above did not survive merely because nothing happened.
    QCOMPARE(hub.graphConfig().lineWidth, 2);
    hub.load();
    QCOMPARE(hub.graphConfig().maxRenderPoints, 20000);
}

// Expected devices are written as name(code) and joined by spaces, in document order. Warnings are
// given by their beginnings only, since the rest depends on the parser message or on the path of
// the folder.
void TestSettingsFiles::deviceInfo_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QStringList>("warningPrefixes");

    // Device elements count at any depth, and text or children inside them are skipped. A missing
    // code is allowed and reads as empty, but an entry with a missing or empty name is dropped, so
    // codes 9 and 8 do not appear. The element name is case-sensitive, which leaves out "lower".
    QTest::newRow("nested, unnamed and code-less entries")
        << QByteArray("<?xml version=\"1.0\"?>\n<Root><Device name=\"A\" code=\"1\"/>"
                      "<Group><Sub><Device name=\"B\">text<Extra/></Device></Sub></Group>"
                      "<Device code=\"9\"/><Device name=\"\" code=\"8\"/>"
                      "<device name=\"lower\"/><Device name=\"C\" code=\"3\" other=\"x\"/></Root>")
        << "A(1) B() C(3)" << QStringList();
    // Devices read before the error stay in the list. The third tag is never completed, so C is
    // not added with half of its attributes.
    QTest::newRow("cut off mid-way")
        << QByteArray("<Root><Device name=\"A\" code=\"1\"/><Device name=\"B\" code=\"2\"/>"
                      "<Device name=\"C\" co")
        << "A(1) B(2)" << QStringList {"XML parsing error:"};
    QTest::newRow("empty file") << QByteArray("") << "" << QStringList {"XML parsing error:"};
    QTest::newRow("not XML") << QByteArray(R"({"Device": {"name": "A"}})") << ""
                             << QStringList {"XML parsing error:"};
    // XML allows a single root, so the parser stops at the second one: X has already been taken
    // and Y is never reached.
    QTest::newRow("two roots") << QByteArray(
        "<A><Device name=\"X\"/></A><B><Device name=\"Y\"/></B>")
                               << "X()" << QStringList {"XML parsing error:"};
    QTest::newRow("missing") << QByteArray() << "" << QStringList {"device_info.xml not found:"};
    // The content is only a filler that makes the array non-null. deviceInfo() recognises this row
    // by its tag and creates a folder in place of the file, so the path exists but cannot be
    // opened for reading.
    QTest::newRow("a folder by that name")
        << QByteArray("folder") << "" << QStringList {"Failed to open device_info.xml:"};
}

void TestSettingsFiles::deviceInfo()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, devices);
    QFETCH(QStringList, warningPrefixes);

    AppFolder folder;
    // An empty Settings.ini avoids the warning about its absence, so the list checked below holds
    // messages about the device file alone.
    folder.write(iniName, "");
    // Renaming this row in the data table would silently turn it into a plain file containing the
    // word "folder", so the tag must stay the same in both places.
    if (QByteArray(QTest::currentDataTag()) == "a folder by that name")
        QVERIFY(QDir().mkpath(folder.file(deviceInfoName)));
    else if (!xml.isNull())
        folder.write(deviceInfoName, xml);
    MessageLog log;
    TestHub hub;

    QStringList entries;
    for (const DeviceInfo &d : hub.devices())
        entries << d.name + '(' + d.code + ')';
    QCOMPARE(entries.join(' '), devices);

    const QStringList warnings = log.warnings();
    // The sizes are compared first because the loop indexes both lists with the same i. A failed
    // comparison leaves the function before at(i) could go out of range.
    QCOMPARE(warnings.size(), warningPrefixes.size());
    for (int i = 0; i < warnings.size(); ++i)
        QVERIFY2(warnings.at(i).startsWith(warningPrefixes.at(i)), qPrintable(warnings.at(i)));
    // value(0) gives an empty text when no warning is expected, so rows without warnings skip this
    // block. For the others at(0) is valid, as the sizes were found equal. Parser errors are left
    // out because no path is required of them.
    if (warningPrefixes.value(0).startsWith(QLatin1String("device_info.xml not found"))
        || warningPrefixes.value(0).startsWith(QLatin1String("Failed to open")))
        QVERIFY(warnings.at(0).endsWith('"' + folder.file(deviceInfoName) + '"'));

    // Only the first row checks the debug output. The count of 3 covers accepted devices and not
    // elements met, and a device without a code is logged with empty quotes.
    if (QByteArray(QTest::currentDataTag()).startsWith("nested")) {
        const QStringList debugs = log.debugs();
        QVERIFY(debugs.contains(QStringLiteral("Loaded device_info.xml: 3 devices")));
        QVERIFY(debugs.contains(QStringLiteral("  - \"A\" ( \"1\" )")));
        QVERIFY(debugs.contains(QStringLiteral("  - \"B\" ( \"\" )")));
    }
}

// A row names only the fields it is about. Reading follows three steps that the rows take apart:
// choosing between newer and older members, falling back on defaults for absent or mistyped ones,
// and bringing numbers into range.
void TestSettingsFiles::continuousDocument_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("expected");

    // An empty object is a valid document, so its defaults replace those of the hub: the window is
    // 5 ms instead of 500, analog is true, and the relative chart is 60000/2/10 instead of
    // 60000/10/30.
    QTest::newRow("empty object: the document's own defaults")
        << QByteArray("{}")
        << QStringList {"frequency=1",
                        "frequencyUnit=GHz",
                        "offset=0",
                        "gate=5",
                        "windowMs=5",
                        "relative=false",
                        "unit=dBm",
                        "analog=true",
                        "statistics=true",
                        "absolute=60000/10/30",
                        "relativeGraph=60000/2/10",
                        "lineWidth=1",
                        "traces=true true true true",
                        "ethAddress=192.168.1.1",
                        "ethPort=4001",
                        "baudRate=115200",
                        "dataBits=8",
                        "parity=None",
                        "stopBits=1"};
    // Nearly all values differ from their defaults, so a member that is not read shows up. The
    // window of 400 stands although avgCount is present too; the count would have given 99 * 20 =
    // 1980.
    QTest::newRow("every member read")
        << QByteArray(R"({"Continuous": {"frequency": 2.5, "frequencyUnit": "MHz",
                "offset": -3.5, "gateMs": 20, "windowMs": 400, "avgCount": 99, "relative": true,
                "unit": "W", "analog": false, "statistics": false,
                "serialPort": {"port": "x", "baudRate": 9600, "dataBits": 7, "parity": "Odd",
                               "stopBits": 2},
                "eth": {"address": "10.0.0.9", "port": 5025},
                "serialParityOptions": ["None", "Even"]},
                "Graph": {"lineWidth": 3, "gridVisible": false, "peakVisible": false,
                  "absolute": {"xAxisRangeMs": 5000, "scalePerGrid": 5, "displayOffset": -10},
                  "relative": {"xAxisRangeMs": 7000, "scalePerGrid": 1, "displayOffset": 4}}})")
        << QStringList {"frequency=2.5",
                        "frequencyUnit=MHz",
                        "offset=-3.5",
                        "gate=20",
                        "windowMs=400",
                        "relative=true",
                        "unit=W",
                        "analog=false",
                        "statistics=false",
                        "baudRate=9600",
                        "dataBits=7",
                        "parity=Odd",
                        "stopBits=2",
                        "ethAddress=10.0.0.9",
                        "ethPort=5025",
                        "parityOptions=None,Even",
                        "lineWidth=3",
                        "traces=false true true false",
                        "absolute=5000/5/-10",
                        "relativeGraph=7000/1/4",
                        "relativeMode=true"};
    // Without windowMs the window is worked out as count times gate: 10 * 20 ms = 200 ms.
    QTest::newRow("averaging count instead of a window")
        << QByteArray(R"({"Continuous": {"gateMs": 20, "avgCount": 10}})")
        << QStringList {"gate=20", "windowMs=200"};
    // The product, 200 * 1000000000000, does not fit into 32 bits. It must end at the upper limit
    // of 5000 ms and not wrap round to some small or negative window.
    QTest::newRow("count migration clamps")
        << QByteArray(R"({"Continuous": {"gateMs": 200, "avgCount": 1000000000000}})")
        << QStringList {"gate=200", "windowMs=5000"};
    QTest::newRow("window wins over count")
        << QByteArray(R"({"Continuous": {"gateMs": 20, "windowMs": 60, "avgCount": 10}})")
        << QStringList {"windowMs=60"};
    // The gate is limited first, from 300 to 200, and the window is then raised to the limited
    // gate. Had the window been compared with the raw 300, the result would be 300.
    QTest::newRow("gate above range, window raised to it")
        << QByteArray(R"({"Continuous": {"gateMs": 300, "windowMs": 100}})")
        << QStringList {"gate=200", "windowMs=200"};
    QTest::newRow("gate below range")
        << QByteArray(R"({"Continuous": {"gateMs": 2, "windowMs": 500}})")
        << QStringList {"gate=5", "windowMs=500"};
    QTest::newRow("window below range")
        << QByteArray(R"({"Continuous": {"gateMs": 5, "windowMs": 3}})")
        << QStringList {"windowMs=5"};
    // Whole numbers beyond the int range go to the nearest limit instead of counting as missing:
    // the gate becomes 200. The window falls below everything and is raised to the gate, hence 200
    // and not 5.
    QTest::newRow("huge whole numbers saturate")
        << QByteArray(R"({"Continuous": {"gateMs": 1e10, "windowMs": -1e10}})")
        << QStringList {"gate=200", "windowMs=200"};
    // Offsets are rounded to two decimals, so 12.345 becomes 12.35. The next row shows that the
    // size of the offset is left alone on loading, where 250 stays 250.
    QTest::newRow("offset rounded, not clamped")
        << QByteArray(R"({"Continuous": {"offset": 12.345}})") << QStringList {"offset=12.35"};
    QTest::newRow("offset out of the setter's range")
        << QByteArray(R"({"Continuous": {"offset": 250}})") << QStringList {"offset=250"};
    QTest::newRow("frequency not clamped")
        << QByteArray(R"({"Continuous": {"frequency": 100, "frequencyUnit": "GHz"}})")
        << QStringList {"frequency=100"};
    // A mistyped member counts as unusable and is not converted, so "20" is no gate and 1 is no
    // boolean. Mind the window: a windowMs that is present but unusable gives 500, while an absent
    // one gives 5 in the empty-object row.
    QTest::newRow("members of the wrong type")
        << QByteArray(R"({"Continuous": {"frequency": "2", "frequencyUnit": 3, "offset": null,
                "gateMs": "20", "windowMs": "x", "relative": 1, "unit": 5, "analog": "no",
                "statistics": [], "serialPort": "COM3", "eth": ["10.0.0.1"],
                "serialBaudRateOptions": "9600"}, "Graph": []})")
        << QStringList {"frequency=1",
                        "frequencyUnit=GHz",
                        "offset=0",
                        "gate=5",
                        "windowMs=500",
                        "relative=false",
                        "unit=dBm",
                        "analog=true",
                        "statistics=true",
                        "baudRate=115200",
                        "ethAddress=192.168.1.1",
                        "ethPort=4001",
                        "baudOptions=9600,19200,38400,57600,115200,230400,460800,921600",
                        "absolute=60000/10/30",
                        "relativeGraph=60000/2/10"};
    // 20.5, 1500.5 and 9600.5 are not cut to whole numbers. Each falls back on its default, and
    // the window again gives 500 because its key is present.
    QTest::newRow("fractional integers read as missing")
        << QByteArray(R"({"Continuous": {"gateMs": 20.5, "windowMs": 1500.5,
                "serialPort": {"baudRate": 9600.5}}})")
        << QStringList {"gate=5", "windowMs=500", "baudRate=115200"};
    // The two parts of the document are independent: an unusable Continuous part acts like an
    // empty one, and the Graph part beside it is still read.
    QTest::newRow("Continuous of the wrong type")
        << QByteArray(R"({"Continuous": [1, 2], "Graph": {"lineWidth": 4}})")
        << QStringList {"analog=true", "windowMs=5", "lineWidth=4"};
    // Surrounding spaces are removed before the address is used, so an address of spaces only
    // counts as empty in the next row and gives the default. Ports are held between 1 and 65535.
    QTest::newRow("address trimmed, port clamped up")
        << QByteArray(R"({"Continuous": {"eth": {"address": "  10.0.0.5 ", "port": 0}}})")
        << QStringList {"ethAddress=10.0.0.5", "ethPort=1"};
    QTest::newRow("blank address, port clamped down")
        << QByteArray(R"({"Continuous": {"eth": {"address": "   ", "port": 70000}}})")
        << QStringList {"ethAddress=192.168.1.1", "ethPort=65535"};
    QTest::newRow("empty option list keeps the built-in one")
        << QByteArray(R"({"Continuous": {"serialBaudRateOptions": []}})")
        << QStringList {"baudOptions=9600,19200,38400,57600,115200,230400,460800,921600"};
    // The number is not converted to text. It becomes an empty option that keeps its place in the
    // list, which is why the joined text ends in a comma.
    QTest::newRow("option that is not a text")
        << QByteArray(R"({"Continuous": {"serialBaudRateOptions": ["9600", 115200]}})")
        << QStringList {"baudOptions=9600,"};
    // In the flat layout the chart settings sit directly under Graph. The point count becomes a
    // time range at 50 ms a point, so 1200 gives 60000 ms, and yMax serves as the display offset.
    // Nothing flat applies to the relative chart here, so it keeps its defaults.
    QTest::newRow("flat chart, 1200 points")
        << QByteArray(R"({"Graph": {"pointCount": 1200, "scalePerGrid": 5, "yMax": 20}})")
        << QStringList {"absolute=60000/5/20", "relativeGraph=60000/2/10"};
    QTest::newRow("flat chart, 45000 points") << QByteArray(R"({"Graph": {"pointCount": 45000}})")
                                              << QStringList {"absolute=60000/10/30"};
    // This count is taken as milliseconds as it stands, not multiplied by 50. A displayOffset of 0
    // is a real value and wins over yMax, so the offset must be chosen by whether the member is
    // there and not by whether it is nonzero.
    QTest::newRow("flat chart, 7000 points")
        << QByteArray(R"({"Graph": {"pointCount": 7000, "displayOffset": 0, "yMax": 20}})")
        << QStringList {"absolute=7000/10/0"};
    // 50 is too small to be converted and gives the default of 60000, while 100 in the next row is
    // converted: 100 * 50 = 5000.
    QTest::newRow("flat chart, 50 points")
        << QByteArray(R"({"Graph": {"pointCount": 50}})") << QStringList {"absolute=60000/10/30"};
    QTest::newRow("flat chart, 100 points")
        << QByteArray(R"({"Graph": {"pointCount": 100}})") << QStringList {"absolute=5000/10/30"};
    // The range is capped at 86400000 ms, which is one day. The count multiplied by 50 would not
    // fit into 32 bits.
    QTest::newRow("flat chart, 2000000000 points")
        << QByteArray(R"({"Graph": {"pointCount": 2000000000}})")
        << QStringList {"absolute=86400000/10/30"};
    // A displayOffset of the wrong type is treated as absent, so yMax supplies the 12. The other
    // two members fall back on their defaults, 60000 and 10.
    QTest::newRow("flat chart of the wrong types")
        << QByteArray(R"({"Graph": {"pointCount": "1200", "scalePerGrid": true,
                "displayOffset": "5", "yMax": 12}})")
        << QStringList {"absolute=60000/10/12"};
    // Layouts may be mixed: the absolute chart is nested while the relative one uses flat keys.
    // The same 50 ms a point applies, so 200 points give 10000 ms.
    QTest::newRow("flat relative keys")
        << QByteArray(R"({"Graph": {"absolute": {"xAxisRangeMs": 1000},
                "relativePointCount": 200, "relativeScalePerGrid": 3,
                "relativeDisplayOffset": -5}})")
        << QStringList {"absolute=1000/10/30", "relativeGraph=10000/3/-5"};
    QTest::newRow("chart without relative data")
        << QByteArray(R"({"Graph": {"absolute": {"xAxisRangeMs": 1000}}})")
        << QStringList {"relativeGraph=60000/2/10"};
    // Ranges are held between 200 and 86400000 ms, and the offset of 2.5 is rounded to 3. A scale
    // that is too small or negative is replaced by 10 and not by the nearest valid value, even in
    // the relative chart, where a missing scale would give 2.
    QTest::newRow("chart values normalised")
        << QByteArray(R"({"Graph": {"lineWidth": 0,
                "absolute": {"xAxisRangeMs": 10, "scalePerGrid": 0.001, "displayOffset": 2.5},
                "relative": {"xAxisRangeMs": 100000000, "scalePerGrid": -4}}})")
        << QStringList {"lineWidth=1", "absolute=200/10/3", "relativeGraph=86400000/10/10"};
    // The chart has no mode of its own in the document. It is taken from the relative member of
    // Continuous, even when there is no Graph part at all.
    QTest::newRow("chart mode follows the relative setting")
        << QByteArray(R"({"Continuous": {"relative": true}})")
        << QStringList {"relativeMode=true", "relative=true"};
}

void TestSettingsFiles::continuousDocument()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, expected);

    AppFolder folder;
    // Both other files exist and are valid, so any warning found below would have to come from
    // reading the JSON document.
    folder.write(iniName, "");
    folder.write(deviceInfoName, "<Devices/>");
    folder.write(jsonName, json);
    MessageLog log;
    TestHub hub;
    QCOMPARE(mismatches(hub, expected), QStringList());
    // Reading the document is silent, whatever it holds.
    QCOMPARE(log.warnings(), QStringList());
}

void TestSettingsFiles::unreadableDocumentChangesNothing_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("empty") << QByteArray("");
    // The frequency of 5 is complete before the cut, but it must not be taken over: a document is
    // used as a whole or not at all.
    QTest::newRow("cut off") << QByteArray(R"({"Continuous": {"frequency": 5, "analog": tr)");
    // This is well-formed JSON, yet the root is not an object, so it counts as unreadable just
    // like broken text. The same goes for the null root below.
    QTest::newRow("array root") << QByteArray(R"([{"Continuous": {"frequency": 5}}])");
    QTest::newRow("null root") << QByteArray("null");
    QTest::newRow("not JSON") << QByteArray("[APP]\nTheme=Light\n");
    QTest::newRow("binary") << QByteArray("\x00\x01\xff{", 4);
    // The text follows JSON grammar, but the value overflows a double and the parser rejects the
    // whole document. NaN in the next row is no JSON value to begin with.
    QTest::newRow("number too large for a double")
        << QByteArray(R"({"Continuous": {"frequency": 1e400}})");
    QTest::newRow("not-a-number literal") << QByteArray(R"({"Continuous": {"offset": NaN}})");
    QTest::newRow("a folder by that name") << QByteArray("folder");
}

void TestSettingsFiles::unreadableDocumentChangesNothing()
{
    QFETCH(QByteArray, json);

    AppFolder folder;
    // A limit other than the default of 10000 shows that Settings.ini still takes effect when the
    // document cannot be used.
    folder.write(iniName, "[Graph]\nMaxRenderPoints=300\n");
    folder.write(deviceInfoName, "<Devices/>");
    if (QByteArray(QTest::currentDataTag()) == "a folder by that name")
        QVERIFY(QDir().mkpath(folder.file(jsonName)));
    else if (!json.isNull())
        folder.write(jsonName, json);
    MessageLog log;
    TestHub hub;
    // The hub keeps its own defaults (not the document's), and lists no ports.
    QCOMPARE(
        mismatches(hub,
                   {"frequency=1", "analog=false", "windowMs=500", "offset=0",
                    "absolute=60000/10/30", "relativeGraph=60000/10/30", "maxRenderPoints=300"}),
        QStringList());
    QVERIFY(hub.availablePorts().isEmpty());
    QCOMPARE(log.warnings(), QStringList());

    // A loaded hub is not reset by an unreadable document either.
    folder.write(iniName, "");
    // First a good document is loaded, with a frequency that differs from the default of 1. If the
    // bad document then reset the hub, the frequency would return to 1 and be noticed. The folder
    // row skips this half, since the path is taken.
    if (!QFileInfo(folder.file(jsonName)).isDir())
        folder.write(jsonName, R"({"Continuous": {"frequency": 5}})");
    TestHub loaded;
    if (!QFileInfo(folder.file(jsonName)).isDir()) {
        QCOMPARE(loaded.frequency(), 5.0);
        // For the "missing" row the file has to be deleted, because the good document written
        // above would otherwise be read again.
        if (json.isNull())
            QFile::remove(folder.file(jsonName));
        else
            folder.write(jsonName, json);
        loaded.load();
        QCOMPARE(loaded.frequency(), 5.0);
    }
}

// Reading older layouts is only half of the conversion. This test saves the hub and checks that
// the file then holds the newer members, that flat relative keys are gone, and that a second hub
// reads the same values from it.
void TestSettingsFiles::olderLayoutsAreWrittenInTheNewOne()
{
    AppFolder folder;
    folder.write(jsonName, R"({"Continuous": {"gateMs": 20, "avgCount": 10},
        "Graph": {"pointCount": 1200, "scalePerGrid": 5, "yMax": 20, "relativePointCount": 300}})");
    MessageLog log;
    TestHub hub;
    hub.save();

    const QJsonObject c = readJson(folder, "Continuous");
    // The window is stored as 10 * 20 = 200 ms, and the count of 10 is written next to it, so the
    // two members agree at a gate of 20 ms.
    QCOMPARE(c.value("windowMs").toInt(), 200);
    QCOMPARE(c.value("avgCount").toInt(), 10);
    QCOMPARE(c.value("gateMs").toInt(), 20);
    const QJsonObject g = readJson(folder, "Graph");
    QCOMPARE(g.value("absolute").toObject().value("xAxisRangeMs").toInt(), 60000);
    QCOMPARE(g.value("absolute").toObject().value("scalePerGrid").toDouble(), 5.0);
    // 300 points at 50 ms each give 15000 ms. The document has no relative scale, so the default
    // of 2 is written out below.
    QCOMPARE(g.value("relative").toObject().value("xAxisRangeMs").toInt(), 15000);
    QCOMPARE(g.value("relative").toObject().value("scalePerGrid").toDouble(), 2.0);
    // The older axis limits are still written beside the nested charts. yMax equals the display
    // offset of 20, and yMin lies ten steps of the scale of 5 below it: 20 - 50 = -30.
    QCOMPARE(g.value("yMax").toDouble(), 20.0);
    QCOMPARE(g.value("yMin").toDouble(), -30.0);
    QVERIFY(!g.contains("relativePointCount"));
    const QStringList continuousKeys {"analog",
                                      "avgCount",
                                      "eth",
                                      "frequency",
                                      "frequencyUnit",
                                      "gateMs",
                                      "offset",
                                      "relative",
                                      "serialBaudRateOptions",
                                      "serialDataBitsOptions",
                                      "serialParityOptions",
                                      "serialPort",
                                      "serialStopBitsOptions",
                                      "statistics",
                                      "unit",
                                      "windowMs"};
    // The comparison is exact, so a member added to or removed from the saved document must be
    // changed here too. QJsonObject returns its keys sorted, and the expected list has to stay in
    // alphabetical order.
    QCOMPARE(c.keys(), continuousKeys);
    QCOMPARE(c.value("serialPort").toObject().keys(),
             QStringList({"baudRate", "dataBits", "parity", "port", "stopBits"}));
    QCOMPARE(c.value("eth").toObject().keys(), QStringList({"address", "port"}));

    // Read back, the new layout gives the same values.
    TestHub reloaded;
    QCOMPARE(reloaded.windowMs(), 200);
    QCOMPARE(reloaded.graphConfig().toJson(), hub.graphConfig().toJson());
}

void TestSettingsFiles::loadRereadsWithoutSignals()
{
    AppFolder folder;
    MessageLog log;
    TestHub hub;
    // The hub was constructed without a document, and the spies are attached before the file
    // appears. The frequency therefore really changes, from 1 to 3.5, during load(), and a signal
    // sent for it would be counted.
    QSignalSpy frequency(&hub, &SettingsManager::frequencyChanged);
    QSignalSpy graph(&hub, &SettingsManager::graphSettingsChanged);
    folder.write(jsonName, R"({"Continuous": {"frequency": 3.5, "analog": false},
        "Graph": {"lineWidth": 5}})");
    // The watch starts after the test has written the file itself, so a write counted later would
    // have to come from load() storing back what it has just read.
    WriteWatch watch(folder.configPath());
    hub.load();
    QCOMPARE(hub.frequency(), 3.5);
    QCOMPARE(hub.graphConfig().lineWidth, 5);
    // A second load of the same file must give the same values and stay just as quiet.
    hub.load();
    QCOMPARE(hub.frequency(), 3.5);
    QCOMPARE(frequency.count(), 0);
    QCOMPARE(graph.count(), 0);
    QCOMPARE(watch.writes(jsonName), 0);
}

void TestSettingsFiles::portsListedOnLoad()
{
    // The expected names come from the machine that runs the test, so the result depends on its
    // ports but needs no hardware. The set of ports must not change while the test runs.
    QStringList names;
    QStringList locations;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts()) {
        names << port.portName();
        locations << port.systemLocation();
    }

    AppFolder folder;
    folder.write(jsonName, R"({"Continuous": {"serialPort": {"port": "no-such-port"}}})");
    MessageLog log;
    TestHub hub;
    QCOMPARE(hub.availablePorts(), names);
    // A stored port that is not present gives way to the first present one.
    QCOMPARE(hub.serialPort(), names.value(0));
    // Loading again must rebuild the list and not append to it, or every port would appear twice.
    hub.load();
    QCOMPARE(hub.availablePorts(), names);
}

// The main function is created without a GUI application, so the tests run on machines without a
// display. The .moc file is included below because the class with Q_OBJECT is declared in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
