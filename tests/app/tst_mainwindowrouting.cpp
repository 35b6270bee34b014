// The main window's road of readings and settings, end to end with the meter
// emulator over TCP: readings that arrive after Stop are dropped, the minibar
// shows no number before the first reading and holds the last one over a
// pulled link, each setting change is logged once and rewrites the last state
// while restoring and adopting write nothing, the meter's settings on
// connection, simulation mode switched while a meter measures, the relative
// reference, the meter's network report, and the screenshot with its toast,
// also when the file cannot be written.

#include "connectionsettling.h"
#include "windowtestsupport.h"

#include "continuouswidget.h"
#include "defaultpreset.h"
#include "guicontext.h"
#include "minibar.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "statefile.h"
#include "titlebar.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QtTest>

namespace {

QString tr(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

QString information(const char *category, const QString &text)
{
    return QStringLiteral("[Information] [%1] %2").arg(tr(category), text);
}

QString settingChanged(const QString &name, const QString &value)
{
    return information("User Operation",
                       QStringLiteral("Setting changed: %1 = %2").arg(name, value));
}

QStringList settingLines(const OperationLog &log)
{
    return log.shownWith(QStringLiteral("Setting changed"));
}

int readCommands(const MeterEmulator &meter)
{
    int reads = 0;
    for (const QByteArray &command : meter.receivedCommands()) {
        if (command == "READ?")
            ++reads;
    }
    return reads;
}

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

// A label of the toast shown over the window, or null.
QLabel *toastLabel(QWidget *window, const char *name)
{
    QWidget *toast = window->findChild<QWidget *>(QStringLiteral("NotificationMessage"));
    return toast && toast->isVisible() ? toast->findChild<QLabel *>(QLatin1String(name)) : nullptr;
}

} // namespace

Q_DECLARE_METATYPE(HubChange)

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
    void simulationWhileAMeterMeasures();
    void relativeReferenceFromPageAndMinibar();
    void networkReportIsLogged();
    void screenshot();
    void screenshotThatCannotBeWritten();

private:
    std::unique_ptr<ShellAppFolder> m_folder;
    std::unique_ptr<OperationLog> m_log;
};

