// The main window's road of readings and settings, end to end with the meter
// emulator over TCP: readings that arrive after Stop are dropped, the minibar
// shows no number before the first reading and holds the last one over a
// pulled link, each setting change is logged once and rewrites the last state
// while restoring and adopting write nothing, the meter's settings on
// connection, every setting the window sends as the meter and the simulation
// source receive it, the meter's own settings and offset range as the views
// show them, simulation mode switched while a meter measures, the relative
// reference, the meter's network report, and the screenshot with its toast,
// also when the file cannot be written.

#include "connectionsettling.h"
#include "windowtestsupport.h"

#include "continuoussettingswidget.h"
#include "continuouswidget.h"
#include "defaultpreset.h"
#include "guicontext.h"
#include "minibar.h"
#include "numeditadapter.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "statefile.h"
#include "tabletnumedit.h"
#include "titlebar.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QtTest>

namespace {

// Looks the text up in the translation context "MainWindow"; when no translator supplies an entry,
// Qt returns the source text. Expected texts therefore follow the language the window shows
// instead of being fixed to English.
QString tr(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

// Translates the category but takes the text as it is, so a caller passes a text through tr()
// first where the window translates it. Both values go into one arg() call, so a "%1" inside the
// text is not filled in a second time.
QString information(const char *category, const QString &text)
{
    return QStringLiteral("[Information] [%1] %2").arg(tr(category), text);
}

// settingChanged("Gate", "10 ms") gives "[Information] [User Operation] Setting changed: Gate = 10
// ms". The wording is compared untranslated.
QString settingChanged(const QString &name, const QString &value)
{
    return information("User Operation",
                       QStringLiteral("Setting changed: %1 = %2").arg(name, value));
}

QStringList settingLines(const OperationLog &log)
{
    return log.shownWith(QStringLiteral("Setting changed"));
}

// Counts from the start of the emulator's command list on each call, so one result says little.
// Callers take two counts some time apart: equal counts mean the polling has stopped, a growing
// count means it runs.
int readCommands(const MeterEmulator &meter)
{
    int reads = 0;
    for (const QByteArray &command : meter.receivedCommands()) {
        if (command == "READ?")
            ++reads;
    }
    return reads;
}

// The prefix has to end in the space that stands before a value: "FREQ " matches a command that
// sets the frequency but not the query "FREQ?", which may well be sent while the settings are
// being read.
bool hasSetCommand(const MeterEmulator &meter, const QByteArray &prefix)
{
    for (const QByteArray &command : meter.receivedCommands()) {
        if (command.startsWith(prefix))
            return true;
    }
    return false;
}

// The window measuring over TCP on the emulator.
bool connectOverEthernet(MainWindow *window, MeterEmulator *meter)
{
    if (!meter->startTcp())
        return false;
    SettingsManager::instance()->setEthAddress(QStringLiteral("127.0.0.1"));
    SettingsManager::instance()->setEthPort(meter->tcpPort());
    ConnectionSettling settling(window);
    window->requestEthernet(QStringLiteral("127.0.0.1"), meter->tcpPort());
    return settling.wait() && window->isMeasuring() && window->device()->isConnected();
}

// One change of a setting through the settings hub, as the views make it.
using HubChange = void (*)(SettingsManager *hub);

// The five settings the window gives the meter, as the meter holds them.
QString meterSettings(const MeterState &state)
{
    return QStringLiteral("%1 Hz, %2 dB, count %3, gate %4 ms, relative %5")
        .arg(QString::number(state.frequencyHz, 'g', 12), QString::number(state.offsetDb, 'g', 12))
        .arg(state.avgCount)
        .arg(state.gateMs)
        .arg(state.relative ? QStringLiteral("on") : QStringLiteral("off"));
}

// The value and unit a number field shows, and its range for "dB".
QString shownValue(const Profile::TabletNumEdit *edit)
{
    return QStringLiteral("%1 %2").arg(edit->value()).arg(edit->unit());
}

QString offsetRange(const Profile::TabletNumEdit *edit)
{
    const auto *adapter = dynamic_cast<const Profile::NumEditAdapter *>(edit->adapter());
    if (!adapter || !adapter->hasRange(QStringLiteral("dB")))
        return QStringLiteral("none");
    const QPair<double, double> range = adapter->range(QStringLiteral("dB"));
    return QStringLiteral("%1..%2").arg(range.first).arg(range.second);
}

Profile::TabletNumEdit *pageEdit(MainWindow *window, const char *name)
{
    return window->continuousWidget()->settingsPanel()->findChild<Profile::TabletNumEdit *>(
        QLatin1String(name));
}

Profile::TabletNumEdit *minibarEdit(MainWindow *window, const char *name)
{
    return window->minibar()->findChild<Profile::TabletNumEdit *>(QLatin1String(name));
}

// A label of the toast shown over the window, or null.
QLabel *toastLabel(QWidget *window, const char *name)
{
    // A toast that exists but is hidden counts as none. That lets a case poll this function until
    // it returns a label, and the label is looked up afresh on each call.
    QWidget *toast = window->findChild<QWidget *>(QStringLiteral("NotificationMessage"));
    return toast && toast->isVisible() ? toast->findChild<QLabel *>(QLatin1String(name)) : nullptr;
}

} // namespace

// Lets the function pointer be a test data column and be fetched with QFETCH. The macro
// specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(HubChange)

// When the settings were made: restored from the last state as the window
// is built, changed before the meter connects, or while it is connected.
enum class SettingsSent { RestoredAtStart, OnConnection, WhileConnected };
Q_DECLARE_METATYPE(SettingsSent)

class tst_MainWindowRouting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readingsAfterStopAreDropped();
    void minibarShowsReadingsOnly();
    void settingChangesAreLoggedOnce_data();
    void settingChangesAreLoggedOnce();
    void meterSettingsOnConnection_data();
    void meterSettingsOnConnection();
    void settingsReachTheMeter_data();
    void settingsReachTheMeter();
    void meterReportsReachTheViews_data();
    void meterReportsReachTheViews();
    void simulationWhileAMeterMeasures();
    void relativeReferenceFromPageAndMinibar();
    void networkReportIsLogged();
    void screenshot();
    void screenshotThatCannotBeWritten();

private:
    // Declared before the log, so it is destroyed after it: the folder outlasts the log that is
    // created inside its lifetime.
    std::unique_ptr<ShellAppFolder> m_folder;
    std::unique_ptr<OperationLog> m_log;
};

