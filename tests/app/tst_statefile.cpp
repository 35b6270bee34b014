// State files: what the writer puts in them, what the readers take from them
// (current, older and hand-edited files), that a broken file changes nothing,
// and that a save which cannot complete keeps the previous file. Each test
// has a configuration folder and settings hubs of its own.

#include "defaultpreset.h"
#include "hubtestsupport.h"
#include "statefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>

using Continuous::Internal::GraphConfig;

namespace {

// First argument that makes this program run as the saving child. main() takes that path with
// exactly four arguments after the program name: this flag, the folder mode, the application
// folder and the state file.
const char childFlag[] = "--save-state-as-child";
// Exit code of a child that was able to write into the read-only folder after all. It must differ
// from 0 (saved) and 1 (save failed), so that the parent skips the case instead of judging it.
const int childCannotBeDenied = 77;
const QString stateName = QStringLiteral("last_state.xml");

// Fifteen significant digits bring the decimals used here back as they were typed and drop the
// noise of binary arithmetic: 0.1 + 0.2 gives "0.3". A frequency converted from 2400 MHz can so be
// compared with "2.4".
QString num(double v)
{
    return QString::number(v, 'g', 15);
}

QString yesNo(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

// Every value a state file can touch, by name, so that a comparison also
// shows what should have stayed.
QMap<QString, QString> stateOf(const SettingsManager &hub)
{
    const GraphConfig g = hub.graphConfig();
    // The keys are the names that the "name=value" lists of the test rows use, so a key renamed
    // here has to be renamed there as well.
    return {
        {"frequencyUnit", hub.frequencyUnit()},
        {"frequency", num(hub.frequency())},
        {"offset", num(hub.offset())},
        {"gate", QString::number(hub.gate())},
        {"window", QString::number(hub.windowMs())},
        {"relative", yesNo(hub.relative())},
        {"unit", hub.unit()},
        {"analog", yesNo(hub.analog())},
        {"statistics", yesNo(hub.statistics())},
        {"range", QString::number(g.absolute.xAxisRangeMs)},
        {"scale", num(g.absolute.scalePerGrid)},
        {"top", num(g.absolute.displayOffset)},
        {"relativeRange", QString::number(g.relative.xAxisRangeMs)},
        {"relativeScale", num(g.relative.scalePerGrid)},
        {"relativeTop", num(g.relative.displayOffset)},
        {"lineWidth", QString::number(g.lineWidth)},
        {"grid", yesNo(g.gridVisible)},
        {"realtime", yesNo(g.realtimeVisible)},
        {"average", yesNo(g.averageVisible)},
        {"peak", yesNo(g.peakVisible)},
        {"maxPoints", QString::number(g.maxRenderPoints)},
        {"relativeMode", yesNo(g.relativeMode)},
    };
}

// Works on its own copy of the state and overwrites the entries named in `changes`. A misspelt
// name adds an entry that stateOf() never gives, so the comparison fails instead of passing
// unnoticed.
QMap<QString, QString> changed(QMap<QString, QString> state, const QStringList &changes)
{
    for (const QString &change : changes) {
        // Split at the first equals sign, so "window=1020" gives the key "window" and the value
        // "1020".
        const int at = change.indexOf(QLatin1Char('='));
        state.insert(change.left(at), change.mid(at + 1));
    }
    return state;
}

// A hub far from the defaults: a bench left in MHz, relative mode, watts,
// with a chart of its own.
void setBenchState(SettingsManager &hub)
{
    // The unit goes before the number, since a change of unit converts the frequency already held:
    // 2400 MHz followed by GHz becomes 2.4.
    hub.setFrequencyUnit(QStringLiteral("MHz"));
    hub.setFrequency(2400);
    hub.setOffset(3.5);
    hub.setGate(20);
    // Deliberately no multiple of the 20 ms gate. A window worked out again from the averaging
    // count is round(50.5) = 51 gates, or 1020 ms, and can be told from one that was kept at 1010.
    hub.setWindowMs(1010);
    GraphConfig g = hub.graphConfig();
    // The values are the range in ms, the scale per grid and the display offset. The two modes
    // differ in all three, so a reader that mixed them up would show.
    g.absolute = {30000, 5.0, 20.0};
    g.relative = {90000, 3.0, -6.0};
    g.lineWidth = 3;
    g.gridVisible = true;
    g.realtimeVisible = false;
    g.averageVisible = true;
    g.peakVisible = false;
    hub.setGraphConfig(g);
    // Set after the chart configuration, because `g` still carries the relative mode it was read
    // with and would put that back.
    hub.setRelative(true);
    hub.setUnit(QStringLiteral("W"));
    hub.setAnalog(true);
    hub.setStatistics(true);
}

// The bench state's own "Continuous" element: applying it changes nothing.
const QByteArray benchContinuous
    = R"(<Continuous frequency="2400" frequencyUnit="MHz" offset="3.5" windowMs="1010" gateMs="20" relative="true" unit="W" analog="true" statistics="true"/>)";

// Wraps `body` in the root element and puts the bench element wherever "%C" stands. A file without
// "Continuous" is refused by the full reader, so rows about the chart or the window include it to
// change nothing else.
QByteArray stateFile(const QByteArray &body)
{
    QByteArray text = body;
    text.replace("%C", benchContinuous);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PowerMeterState version=\"1\">" + text
        + "</PowerMeterState>\n";
}

// The order of file and changes has to match the columns that settingsFromFile_data() adds.
void settingsRow(const char *name, const QByteArray &file, const QStringList &changes)
{
    QTest::newRow(name) << file << changes;
}

// Writes every part of the window as one line of text, with words for what is absent: "none" for
// no window, "stay" for no position and "keep" for no word on the panel. A failed comparison then
// shows all of it at once.
QString describe(const std::optional<RestoredWindow> &w)
{
    if (!w)
        return QStringLiteral("none");
    // The size passed in plays the current window: a dimension the file lacks comes out as 850 or
    // 580. Width 1000 without a usable height reads 1000x580.
    const QSize size = w->size(QSize(850, 580));
    return QStringLiteral("size=%1x%2 at=%3 maximized=%4 panel=%5 reconnect=%6 snapshot=%7")
        .arg(size.width())
        .arg(size.height())
        .arg(w->position ? QStringLiteral("%1,%2").arg(w->position->x()).arg(w->position->y())
                         : QStringLiteral("stay"))
        .arg(yesNo(w->maximized))
        .arg(w->rightPanelVisible ? yesNo(*w->rightPanelVisible) : QStringLiteral("keep"))
        .arg(yesNo(w->autoReconnect))
        .arg(yesNo(w->restoreSnapshot));
}

// A save made by a child process whose files cannot grow past a limit (as
// on a full disk) or which, even as root, may not write into a folder
// without write permission.
class RestrictedWriter : public QProcess
{
public:
    enum Restriction { FileSizeLimit, NoPermissionOverride };
    explicit RestrictedWriter(Restriction restriction)
        : m_restriction(restriction)
    {
    }

protected:
    // QProcess calls this in the new process before the program is run, so the limits bind the
    // child and not the test itself.
    void setupChildProcess() override
    {
        if (m_restriction == FileSizeLimit) {
            // The signal's default action would kill the child at the limit. Ignored, which
            // carries over to the program it runs, the write fails with an error instead, and the
            // child can report it and exit normally.
            std::signal(SIGXFSZ, SIG_IGN);
            // 100 bytes as both the soft and the hard limit. It holds for files but not for pipes,
            // so the child's messages still reach the parent.
            const struct rlimit limit = {100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
        } else {
            // Gone from the bounding set, the override is not regained by
            // the program this child runs.
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        }
    }

private:
    Restriction m_restriction;
};

// Used by the parent's first save and by the child's attempt, so the two states differ in their
// settings and not in the window.
StateFileWindow childWindow()
{
    StateFileWindow w;
    w.width = 1200;
    w.height = 800;
    w.x = 40;
    w.y = 30;
    w.rightPanelVisible = true;
    return w;
}

// Runs in the child: the save of a state that differs from the one on disk.
int saveAsChild(bool readOnlyFolder, const QString &appDir, const QString &path)
{
    // An override set in the parent does not reach a new process, so the folder is passed as an
    // argument and set here before the hub is made.
    setApplicationDirOverride(appDir);
    if (readOnlyFolder) {
        // A process that may write there anyway proves nothing.
        QFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/probe"));
        // Being able to open the file means that the folder's permissions do not bind this user.
        // The probe is removed before leaving, so the folder is left as it was found.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return childCannotBeDenied;
        }
    }
    TestHub hub;
    // The bench state on disk has 2400 MHz, so a save that went through against expectation would
    // change the file.
    hub.setFrequency(3.75);
    return writeStateFile(path, childWindow(), hub) ? 0 : 1;
}

} // namespace

// Qt Test calls each private slot as a test, once per row where a function of the same name with
// "_data" exists. The tests declare the folder before the hub, so the hub is destroyed while its
// folder still exists.
class TestStateFile : public QObject
{
    Q_OBJECT

private slots:
    void writerOutput();
    void roundTrip_data();
    void roundTrip();
    void settingsFromFile_data();
    void settingsFromFile();
    void unknownFrequencyUnitKeepsTheFrequency_data();
    void unknownFrequencyUnitKeepsTheFrequency();
    void repeatedWindowElements();
    void windowOnlyReader_data();
    void windowOnlyReader();
    void damagedFileChangesNothing_data();
    void damagedFileChangesNothing();
    void nonFiniteNumbersKeepTheSettings();
    void failedSaveKeepsThePreviousFile_data();
    void failedSaveKeepsThePreviousFile();
    void defaultPreset();
};

// Compares the whole text of the file, so a change in the order, the names or the number format of
// the attributes fails here. The time of saving is the one part that varies; it is checked by
// itself and then masked.
void TestStateFile::writerOutput()
{
    AppFolder folder;
    TestHub hub;
    hub.setFrequencyUnit(QStringLiteral("GHz"));
    hub.setFrequency(2.45);
    hub.setOffset(-12.35);
    hub.setGate(10);
    hub.setWindowMs(333);
    // Starts from the defaults of the type, not from the hub's configuration: the grid, real-time
    // and peak flags that the expected text shows as true come from there.
    GraphConfig g;
    g.absolute = {1500, 3.0, -20.0};
    g.relative = {7200000, 1.0, -45.0};
    g.lineWidth = 2;
    g.averageVisible = false;
    hub.setGraphConfig(g);
    hub.setRelative(true);
    hub.setUnit(QStringLiteral("W"));
    hub.setAnalog(true);
    hub.setStatistics(false);

    StateFileWindow window;
    window.width = 1024;
    window.height = 700;
    // A negative position is written as it is, even though the readers take it as no position at
    // all.
    window.x = -8;
    window.y = 12;
    window.maximized = true;
    window.rightPanelVisible = false;
    window.autoReconnect = true;

    // Decimal commas of the user's locale must not reach the file.
    const QLocale previousLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The stamp holds whole seconds, so it can lie before the moment of saving: a save at
    // 12:00:00.7 is stamped 12:00:00. A second on each side allows for that.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    QVERIFY(writeStateFile(folder.file(stateName), window, hub));
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    QLocale::setDefault(previousLocale);

    QString text = QString::fromUtf8(folder.read(stateName));
    const QRegularExpression savedAt(QStringLiteral(R"re( savedAt="([^"]*)")re"));
    const QRegularExpressionMatch match = savedAt.match(text);
    QVERIFY(match.hasMatch());
    // UTC with a "Z" and without fractions of a second.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"))
                 .match(match.captured(1))
                 .hasMatch(),
             qPrintable(match.captured(1)));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), Qt::ISODate);
    // Without the "Z" the text would be parsed as local time, and the comparison with the two UTC
    // moments would be off by the time zone.
    QCOMPARE(stamp.timeSpec(), Qt::UTC);
    QVERIFY(stamp >= before && stamp <= after);
    // Only the captured value is replaced, so the attribute's name and place still take part in
    // the comparison.
    text.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("*"));