void tst_MainWindowRouting::initTestCase()
{
    m_folder = std::make_unique<ShellAppFolder>();
    m_log = std::make_unique<OperationLog>();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void tst_MainWindowRouting::init()
{
    // Every case starts from the Default preset, before any window listens.
    applyDefaultPresetSettings();
    SettingsManager::instance()->setPowerOnState(QStringLiteral("Default"));
    QFile::remove(lastStateFilePath());
    QDir(QDir(applicationDir()).filePath(QStringLiteral("images"))).removeRecursively();
    QFile::remove(QDir(applicationDir()).filePath(QStringLiteral("images")));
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
    QCOMPARE(page->power(), -12.5);

    // The meter answers -40 from now on; no such reading can be delivered
    // before the stop, and all that come after it are dropped.
    meter.setReadings({-40.0}, true);
    window->stopMeasurement();
    const int reads = readCommands(meter);
    emit window->device()->measurementReady(-77.0, -70.0, -75.0);
    QTest::qWait(300);
    QVERIFY(readCommands(meter) <= reads + 1);
    QCOMPARE(page->power(), -12.5);
    QCOMPARE(page->pkValue(), -12.5);
    QVERIFY(!window->minibar()->displayText().contains(QLatin1String("-40")));
    QVERIFY(!window->minibar()->displayText().contains(QLatin1String("-77")));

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
    const auto row = [](const char *name, HubChange change, const QStringList &lines) {
        QTest::newRow(name) << change << lines;
    };
    using Hub = SettingsManager;
    row("frequency", [](Hub *hub) { hub->setFrequency(2.4); },
        {settingChanged("Frequency", "2.4 GHz")});
    row("frequency unit", [](Hub *hub) { hub->setFrequencyUnit(QStringLiteral("MHz")); },
        {settingChanged("Frequency Unit", "MHz (1000 MHz)"),
         settingChanged("Frequency", "1000 MHz")});
    row("offset", [](Hub *hub) { hub->setOffset(-3.25); },
        {settingChanged("Level Offset", "-3.25 dB")});
    row("window", [](Hub *hub) { hub->setWindowMs(1000); },
        {settingChanged("Window", "1000 ms"), settingChanged("Average Count", "200")});
    row("gate", [](Hub *hub) { hub->setGate(10); },
        {settingChanged("Gate", "10 ms"), settingChanged("Average Count", "50")});
    row("relative", [](Hub *hub) { hub->setRelative(true); },
        {settingChanged("Relative", "Enabled")});
    row("power unit", [](Hub *hub) { hub->setUnit(QStringLiteral("W")); },
        {settingChanged("Power Unit", "W")});
    row("analog", [](Hub *hub) { hub->setAnalog(true); }, {settingChanged("Analog", "Enabled")});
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
    previous.width = 900;
    previous.height = 600;
    QVERIFY(writeStateFile(lastStateFilePath(), previous));
    MeterEmulator meter;
    meter.updateState([](MeterState &state) { state.frequencyHz = 5.8e9; });
    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    QCOMPARE(window->size(), QSize(900, 600));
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
        QTest::qWait(200);
        QVERIFY(!hasSetCommand(meter, "FREQ "));
        QVERIFY(!hasSetCommand(meter, "OFFS "));
        QCOMPARE(meter.state().frequencyHz, 2.4e9);
    } else {
        // The application's own values go to the meter.
        QTRY_COMPARE_WITH_TIMEOUT(meter.state().offsetDb, appOffset, windowWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(meter.state().frequencyHz, 1e9, windowWaitMs);
        QCOMPARE(hub->frequency(), 1.0);
        QCOMPARE(hub->offset(), appOffset);
    }
    QVERIFY2(settingLines(*m_log).isEmpty(), qPrintable(settingLines(*m_log).join('\n')));
}

void tst_MainWindowRouting::simulationWhileAMeterMeasures()
{
    MeterEmulator meter;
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
    QTest::qWait(100);
    int reads = readCommands(meter);
    QTest::qWait(300);
    QCOMPARE(readCommands(meter), reads);
    QCOMPARE(m_log->shown(),
             QStringList({settingChanged("Simulation", "Enabled"),
                          information("Measurement", tr("Continuous power measurement stopped.")),
                          information("Measurement", tr("Simulation measurement started."))}));

    // A setting the idle meter refuses meanwhile leaves its link alone.
    meter.setFault("OFFS *", MeterFault::fail());
    SettingsManager::instance()->setOffset(2.0);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->shownWith(QStringLiteral("[Error]")).size(), 1, windowWaitMs);
    QTest::qWait(100);
    QVERIFY(window->device()->isConnected());
    QCOMPARE(page->status(), tr("SIMULATION"));
    meter.clearFaults();

    // Off: the meter measures again.
    m_log->mark();
    window->setSimulationMode(false);
    QCOMPARE(page->status(), tr("MEASURING"));
    QTRY_COMPARE_WITH_TIMEOUT(page->power(), -40.0, windowWaitMs);
    reads = readCommands(meter);
    QTRY_VERIFY_WITH_TIMEOUT(readCommands(meter) > reads, windowWaitMs);
    QCOMPARE(
        m_log->shown(),
        QStringList({settingChanged("Simulation", "Disabled"),
                     information("Measurement", tr("Simulation measurement stopped.")),
                     information("Measurement", tr("Continuous power measurement started."))}));

    // Without a meter the simulation runs on its own, and discovery goes on.
    window->setSimulationMode(true);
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
    emit page->toRefClicked();
    QCOMPARE(SettingsManager::instance()->relativeValue(), -12.5);
    QCOMPARE(page->relativeValue(), -12.5);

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
    window->device()->queryEthConfig();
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

    const QDateTime before = QDateTime::currentDateTime();
    emit window->titleBar()->screenshotClicked();
    const QDateTime after = QDateTime::currentDateTime();

    // The file, named after the time, holds the whole window.
    const QDir images(QDir(applicationDir()).filePath(QStringLiteral("images")));
    const QStringList files = images.entryList({QStringLiteral("*.png")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString name = files.first();
    QVERIFY2(name == before.toString(QStringLiteral("yyyyMMdd_HHmmss")) + ".png"
                 || name == after.toString(QStringLiteral("yyyyMMdd_HHmmss")) + ".png",
             qPrintable(name));
    QImageReader reader(images.filePath(name));
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage shot = reader.read();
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
    Utils::GUIContext::instance()->setMainWindow(nullptr);
}

void tst_MainWindowRouting::screenshotThatCannotBeWritten()
{
    // A file stands where the folder should be.
    const QString images = QDir(applicationDir()).filePath(QStringLiteral("images"));
    QFile blocker(images);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    PortBoard board;
    WindowBench bench(board);
    MainWindow *window = bench.window.get();
    Utils::GUIContext::instance()->setMainWindow(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QGuiApplication::clipboard()->clear();
    window->onScreenshotClicked();

    // Reported as a failure, with the copy on the clipboard.
    QVERIFY(QFileInfo(images).isFile());
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
    QTRY_VERIFY_WITH_TIMEOUT(toastLabel(window, "titleLabel"), windowWaitMs);
    QLabel *title = toastLabel(window, "titleLabel");
    QCOMPARE(title->text(), tr("Screenshot not saved."));
    const QString cause
        = tr("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(images));
    QCOMPARE(toastLabel(window, "contentLabel")->text(),
             tr("Only copied to the clipboard: %1").arg(cause));
    const QStringList lines = m_log->shownWith(tr("System"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("[Error] [%1] ").arg(tr("System"))),
             qPrintable(lines.first()));
    QVERIFY2(lines.first().endsWith(cause), qPrintable(lines.first()));
    Utils::GUIContext::instance()->setMainWindow(nullptr);
}

QTEST_MAIN(tst_MainWindowRouting)
#include "tst_mainwindowrouting.moc"