void tst_MainWindowRouting::initTestCase()
{
    m_folder = std::make_unique<ShellAppFolder>();
    m_log = std::make_unique<OperationLog>();
}

// Qt Test runs this before each data row too, not just once for a test function, so no row sees
// the settings, files or log lines of the row before it.
void tst_MainWindowRouting::init()
{
    // Every case starts from the Default preset, before any window listens.
    applyDefaultPresetSettings();
    SettingsManager::instance()->setPowerOnState(QStringLiteral("Default"));
    QFile::remove(lastStateFilePath());
    // The path is cleared both as a folder and as a plain file, because
    // screenshotThatCannotBeWritten() leaves a file there. With that file in place, the folder for
    // the next screenshot could not be created.
    QDir(QDir(applicationDir()).filePath(QStringLiteral("images"))).removeRecursively();
    QFile::remove(QDir(applicationDir()).filePath(QStringLiteral("images")));
    // Comes last, so that whatever the reset above logs is not counted as output of the case.
    m_log->mark();
}

void tst_MainWindowRouting::readingsAfterStopAreDropped()
{
    MeterEmulator meter;
    meter.setReadings({-12.5}, true);
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    QVERIFY(connectOverEthernet(window, &meter));
    QTRY_COMPARE_WITH_TIMEOUT(page->power(), -12.5, windowWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window->minibar()->displayText().contains(QLatin1String("-12.5")),
                             windowWaitMs);

    // The simulation source, not started, is not listened to.
    emit window->simulationSource()->measurementReady(-66.0, -60.0, -63.0);
    // The emitted values are far from -12.5, and the meter keeps answering -12.5, so a changed
    // power here could come only from the simulation signal.
    QCOMPARE(page->power(), -12.5);

    // The meter answers -40 from now on; no such reading can be delivered
    // before the stop, and all that come after it are dropped.
    meter.setReadings({-40.0}, true);
    window->stopMeasurement();
    // Counted after the stop. The check below allows one more, for a READ? that was already on its
    // way when the measurement stopped and that the emulator records a little later.
    const int reads = readCommands(meter);
    emit window->device()->measurementReady(-77.0, -70.0, -75.0);
    // Keeps the event loop running, so that a late answer of -40 has the chance to arrive. Without
    // this wait the checks below would pass even if late readings were taken in.
    QTest::qWait(300);
    QVERIFY(readCommands(meter) <= reads + 1);
    QCOMPARE(page->power(), -12.5);
    QCOMPARE(page->pkValue(), -12.5);
    QVERIFY(!window->minibar()->displayText().contains(QLatin1String("-40")));
    QVERIFY(!window->minibar()->displayText().contains(QLatin1String("-77")));

    // Starting again brings in the -40 set before the stop, which shows that the link and the
    // emulator were working and that the readings were held back by the stop alone.
    window->startMeasurement();
    QTRY_COMPARE_WITH_TIMEOUT(page->power(), -40.0, windowWaitMs);
}