    // avgCount is the window over the gate, 333 / 10 rounded to 33, while windowMs keeps the exact
    // 333. The point counts repeat the ranges in ms.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<PowerMeterState version=\"1\" savedAt=\"*\">\n"
        "    <Continuous frequency=\"2.45\" frequencyUnit=\"GHz\" offset=\"-12.35\" "
        "windowMs=\"333\" avgCount=\"33\" gateMs=\"10\" relative=\"true\" unit=\"W\" "
        "analog=\"true\" statistics=\"false\"/>\n"
        "    <Window width=\"1024\" height=\"700\" x=\"-8\" y=\"12\" maximized=\"true\" "
        "rightPanelVisible=\"false\" autoReconnect=\"true\" restoreSnapshot=\"false\"/>\n"
        "    <Graph pointCount=\"1500\" xAxisRangeMs=\"1500\" scalePerGrid=\"3\" "
        "displayOffset=\"-20\" relativePointCount=\"7200000\" relativeXAxisRangeMs=\"7200000\" "
        "relativeScalePerGrid=\"1\" relativeDisplayOffset=\"-45\" lineWidth=\"2\" "
        "gridVisible=\"true\" realtimeVisible=\"true\" averageVisible=\"false\" "
        "peakVisible=\"true\"/>\n"
        "</PowerMeterState>\n");
    QCOMPARE(text, expected);

    // A window without its right panel leaves the attribute out.
    window.rightPanelVisible.reset();
    QVERIFY(writeStateFile(folder.file(stateName), window, hub));
    // Left out, the attribute reads back as "keep", which is different from a panel stored as
    // hidden.
    QVERIFY(!folder.read(stateName).contains("rightPanelVisible"));
}