void tst_MainWindowRouting::minibarShowsReadingsOnly()
{
    MeterEmulator meter;
    meter.setReadings({-12.5}, true);
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    Minibar *minibar = window->minibar();
    // The page starts from 0 dBm, which is no reading.
    QCOMPARE(window->continuousWidget()->power(), 0.0);
    QCOMPARE(minibar->displayText(), QStringLiteral("- - - -"));
    QCOMPARE(minibar->displayUnit(), QStringLiteral("dBm"));

    QVERIFY(connectOverEthernet(window, &meter));
    QTRY_COMPARE_WITH_TIMEOUT(minibar->displayText(), QStringLiteral("-12.50"), windowWaitMs);

    // A pulled link holds the last reading, as the page does.
    meter.dropLinks();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isMeasuring(), windowWaitMs);
    QVERIFY(!window->device()->isConnected());
    QCOMPARE(minibar->displayText(), QStringLiteral("-12.50"));

    // The next connection measures again, and its readings replace it.
    meter.setReadings({-30.0}, true);
    ConnectionSettling settling(window);
    window->requestEthernet(QStringLiteral("127.0.0.1"), meter.tcpPort());
    QVERIFY(settling.wait());
    QVERIFY(window->isMeasuring());
    QTRY_COMPARE_WITH_TIMEOUT(minibar->displayText(), QStringLiteral("-30.00"), windowWaitMs);
}

void tst_MainWindowRouting::settingChangesAreLoggedOnce_data()
{
    QTest::addColumn<HubChange>("change");
    QTest::addColumn<QStringList>("lines");
    // The typed parameter turns a lambda without captures into the plain function pointer of the
    // column. Streaming the lambda itself into the row would not match the column's type.
    const auto row = [](const char *name, HubChange change, const QStringList &lines) {
        QTest::newRow(name) << change << lines;
    };
    using Hub = SettingsManager;
    row("frequency", [](Hub *hub) { hub->setFrequency(2.4); },
        {settingChanged("Frequency", "2.4 GHz")});
    // Starting from 1 GHz, the new unit keeps the physical frequency and converts the number, 1
    // GHz to 1000 MHz. One call therefore logs two lines, the unit first.
    row("frequency unit", [](Hub *hub) { hub->setFrequencyUnit(QStringLiteral("MHz")); },
        {settingChanged("Frequency Unit", "MHz (1000 MHz)"),
         settingChanged("Frequency", "1000 MHz")});
    row("offset", [](Hub *hub) { hub->setOffset(-3.25); },
        {settingChanged("Level Offset", "-3.25 dB")});
    // The average count follows from window and gate: with the default gate of 5 ms, 1000 / 5 =
    // 200. The derived value is logged as a second line after the setting that caused it.
    row("window", [](Hub *hub) { hub->setWindowMs(1000); },
        {settingChanged("Window", "1000 ms"), settingChanged("Average Count", "200")});
    // The same quotient from the other side: the default window of 500 ms with a gate of 10 ms
    // gives 500 / 10 = 50.
    row("gate", [](Hub *hub) { hub->setGate(10); },
        {settingChanged("Gate", "10 ms"), settingChanged("Average Count", "50")});
    row("relative", [](Hub *hub) { hub->setRelative(true); },
        {settingChanged("Relative", "Enabled")});
    row("power unit", [](Hub *hub) { hub->setUnit(QStringLiteral("W")); },
        {settingChanged("Power Unit", "W")});
    row("analog", [](Hub *hub) { hub->setAnalog(true); }, {settingChanged("Analog", "Enabled")});
    // Switched off where "analog" and "relative" are switched on, because statistics are on in the
    // Default preset and setting the value they already have would be no change.
    row("statistics", [](Hub *hub) { hub->setStatistics(false); },
        {settingChanged("Statistics", "Disabled")});
    row("graph", [](Hub *hub) { hub->setGraphLineWidth(4); },
        {settingChanged("Graph Settings", "Updated")});
}