void TestStateFile::roundTrip_data()
{
    // Each flag is carried once as true and once as false. A flag that got lost would stay at the
    // reading hub's starting value and so fail one of the two rows.
    QTest::addColumn<bool>("flags");
    QTest::newRow("every flag on") << true;
    QTest::newRow("every flag off") << false;
}

void TestStateFile::roundTrip()
{
    QFETCH(bool, flags);

    AppFolder folder;
    // Both hubs exist before either changes a value, so the reading one
    // learns the state from the file alone.
    TestHub target;
    TestHub source;
    if (flags) {
        source.setFrequency(2.45);
        source.setOffset(-12.35);
        source.setGate(10);
        source.setWindowMs(330);
    } else {
        source.setFrequencyUnit(QStringLiteral("MHz"));
        source.setFrequency(0.0125);
        source.setOffset(-0.05);
        source.setGate(200);
        source.setWindowMs(5000);
    }
    GraphConfig g;
    g.absolute = flags ? Continuous::Internal::GraphModeConfig {1500, 3.0, -20.0}
                       : Continuous::Internal::GraphModeConfig {86400000, 20.0, -100.0};
    // The ranges run from 200 ms, to which a smaller one is raised, up to 86400000 ms, a whole
    // day. Both must come back unchanged.
    g.relative = flags ? Continuous::Internal::GraphModeConfig {7200000, 1.0, -45.0}
                       : Continuous::Internal::GraphModeConfig {200, 7.0, 0.0};
    g.lineWidth = flags ? 4 : 2;
    g.gridVisible = g.realtimeVisible = g.averageVisible = g.peakVisible = flags;
    source.setGraphConfig(g);
    source.setRelative(flags);
    source.setUnit(flags ? QStringLiteral("W") : QStringLiteral("dBm"));
    source.setAnalog(flags);
    source.setStatistics(flags);

    StateFileWindow window;
    window.width = flags ? 1024 : 900;
    window.height = flags ? 700 : 600;
    // Zero is a real position and must come back as 0,0, not as "stay". Negative values would not
    // survive the reader and are left to the windowOnlyReader() rows.
    window.x = flags ? 33 : 0;
    window.y = flags ? 44 : 0;
    window.maximized = flags;
    window.rightPanelVisible = flags;
    window.autoReconnect = flags;
    window.restoreSnapshot = flags;
    QVERIFY(writeStateFile(folder.file(stateName), window, source));

    // Were the two hubs alike before loading, the comparison afterwards would prove nothing.
    QVERIFY(stateOf(target) != stateOf(source));
    const StateFileLoad load = loadStateFileSettings(folder.file(stateName), target);
    QVERIFY(load.loaded);
    QCOMPARE(stateOf(target), stateOf(source));

    RestoredWindow expected;
    expected.width = window.width;
    expected.height = window.height;
    expected.position = QPoint(window.x, window.y);
    expected.maximized = flags;
    expected.rightPanelVisible = flags;
    expected.autoReconnect = flags;
    expected.restoreSnapshot = flags;
    QCOMPARE(describe(load.window), describe(expected));
    // The reader for the window alone must agree with the full one on a file that the writer made.
    QCOMPARE(describe(readStateFileWindow(folder.file(stateName))), describe(expected));
}

void TestStateFile::settingsFromFile_data()
{
    // `changes` lists what differs from the bench state after loading. An empty list means that
    // the file must leave everything as it was.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("changes");

    settingsRow("the bench state itself", stateFile("%C"), {});

    // The window is set again from the averaging count, round(1010 / 20).
    settingsRow("an empty Continuous", stateFile("<Continuous/>"),
                {"window=1020", "relative=false", "relativeMode=false", "analog=false",
                 "statistics=false"});
    // Frequency, unit and offset are missing here and keep their values. The window is the count
    // times the gate, 10 x 5 ms = 50 ms.
    settingsRow(
        "avgCount without windowMs",
        stateFile(
            R"(<Continuous gateMs="5" avgCount="10" relative="true" unit="W" analog="true" statistics="true"/>)"),
        {"gate=5", "window=50"});
    // The gate of the same element counts, 10 x 40 ms = 400 ms. With the gate the hub held before,
    // 20 ms, it would be 200.
    settingsRow(
        "avgCount times the file's gate",
        stateFile(
            R"(<Continuous gateMs="40" avgCount="10" relative="true" unit="W" analog="true" statistics="true"/>)"),
        {"gate=40", "window=400"});
    settingsRow(
        "windowMs wins over avgCount",
        stateFile(
            R"(<Continuous windowMs="700" avgCount="10" relative="true" unit="W" analog="true" statistics="true"/>)"),
        {"window=700"});
    // The presence of windowMs is what rules out avgCount, even when its text is unusable.
    // Otherwise the window would become 10 x 20 ms = 200 ms.
    settingsRow(
        "a windowMs that is no number keeps the window",
        stateFile(
            R"(<Continuous windowMs="fast" avgCount="10" relative="true" unit="W" analog="true" statistics="true"/>)"),
        {});
    // A decimal comma, an empty text and a fraction for the whole-numbered gate each fail to
    // parse, and none of them may end up as zero.
    settingsRow(
        "texts that are no numbers keep the settings",
        stateFile(
            R"(<Continuous frequency="2,4" offset="" gateMs="7.5" windowMs="1010" relative="true" unit="W" analog="true" statistics="true"/>)"),
        {});
    settingsRow(
        "a new frequency unit converts the kept frequency",
        stateFile(
            R"(<Continuous frequencyUnit="GHz" windowMs="1010" relative="true" unit="W" analog="true" statistics="true"/>)"),
        {"frequencyUnit=GHz", "frequency=2.4"});
    // Only the exact lower-case word counts as true. The window becomes 1020 because neither
    // windowMs nor avgCount is given.
    settingsRow("flags other than true are false",
                stateFile(R"(<Continuous relative="TRUE" unit="W" analog="1" statistics="yes"/>)"),
                {"window=1020", "relative=false", "relativeMode=false", "analog=false",
                 "statistics=false"});
    settingsRow(
        "Continuous deeper down, under another root",
        QByteArray(
            R"(<Saved><Bench><Continuous frequency="900" frequencyUnit="MHz" offset="3.5" windowMs="1010" gateMs="20" relative="true" unit="W" analog="true" statistics="true"/></Bench></Saved>)"),
        {"frequency=900"});
    // The bench element comes last, so neither 3000 nor -7 may be left in the hub.
    settingsRow("the second Continuous wins",
                stateFile(R"(<Continuous frequency="3000" offset="-7"/>%C)"), {});

    // 120 points x 50 ms = 6000 ms.
    settingsRow("legacy pointCount 120 is points of 50 ms",
                stateFile(R"(%C<Graph pointCount="120" gridVisible="true"/>)"), {"range=6000"});
    settingsRow("legacy pointCount 99 is ms, raised to 200",
                stateFile(R"(%C<Graph pointCount="99" gridVisible="true"/>)"), {"range=200"});
    // The upper edge of the point counts: 5000 x 50 ms = 250000 ms, while 5001 in the next row is
    // already taken as ms.
    settingsRow("legacy pointCount 5000 is points",
                stateFile(R"(%C<Graph pointCount="5000" gridVisible="true"/>)"), {"range=250000"});
    settingsRow("legacy pointCount 5001 is ms",
                stateFile(R"(%C<Graph pointCount="5001" gridVisible="true"/>)"), {"range=5001"});
    settingsRow("legacy pointCount that is no number keeps the range",
                stateFile(R"(%C<Graph pointCount="abc" gridVisible="true"/>)"), {});
    settingsRow("legacy relativePointCount",
                stateFile(R"(%C<Graph relativePointCount="120" gridVisible="true"/>)"),
                {"relativeRange=6000"});
    // The writer stores the range in ms under both names. If pointCount won, a saved 1500 would be
    // read as points and come back as 75000 ms.
    settingsRow(
        "xAxisRangeMs wins over pointCount",
        stateFile(
            R"(%C<Graph pointCount="120" xAxisRangeMs="45000" relativePointCount="120" relativeXAxisRangeMs="5000" gridVisible="true"/>)"),
        {"range=45000", "relativeRange=5000"});
    // As with windowMs, the presence of the newer attribute decides: pointCount would have given
    // 6000.
    settingsRow("an xAxisRangeMs that is no number keeps the range",
                stateFile(R"(%C<Graph pointCount="120" xAxisRangeMs="long" gridVisible="true"/>)"),
                {});
    // The relative scale of 0.5 is raised to 1; the other three values are taken as they stand.
    settingsRow(
        "scales and tops of both modes",
        stateFile(
            R"(%C<Graph scalePerGrid="2" displayOffset="-15" relativeScalePerGrid="0.5" relativeDisplayOffset="12" gridVisible="true"/>)"),
        {"scale=2", "top=-15", "relativeScale=1", "relativeTop=12"});
    // The bench has the grid and the average shown, the real-time and peak traces hidden. "yes"
    // therefore hides the grid but leaves the real-time trace hidden as it was, where "true" would
    // show it.
    settingsRow(
        "grid other than true is hidden, traces other than true or false stay",
        stateFile(
            R"(%C<Graph gridVisible="yes" realtimeVisible="yes" averageVisible="false" peakVisible="true"/>)"),
        {"grid=false", "average=false", "peak=true"});
    settingsRow("a line width below 1 draws with 1",
                stateFile(R"(%C<Graph lineWidth="0" gridVisible="true"/>)"), {"lineWidth=1"});
    settingsRow("a Graph without attributes changes nothing", stateFile("%C<Graph/>"), {});
    // The line width of 4 in the first element is dropped too: the bench's 3 stays, as the second
    // element does not name one.
    settingsRow(
        "the second Graph wins whole",
        stateFile(
            R"(%C<Graph xAxisRangeMs="1000" lineWidth="4" gridVisible="true"/><Graph xAxisRangeMs="2000" gridVisible="true"/>)"),
        {"range=2000"});
}