void tst_MainWindowRouting::settingChangesAreLoggedOnce()
{
    QFETCH(HubChange, change);
    QFETCH(QStringList, lines);

    // Built over a last state of its own, and then given the meter's
    // settings: neither is the user's change.
    StateFileWindow previous;
    previous.width = 824;
    previous.height = 560;
    QVERIFY(writeStateFile(lastStateFilePath(), previous));
    MeterEmulator meter;
    meter.updateState([](MeterState &state) { state.frequencyHz = 5.8e9; });
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    QCOMPARE(window->size(), QSize(824, 560));
    QVERIFY(connectOverEthernet(window, &meter));
    // The application's frequency reaches the meter (power-on state
    // "Default").
    QTRY_COMPARE_WITH_TIMEOUT(meter.state().frequencyHz, 1e9, windowWaitMs);
    QVERIFY2(settingLines(*m_log).isEmpty(), qPrintable(settingLines(*m_log).join('\n')));

    QVERIFY(QFile::remove(lastStateFilePath()));
    change(SettingsManager::instance());
    QCOMPARE(settingLines(*m_log), lines);
    // The change rewrote the last state.
    QVERIFY(readStateFileWindow(lastStateFilePath()));
}

void tst_MainWindowRouting::meterSettingsOnConnection_data()
{
    QTest::addColumn<QString>("powerOnState");
    QTest::addColumn<bool>("adopted");
    // The application's offset once the window is built: "Default" restores
    // the preset's, "Last State" without a file keeps the stored one.
    QTest::addColumn<double>("appOffset");
    // The expected offset differs between the rows that do not adopt: 0 comes from the preset,
    // while 1.5 is what the case stores before it builds the window. The meter's own -2 matches
    // neither.
    QTest::newRow("Default") << "Default" << false << 0.0;
    QTest::newRow("Last State") << "Last State" << false << 1.5;
    QTest::newRow("another text") << "Meter" << true << 1.5;
}

void tst_MainWindowRouting::meterSettingsOnConnection()
{
    QFETCH(QString, powerOnState);
    QFETCH(bool, adopted);
    QFETCH(double, appOffset);
    SettingsManager *hub = SettingsManager::instance();
    // The choice and the offset are set before the window exists, because the power-on state is
    // applied while the window is being built.
    hub->setPowerOnState(powerOnState);
    hub->setOffset(1.5);
    MeterEmulator meter;
    meter.updateState([](MeterState &state) {
        state.frequencyHz = 2.4e9;
        state.offsetDb = -2.0;
        state.avgCount = 8;
    });
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    // Set after the window is built, so that the final check covers the connection alone.
    m_log->mark();
    QVERIFY(connectOverEthernet(window, &meter));

    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    if (adopted) {
        // The meter's own values, in the hub and the views, without a word.
        QTRY_COMPARE_WITH_TIMEOUT(hub->frequency(), 2.4, windowWaitMs);
        QCOMPARE(hub->frequencyUnit(), QStringLiteral("GHz"));
        QCOMPARE(hub->offset(), -2.0);
        QCOMPARE(page->offset(), -2.0);
        QCOMPARE(page->frequencyUnit(), QStringLiteral("GHz"));
        // Gives a set command that should not come time to arrive. The checks that follow look for
        // something absent and would mean little right after the first match.
        QTest::qWait(200);
        QVERIFY(!hasSetCommand(meter, "FREQ "));
        QVERIFY(!hasSetCommand(meter, "OFFS "));
        QCOMPARE(meter.state().frequencyHz, 2.4e9);
    } else {
        // The application's own values go to the meter.
        QTRY_COMPARE_WITH_TIMEOUT(meter.state().offsetDb, appOffset, windowWaitMs);
        // In both of these rows the application's frequency is the preset's 1 GHz, which the meter
        // receives in hertz. It replaces the 2.4e9 that the emulator started with.
        QTRY_COMPARE_WITH_TIMEOUT(meter.state().frequencyHz, 1e9, windowWaitMs);
        QCOMPARE(hub->frequency(), 1.0);
        QCOMPARE(hub->offset(), appOffset);
    }
    QVERIFY2(settingLines(*m_log).isEmpty(), qPrintable(settingLines(*m_log).join('\n')));
}