void TestStateFile::settingsFromFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, changes);

    AppFolder folder;
    TestHub hub;
    setBenchState(hub);
    const QMap<QString, QString> before = stateOf(hub);
    folder.write(stateName, file);

    // Made after the hub is set up, so that the messages it holds come from the loading alone.
    MessageLog log;
    const StateFileLoad load = loadStateFileSettings(folder.file(stateName), hub);
    QVERIFY(load.loaded);
    QCOMPARE(log.warnings(), QStringList());
    // Covers the settings that the row does not name as well, which must still have their bench
    // values.
    QCOMPARE(stateOf(hub), changed(before, changes));
    // None of the rows has a "Window" element.
    QVERIFY(!load.window);
}

void TestStateFile::unknownFrequencyUnitKeepsTheFrequency_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("frequency");

    // Takes the row's name, then the unit, then the frequency, in the order of the columns.
    const auto row = [](const char *name, const char *unit, const char *frequency) {
        QTest::newRow(name) << QString::fromLatin1(unit) << QString::fromLatin1(frequency);
    };
    // Below the limits of every unit the application knows.
    row("lower case", "ghz", "-250");
    row("upper case", "GHZ", "5");
    row("with a blank", " MHz", "2400");
    row("another word", "Hertz", "1e-9");
    row("without a frequency", "THz", "");
}

void TestStateFile::unknownFrequencyUnitKeepsTheFrequency()
{
    QFETCH(QString, unit);
    QFETCH(QString, frequency);

    AppFolder folder;
    TestHub hub;
    setBenchState(hub);
    const QMap<QString, QString> before = stateOf(hub);
    // An empty frequency leaves the whole attribute out, so that row shows the warning to depend
    // on the unit alone.
    const QString frequencyAttribute
        = frequency.isEmpty() ? QString() : QStringLiteral(R"(frequency="%1" )").arg(frequency);
    folder.write(stateName,
                 stateFile(QStringLiteral(R"(<Continuous %1frequencyUnit="%2" offset="-7" )"
                                          R"(windowMs="1010" gateMs="20" relative="true" )"
                                          R"(unit="W" analog="true" statistics="true"/>)")
                               .arg(frequencyAttribute, unit)
                               .toUtf8()));

    // The rest of the file is taken.
    MessageLog log;
    QVERIFY(loadStateFileSettings(folder.file(stateName), hub).loaded);
    // The new offset proves that reading went on past the unknown unit, while the unit and the
    // frequency are still the bench's.
    QCOMPARE(stateOf(hub), changed(before, {"offset=-7"}));
    // Exactly one warning, which quotes the unit as written, blanks included.
    QCOMPARE(log.warnings(),
             QStringList {QStringLiteral("Unknown frequency unit in state file: %1 \"%2\"")
                              .arg(folder.file(stateName), unit)});
}

// With several "Window" elements the two readers differ: the full one takes the last, the
// window-only one the first. The last is taken whole, so the panel, reconnect and snapshot values
// of the first do not fill its gaps.
void TestStateFile::repeatedWindowElements()
{
    AppFolder folder;
    TestHub hub;
    setBenchState(hub);
    folder.write(
        stateName,
        stateFile(
            R"(%C<Window width="900" height="600" x="10" y="20" maximized="false" rightPanelVisible="false" autoReconnect="true" restoreSnapshot="true"/>)"
            R"(<Group><Window width="1000" height="700" x="30" y="40" maximized="true"/></Group>)"));

    const StateFileLoad load = loadStateFileSettings(folder.file(stateName), hub);
    QVERIFY(load.loaded);
    QCOMPARE(describe(load.window),
             QStringLiteral("size=1000x700 at=30,40 maximized=true "
                            "panel=keep reconnect=false snapshot=false"));
    QCOMPARE(describe(readStateFileWindow(folder.file(stateName))),
             QStringLiteral("size=900x600 at=10,20 maximized=false panel=false reconnect=true "
                            "snapshot=true"));
}

void TestStateFile::windowOnlyReader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("window");

    QTest::newRow("every attribute") << stateFile(
        R"(%C<Window width="900" height="650" x="10" y="20" maximized="false" rightPanelVisible="true" autoReconnect="true" restoreSnapshot="false"/>)")
                                     << "size=900x650 at=10,20 maximized=false panel=true "
                                        "reconnect=true snapshot=false";
    // The writer can store such a value, as for a window partly off the left edge. The size is
    // still used.
    QTest::newRow("a negative x gives no move")
        << stateFile(R"(%C<Window width="900" height="650" x="-5" y="20"/>)")
        << "size=900x650 at=stay maximized=false panel=keep reconnect=false snapshot=false";
    QTest::newRow("a y that is no number gives no move")
        << stateFile(R"(%C<Window x="5" y="top"/>)")
        << "size=850x580 at=stay maximized=false panel=keep reconnect=false snapshot=false";
    // A position needs both coordinates; one alone is dropped.
    QTest::newRow("only x gives no move")
        << stateFile(R"(%C<Window x="5"/>)")
        << "size=850x580 at=stay maximized=false panel=keep reconnect=false snapshot=false";
    QTest::newRow("a missing height keeps the current one")
        << stateFile(R"(%C<Window width="1000" height="tall" x="0" y="0"/>)")
        << "size=1000x580 at=0,0 maximized=false panel=keep reconnect=false snapshot=false";
    // For the panel any text other than "true" means hidden, while a missing attribute means that
    // it stays as it is.
    QTest::newRow("maximised, hidden panel")
        << stateFile(R"(%C<Window maximized="true" rightPanelVisible="no"/>)")
        << "size=850x580 at=stay maximized=true panel=false reconnect=false snapshot=false";
    QTest::newRow("flags other than true are false")
        << stateFile(R"(%C<Window maximized="True" autoReconnect="1" restoreSnapshot="yes"/>)")
        << "size=850x580 at=stay maximized=false panel=keep reconnect=false snapshot=false";
    // First in the order of the text, whatever the depth. This reader does not ask for a
    // "Continuous" element either.
    QTest::newRow("the first Window, nested, wins")
        << stateFile(R"(<A><Window width="901"/></A><Window width="902"/>)")
        << "size=901x580 at=stay maximized=false panel=keep reconnect=false snapshot=false";
    // What stands before the break is enough here, whereas the full reader refuses a broken file
    // as a whole.
    QTest::newRow("a Window before a break in the file is used")
        << QByteArray(R"(<PowerMeterState><Window width="903" x="1" y="2"/><Graph lineWidth=)")
        << "size=903x580 at=1,2 maximized=false panel=keep reconnect=false snapshot=false";
    QTest::newRow("a Window after a break is not")
        << QByteArray(R"(<A><B></A><Window x="1"/>)") << "none";
    // Treated as if the element were absent, not as a window with default values.
    QTest::newRow("a Window without attributes") << stateFile("%C<Window/>") << "none";
    QTest::newRow("no Window") << stateFile("%C") << "none";
    QTest::newRow("not XML") << QByteArray("width=900") << "none";
    // A marker for the test and not file content: with it nothing is written, so the reader meets
    // a missing file.
    QTest::newRow("no file") << QByteArray("<no file>") << "none";
}