void tst_MainWindowRouting::settingsReachTheMeter_data()
{
    QTest::addColumn<SettingsSent>("when");
    QTest::addColumn<HubChange>("change");
    QTest::addColumn<QString>("meter");
    QTest::addColumn<double>("offset");

    using Hub = SettingsManager;
    // Each differs from the Default preset, which the window starts with
    // (power-on state "Default"), in every setting the meter is given.
    const HubChange inMHz = [](Hub *hub) {
        hub->setFrequencyUnit(QStringLiteral("MHz"));
        hub->setFrequency(2400);
        hub->setOffset(40);
        hub->setGate(20);
        hub->setWindowMs(400);
        hub->setRelative(true);
    };
    const HubChange inKHz = [](Hub *hub) {
        hub->setFrequencyUnit(QStringLiteral("kHz"));
        hub->setFrequency(50000);
        hub->setOffset(-35.5);
        hub->setGate(10);
        hub->setWindowMs(1000);
        hub->setRelative(true);
    };
    const HubChange inHz = [](Hub *hub) {
        hub->setFrequencyUnit(QStringLiteral("Hz"));
        hub->setFrequency(9e8);
        hub->setOffset(25);
        hub->setGate(15);
        hub->setWindowMs(45);
        hub->setRelative(false);
    };
    const HubChange none = [](Hub *) {
    };

    QTest::newRow("on connection: the Default preset")
        << SettingsSent::OnConnection << none
        << "1000000000 Hz, 0 dB, count 100, gate 5 ms, relative off" << 0.0;
    for (SettingsSent when : {SettingsSent::RestoredAtStart, SettingsSent::OnConnection,
                              SettingsSent::WhileConnected}) {
        const char *at = when == SettingsSent::RestoredAtStart ? "restored at start"
            : when == SettingsSent::OnConnection               ? "on connection"
                                                               : "while connected";
        QTest::addRow("%s: MHz", at)
            << when << inMHz << "2400000000 Hz, 40 dB, count 20, gate 20 ms, relative on" << 40.0;
        QTest::addRow("%s: kHz", at)
            << when << inKHz << "50000000 Hz, -35.5 dB, count 100, gate 10 ms, relative on"
            << -35.5;
        QTest::addRow("%s: Hz", at)
            << when << inHz << "900000000 Hz, 25 dB, count 3, gate 15 ms, relative off" << 25.0;
    }
}

void tst_MainWindowRouting::settingsReachTheMeter()
{
    QFETCH(SettingsSent, when);
    QFETCH(HubChange, change);
    QFETCH(QString, meter);
    QFETCH(double, offset);

    // The meter comes with settings of its own, none of them the
    // application's.
    const bool relative = meter.endsWith(QLatin1String("relative on"));
    MeterEmulator emulator;
    emulator.updateState([relative](MeterState &state) {
        state.frequencyHz = 5.8e9;
        state.offsetDb = -60.0;
        state.avgCount = 7;
        state.gateMs = 50;
        state.relative = !relative;
    });
    if (when == SettingsSent::RestoredAtStart) {
        change(SettingsManager::instance());
        QVERIFY(writeStateFile(lastStateFilePath(), StateFileWindow()));
        applyDefaultPresetSettings();
        SettingsManager::instance()->setPowerOnState(QStringLiteral("Last State"));
    }
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();

    // Restored or changed before the meter is there, the settings reach it
    // as it connects; changed while it is connected, they reach it at once.
    if (when == SettingsSent::OnConnection)
        change(SettingsManager::instance());
    QVERIFY(connectOverEthernet(window, &emulator));
    if (when == SettingsSent::WhileConnected) {
        QCOMPARE(meterSettings(emulator.state()),
                 QStringLiteral("1000000000 Hz, 0 dB, count 100, gate 5 ms, relative off"));
        change(SettingsManager::instance());
        QVERIFY(deviceQueueDrained(window->device()));
    }
    QCOMPARE(meterSettings(emulator.state()), meter);
    QVERIFY(window->device()->isConnected());

    // The simulation source has the offset too: its readings swing 5 dB
    // about -10 dBm plus the offset, with half a dB of noise.
    SimulationDataSource *simulation = window->simulationSource();
    QSignalSpy simulated(simulation, &SimulationDataSource::measurementReady);
    simulation->start();
    QVERIFY(simulated.wait(windowWaitMs));
    simulation->stop();
    const double power = simulated.first().first().toDouble();
    QVERIFY2(qAbs(power - offset + 10.0) <= 5.5, qPrintable(QString::number(power)));
}