void TestStateFile::windowOnlyReader()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, window);

    AppFolder folder;
    if (file != "<no file>")
        folder.write(stateName, file);
    MessageLog log;
    QCOMPARE(describe(readStateFileWindow(folder.file(stateName))), window);
    // This reader stays silent even when the file is missing or broken; the warning is left to the
    // full reader.
    QCOMPARE(log.warnings(), QStringList());

    // The full reader takes the same rules for the same element.
    if (file.contains("<Continuous") && file.count("<Window") <= 1) {
        // Limited to files with a "Continuous" element, which the full reader requires, and at
        // most one "Window", because with two the readers choose differently.
        TestHub hub;
        QCOMPARE(describe(loadStateFileSettings(folder.file(stateName), hub).window), window);
    }
}

void TestStateFile::damagedFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("warning");

    // Its values differ from the bench state, so a file applied in part would show in the
    // comparison.
    const QByteArray whole = stateFile(
        R"(<Continuous frequency="1" frequencyUnit="GHz" offset="0" windowMs="500" gateMs="5" relative="false" unit="dBm" analog="false" statistics="false"/>)"
        R"(<Graph xAxisRangeMs="1000" lineWidth="2"/>)");
    QTest::newRow("empty") << QByteArray() << "Invalid state file:";
    // Ends right after the equals sign of xAxisRangeMs. "Continuous" is complete by then and must
    // still not be applied, so the hub may not be touched before the file has been read to its
    // end.
    QTest::newRow("cut after Continuous")
        << whole.left(whole.indexOf("<Graph") + 20) << "Invalid state file:";
    QTest::newRow("cut inside Continuous")
        << whole.left(whole.indexOf("windowMs")) << "Invalid state file:";
    QTest::newRow("not XML") << QByteArray("frequency=1 GHz\noffset=0\n") << "Invalid state file:";
    QTest::newRow("broken nesting")
        << stateFile(R"(<Continuous frequency="1"><Graph lineWidth="2"></Continuous>)")
        << "Invalid state file:";
    // Well-formed XML, but nothing in it says that it is a state file with settings, so its chart
    // is not taken either.
    QTest::newRow("no Continuous")
        << stateFile(R"(<Graph xAxisRangeMs="1000" lineWidth="2"/>)") << "Invalid state file:";
    QTest::newRow("missing file") << QByteArray("<no file>") << "Failed to load state:";
}

void TestStateFile::damagedFileChangesNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, warning);

    AppFolder folder;
    TestHub hub;
    setBenchState(hub);
    if (file != "<no file>")
        folder.write(stateName, file);
    const QMap<QString, QString> before = stateOf(hub);
    // The stored settings are compared as well, since a needless write to disk would not show in
    // the hub's values.
    const QByteArray jsonBefore = folder.read(jsonName);
    // Attached after the bench state is set, so any entry in it comes from the refused file.
    HubSignalLog changes(&hub);

    MessageLog log;
    const StateFileLoad load = loadStateFileSettings(folder.file(stateName), hub);
    QVERIFY(!load.loaded);
    QVERIFY(!load.window);
    QCOMPARE(log.warnings().size(), 1);
    // The path as it stands, then the reader's or the file's error text,
    // which a file without "Continuous" does not have.
    const QString text = log.warnings().first();
    const QString named = warning + QLatin1Char(' ') + folder.file(stateName);
    // Only the row without "Continuous" meets this condition. Its warning ends with the path; the
    // others must have at least one more character after the blank.
    if (file.contains("<Graph") && !file.contains("<Continuous"))
        QCOMPARE(text, named);
    else
        QVERIFY2(text.startsWith(named + QLatin1Char(' ')) && text.size() > named.size() + 1,
                 qPrintable(text));
    QCOMPARE(changes.take(), QString());
    QCOMPARE(stateOf(hub), before);
    QCOMPARE(folder.read(jsonName), jsonBefore);
}

// Texts like "nan" and "inf" can parse as numbers, so a check that the text is a number does not
// stop them. The finite attributes repeat the bench values, and any signal would therefore come
// from one of the others.
void TestStateFile::nonFiniteNumbersKeepTheSettings()
{
    AppFolder folder;
    TestHub hub;
    setBenchState(hub);
    folder.write(
        stateName,
        stateFile(
            R"(<Continuous frequency="nan" frequencyUnit="MHz" offset="inf" windowMs="1010" gateMs="20" relative="true" unit="W" analog="true" statistics="true"/>)"
            R"(<Graph xAxisRangeMs="30000" scalePerGrid="nan" displayOffset="-inf" relativeXAxisRangeMs="90000" relativeScalePerGrid="INF" relativeDisplayOffset="-nan" lineWidth="3" gridVisible="true"/>)"
            R"(<Window width="nan" height="inf" x="nan" y="0"/>)"));
    const QMap<QString, QString> before = stateOf(hub);
    HubSignalLog changes(&hub);

    const StateFileLoad load = loadStateFileSettings(folder.file(stateName), hub);
    QVERIFY(load.loaded);
    QCOMPARE(changes.take(), QString());
    QCOMPARE(stateOf(hub), before);
    QCOMPARE(describe(load.window),
             QStringLiteral("size=850x580 at=stay maximized=false panel=keep reconnect=false "
                            "snapshot=false"));
}

void TestStateFile::failedSaveKeepsThePreviousFile_data()
{
    QTest::addColumn<int>("restriction");
    // The enum travels as an int, a type that the test table knows without registration, and is
    // cast back before the child is made.
    QTest::newRow("read-only folder") << int(RestrictedWriter::NoPermissionOverride);
    QTest::newRow("file size limit") << int(RestrictedWriter::FileSizeLimit);
}