void tst_MainWindowRouting::meterReportsReachTheViews_data()
{
    QTest::addColumn<double>("meterHz");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<double>("offsetMin");
    QTest::addColumn<double>("offsetMax");
    QTest::addColumn<QString>("range");

    // A power-on state other than the three names: the meter's settings are
    // taken, in the largest unit that keeps the number at least 1.
    QTest::newRow("GHz") << 2.4e9 << "2.4 GHz" << -30.0 << 20.0 << "-30..20";
    QTest::newRow("exactly 1 GHz") << 1e9 << "1 GHz" << -30.0 << 20.0 << "-30..20";
    QTest::newRow("MHz") << 5e8 << "500 MHz" << -30.0 << 20.0 << "-30..20";
    QTest::newRow("exactly 1 MHz") << 1e6 << "1 MHz" << -30.0 << 20.0 << "-30..20";
    QTest::newRow("kHz") << 1.25e5 << "125 kHz" << -30.0 << 20.0 << "-30..20";
    // The views keep the range they had.
    QTest::newRow("offset range reversed") << 2.4e9 << "2.4 GHz" << 20.0 << -30.0 << "-100..100";
}

void tst_MainWindowRouting::meterReportsReachTheViews()
{
    QFETCH(double, meterHz);
    QFETCH(QString, frequency);
    QFETCH(double, offsetMin);
    QFETCH(double, offsetMax);
    QFETCH(QString, range);

    SettingsManager *hub = SettingsManager::instance();
    hub->setPowerOnState(QStringLiteral("Meter"));
    MeterEmulator emulator;
    emulator.updateState([=](MeterState &state) {
        state.frequencyHz = meterHz;
        state.offsetMinDb = offsetMin;
        state.offsetMaxDb = offsetMax;
    });
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    QVERIFY(connectOverEthernet(window, &emulator));
    // A range the meter reports reversed is dropped by the worker, and again
    // by each one it would pass through after it: the window, taking it as
    // the device's report, and the two views the window gives ranges to.
    if (offsetMin > offsetMax) {
        emit window->device()->offsetRangeReady(offsetMin, offsetMax);
        window->continuousWidget()->setOffsetRange(offsetMin, offsetMax);
        window->minibar()->setOffsetRange(offsetMin, offsetMax);
    }

    QCOMPARE(QStringLiteral("%1 %2").arg(hub->frequency()).arg(hub->frequencyUnit()), frequency);
    QCOMPARE(shownValue(pageEdit(window, "frequencyEdit")), frequency);
    QCOMPARE(shownValue(minibarEdit(window, "FrequencyBtn")), frequency);
    QCOMPARE(offsetRange(pageEdit(window, "offsetEdit")), range);
    QCOMPARE(offsetRange(minibarEdit(window, "OffsetBtn")), range);
}

void tst_MainWindowRouting::simulationWhileAMeterMeasures()
{
    MeterEmulator meter;
    // The meter's -40 and the simulated level of about -10 lie on opposite sides of the -20 used
    // below, so the power on the page tells which source feeds it.
    meter.setReadings({-40.0}, true);
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    auto *startStop
        = window->titleBar()->findChild<QAbstractButton *>(QStringLiteral("startStopButton"));
    QVERIFY(connectOverEthernet(window, &meter));
    QTRY_COMPARE_WITH_TIMEOUT(page->power(), -40.0, windowWaitMs);

    // On: the meter stops, the simulation (about -10 dBm) runs.
    m_log->mark();
    window->setSimulationMode(true);
    QVERIFY(window->isMeasuring());
    QCOMPARE(page->status(), tr("SIMULATION"));
    QTRY_VERIFY_WITH_TIMEOUT(page->power() > -20.0, windowWaitMs);
    // Lets a READ? sent just before the switch reach the emulator first. The count taken
    // afterwards must then stay exactly the same for 300 ms, with no allowance for a late command.
    QTest::qWait(100);
    int reads = readCommands(meter);
    QTest::qWait(300);
    QCOMPARE(readCommands(meter), reads);
    // The full log in order: the setting, the stop of the meter, the start of the simulation.
    // Switching back gives the mirrored order, with the simulation stopped before the meter
    // starts.
    QCOMPARE(m_log->shown(),
             QStringList({settingChanged("Simulation", "Enabled"),
                          information("Measurement", tr("Continuous power measurement stopped.")),
                          information("Measurement", tr("Simulation measurement started."))}));

    // A setting the idle meter refuses meanwhile leaves its link alone.
    meter.setFault("OFFS *", MeterFault::fail());
    // The change is sent to the meter although the simulation is running, and the fault set above
    // makes it fail. Exactly one error line is expected for it.
    SettingsManager::instance()->setOffset(2.0);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shownWith(QStringLiteral("[Error]")).size(), 1, windowWaitMs);
    // Time for a disconnection to show, if the refused command led to one.
    QTest::qWait(100);
    QVERIFY(window->device()->isConnected());
    QCOMPARE(page->status(), tr("SIMULATION"));
    meter.clearFaults();

    // Off: the meter measures again.
    m_log->mark();
    window->setSimulationMode(false);
    QCOMPARE(page->status(), tr("MEASURING"));
    QTRY_COMPARE_WITH_TIMEOUT(page->power(), -40.0, windowWaitMs);
    // The power on the page proves one reading. A count that grows from here proves that the
    // polling itself has resumed.
    reads = readCommands(meter);
    QTRY_VERIFY_WITH_TIMEOUT(readCommands(meter) > reads, windowWaitMs);
    QCOMPARE(
        m_log->shown(),
        QStringList({settingChanged("Simulation", "Disabled"),
                     information("Measurement", tr("Simulation measurement stopped.")),
                     information("Measurement", tr("Continuous power measurement started."))}));

    // Without a meter the simulation runs on its own, and discovery goes on.
    window->setSimulationMode(true);
    // Disconnecting takes effect through the event loop, so the case waits for it and then a
    // little longer, until the reactions of the window have run as well. The simulation has to
    // outlive both.
    window->disconnectDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!window->device()->isConnected(), windowWaitMs);
    QTest::qWait(50);
    QVERIFY(window->isMeasuring());
    QCOMPARE(page->status(), tr("SIMULATION"));
    QVERIFY(startStop->isEnabled());
    QVERIFY(bench.discoveryTimer()->isActive());
    auto *minibarStartStop
        = window->minibar()->findChild<QAbstractButton *>(QStringLiteral("minibarControlBtn"));
    QVERIFY(minibarStartStop->isEnabled());
    // With no meter to return to, leaving the simulation ends the measurement, and both start/stop
    // buttons are disabled because there is nothing left to start.
    window->setSimulationMode(false);
    QVERIFY(!window->isMeasuring());
    QCOMPARE(page->status(), tr("Disconnected"));
    QVERIFY(!startStop->isEnabled());
    QVERIFY(!minibarStartStop->isEnabled());
}

void tst_MainWindowRouting::relativeReferenceFromPageAndMinibar()
{
    MeterEmulator meter;
    meter.setReadings({-12.5}, true);
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    QVERIFY(connectOverEthernet(window, &meter));
    QTRY_COMPARE_WITH_TIMEOUT(page->power(), -12.5, windowWaitMs);

    m_log->mark();
    // Emits the page's signal directly in place of a click. The reference must be in the hub and
    // on the page when the emit returns, so the handling is expected to be synchronous.
    emit page->toRefClicked();
    QCOMPARE(SettingsManager::instance()->relativeValue(), -12.5);
    QCOMPARE(page->relativeValue(), -12.5);

    // A second level, so that the minibar's request has to take the present reading: a reference
    // left at -12.5 would fail the comparison below.
    meter.setReadings({-20.25}, true);
    QTRY_COMPARE_WITH_TIMEOUT(page->power(), -20.25, windowWaitMs);
    emit window->minibar()->setToRefClicked();
    QCOMPARE(SettingsManager::instance()->relativeValue(), -20.25);
    QCOMPARE(settingLines(*m_log),
             QStringList({settingChanged("Relative Reference", "-12.5"),
                          settingChanged("Relative Reference", "-20.25")}));
}