void TestStateFile::failedSaveKeepsThePreviousFile()
{
    QFETCH(int, restriction);

    AppFolder folder;
    {
        // The hub lives in a block of its own, so it is gone before the files are listed and the
        // child starts.
        TestHub hub;
        setBenchState(hub);
        QVERIFY(writeStateFile(folder.file(stateName), childWindow(), hub));
    }
    const QByteArray before = folder.read(stateName);
    // The child's files may grow to 100 bytes; a state that fitted into that would be saved and
    // the case would prove nothing.
    QVERIFY(before.size() > 100);
    // Hidden files are included so that a temporary file left behind by the failed save would be
    // noticed.
    const QStringList filesBefore = QDir(folder.configPath()).entryList(QDir::Files | QDir::Hidden);

    // Used for the permissions of the folder alone and never opened.
    QFile configFolder(folder.configPath());
    const QFileDevice::Permissions permissions = configFolder.permissions();
    const bool readOnly = restriction == RestrictedWriter::NoPermissionOverride;
    if (readOnly)
        QVERIFY(configFolder.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup));

    RestrictedWriter child {RestrictedWriter::Restriction(restriction)};
    // Starts this same program again. The mode is passed even when it is an empty text, as main()
    // counts the arguments.
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(childFlag), readOnly ? QStringLiteral("read-only") : QString(),
                 folder.appPath(), folder.file(stateName)});
    const bool finished = child.waitForFinished(60000);
    // Restored before the first check that can leave the function, so the folder can be cleaned up
    // even when the test fails.
    if (readOnly)
        configFolder.setPermissions(permissions);
    QVERIFY(finished);
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    // A child killed by a signal would fail here, which tells a crash from a save that reported
    // its failure.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    if (child.exitCode() == childCannotBeDenied)
        QSKIP("This user cannot be refused a write into a read-only folder here.");
    QVERIFY2(child.exitCode() == 1, qPrintable(errors)); // the writer said it failed
    QVERIFY2(
        errors.contains(QStringLiteral("Failed to save state: ") + folder.file(stateName) + " "),
        qPrintable(errors));
    QCOMPARE(folder.read(stateName), before);
    QCOMPARE(QDir(folder.configPath()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void TestStateFile::defaultPreset()
{
    AppFolder folder;
    // Written before the hub exists, which reads it when it is made; the check of 20000 below
    // confirms that it did.
    folder.write(iniName, "[Graph]\nMaxRenderPoints=20000\n");
    TestHub hub;
    setBenchState(hub);
    // The preset switches statistics on. From the bench's "on" that would be no change and send no
    // signal.
    hub.setStatistics(false);
    QCOMPARE(hub.graphConfig().maxRenderPoints, 20000);
    HubSignalLog changes(&hub);

    applyDefaultPresetSettings(hub);
    // Some signals are steps on the way: the new unit turns 2400 MHz into 2.4 GHz before the
    // frequency becomes 1, and the new gate makes the count 1010 / 5 = 202 before the window of
    // 500 ms makes it 100.
    QCOMPARE(changes.take(),
             QStringLiteral("frequencyUnit(GHz) frequency(2.4) frequency(1) "
                            "offset(0) gate(5) avgCount(202) windowMs(500) "
                            "avgCount(100) relative(false) unit(dBm) "
                            "analog(false) statistics(true) graph graph"));
    // The limit of 10000 points replaces the 20000 from the settings file: the preset sets the
    // chart's configuration whole, this value included.
    QCOMPARE(stateOf(hub), (QMap<QString, QString> {{"frequencyUnit", "GHz"},
                                                    {"frequency", "1"},
                                                    {"offset", "0"},
                                                    {"gate", "5"},
                                                    {"window", "500"},
                                                    {"relative", "false"},
                                                    {"unit", "dBm"},
                                                    {"analog", "false"},
                                                    {"statistics", "true"},
                                                    {"range", "60000"},
                                                    {"scale", "10"},
                                                    {"top", "30"},
                                                    {"relativeRange", "60000"},
                                                    {"relativeScale", "2"},
                                                    {"relativeTop", "10"},
                                                    {"lineWidth", "2"},
                                                    {"grid", "true"},
                                                    {"realtime", "true"},
                                                    {"average", "true"},
                                                    {"peak", "true"},
                                                    {"maxPoints", "10000"},
                                                    {"relativeMode", "false"}}));

    // A second time only the chart hears of it: its configuration is set
    // whole with line width 1 before the width goes to 2.
    applyDefaultPresetSettings(hub);
    QCOMPARE(changes.take(), QStringLiteral("graph graph"));
    QCOMPARE(hub.graphConfig().lineWidth, 2);
}

// Either saves one state as the restricted child or runs the tests. The application object comes
// first in both cases, and the tests need it for the path of the program they start again.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Checked before the test run, which would take the flag for an option of its own. The exit
    // code returned here is what the parent reads.
    if (argc == 5 && qstrcmp(argv[1], childFlag) == 0)
        return saveAsChild(qstrcmp(argv[2], "read-only") == 0, QString::fromLocal8Bit(argv[3]),
                           QString::fromLocal8Bit(argv[4]));
    TestStateFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statefile.moc"