void tst_MainWindowRouting::networkReportIsLogged()
{
    MeterEmulator meter;
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    QVERIFY(connectOverEthernet(window, &meter));
    m_log->mark();
    // Asks the device directly, past the window's own controls. The log line shows that the window
    // listens to the report whoever asked for it.
    window->device()->queryEthConfig();
    // The addresses are what the emulator reports when a case configures nothing. The four values
    // are filled in by one arg() call.
    const QString expected = information(
        "Network",
        tr("Device network settings read: IP %1, port %2, subnet mask %3, gateway %4.")
            .arg("192.168.1.1", "4001", "255.255.255.0", "192.168.1.254"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shown(), QStringList {expected}, windowWaitMs);
}

void tst_MainWindowRouting::screenshot()
{
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    Utils::GUIContext::instance()->setMainWindow(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // The name carries whole seconds, so the clock is read on both sides of the call. If the
    // second changes in between, for instance from 59 to 00, either name is accepted.
    const QDateTime before = QDateTime::currentDateTime();
    emit window->titleBar()->screenshotClicked();
    const QDateTime after = QDateTime::currentDateTime();

    // The file, named after the time, holds the whole window.
    const QDir images(QDir(applicationDir()).filePath(QStringLiteral("images")));
    const QStringList files = images.entryList({QStringLiteral("*.png")}, QDir::Files);
    // Exactly one is certain because init() has removed the folder.
    QCOMPARE(files.size(), 1);
    const QString name = files.first();
    QVERIFY2(name == before.toString(QStringLiteral("yyyyMMdd_HHmmss")) + ".png"
                 || name == after.toString(QStringLiteral("yyyyMMdd_HHmmss")) + ".png",
             qPrintable(name));
    QImageReader reader(images.filePath(name));
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage shot = reader.read();
    // The picture is in device pixels and the window size in logical ones: at a ratio of 2, a
    // window of 900 x 600 must give 1800 x 1200.
    QCOMPARE(shot.size(), window->size() * window->devicePixelRatioF());
    QCOMPARE(QGuiApplication::clipboard()->image().size(), shot.size());

    // The toast names it.
    QTRY_VERIFY_WITH_TIMEOUT(toastLabel(window, "titleLabel"), windowWaitMs);
    QLabel *title = toastLabel(window, "titleLabel");
    QCOMPARE(title->text(), tr("Screenshot completed."));
    QCOMPARE(toastLabel(window, "contentLabel")->text(), QStringLiteral("Local/") + name);
    QLabel *icon = toastLabel(window, "iconLabel");
    QVERIFY(icon && icon->isVisible() && !icon->pixmap(Qt::ReturnByValue).isNull());
    // A screenshot that was saved is not logged.
    QVERIFY(m_log->shownWith(tr("System")).isEmpty());
    // Cleared while the window still exists, so that the shared context does not keep a pointer to
    // it after the bench is gone.
    Utils::GUIContext::instance()->setMainWindow(nullptr);
}

void tst_MainWindowRouting::screenshotThatCannotBeWritten()
{
    // A file stands where the folder should be.
    const QString images = QDir(applicationDir()).filePath(QStringLiteral("images"));
    QFile blocker(images);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Closing leaves an empty file on disk, which is enough to stop a folder of that name from
    // being created.
    blocker.close();

    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    Utils::GUIContext::instance()->setMainWindow(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // An earlier case may have left a picture on the clipboard. Once it is cleared, a picture
    // found there must come from this screenshot.
    QGuiApplication::clipboard()->clear();
    window->onScreenshotClicked();

    // Reported as a failure, with the copy on the clipboard.
    QVERIFY(QFileInfo(images).isFile());
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
    QTRY_VERIFY_WITH_TIMEOUT(toastLabel(window, "titleLabel"), windowWaitMs);
    QLabel *title = toastLabel(window, "titleLabel");
    QCOMPARE(title->text(), tr("Screenshot not saved."));
    // The same sentence is expected inside the toast and at the end of the log line, with the path
    // in the platform's own separators.
    const QString cause
        = tr("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(images));
    QCOMPARE(toastLabel(window, "contentLabel")->text(),
             tr("Only copied to the clipboard: %1").arg(cause));
    const QStringList lines = m_log->shownWith(tr("System"));
    QCOMPARE(lines.size(), 1);
    // Checks the start and the end of the line and leaves the wording between them open.
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Error] [%1] ").arg(tr("System"))),
             qPrintable(lines.first()));
    QVERIFY2(lines.first().endsWith(cause), qPrintable(lines.first()));
    Utils::GUIContext::instance()->setMainWindow(nullptr);
}

QTEST_MAIN(tst_MainWindowRouting)
#include "tst_mainwindowrouting.moc"
