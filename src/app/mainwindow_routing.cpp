// The main road of the window: readings to the views, every setting change
// to the meter and the simulation source, the operation log and the last
// state, the meter's reports, and the relative reference.

#include "mainwindow.h"

#include "continuouswidget.h"
#include "devicelogmanager.h"
#include "minibar.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "statefile.h"
#include "visibletext.h"

namespace {

// As QString::arg writes a double: format 'g', its default precision.
QString numberText(double value)
{
    // The default precision is six significant digits: 2.45 stays 2.45, while 1234567 becomes
    // 1.23457e+06. In this file the text goes to the log only; the sources get the full value.
    return QStringLiteral("%1").arg(value);
}

} // namespace

// To be called once. Connections to lambdas are not recognised as duplicates, so a second call
// would deliver each reading to the page twice. The same holds for the other connect methods here.
void MainWindow::connectReadings()
{
    // Both sources stay connected; the one that was started is listened to,
    // so readings still queued from a stopped source are dropped. The
    // minibar's own road is made with it.
    connect(m_device, &PowerMeterDevice::measurementReady, this,
            [this](double power, double pk, double avg) {
                if (takesMeterReadings())
                    m_continuousWidget->setMeasurement(power, pk, avg);
            });
    connect(m_simulationSource, &SimulationDataSource::measurementReady, this,
            [this](double power, double pk, double avg) {
                if (takesSimulatedReadings())
                    m_continuousWidget->setMeasurement(power, pk, avg);
            });
}

// For each signal the slots run in the order they are connected: the
// sources, the log line, the last state, then the views.
void MainWindow::connectSettings()
{
    using Continuous::Internal::ContinuousWidget;
    // The settings manager is the hub: whoever changes a value there sets off the handlers below,
    // so the code that changes a setting need not know the meter, the simulation source or the
    // log.
    SettingsManager *hub = SettingsManager::instance();
    ContinuousWidget *page = m_continuousWidget;
    const auto enabledText = [](bool on) {
        return on ? tr("Enabled") : tr("Disabled");
    };
    // The number and its unit are stored apart, but the sources take hertz. Both signals therefore
    // go through this one conversion, which reads the pair afresh: 2.4 and GHz are sent as 2.4e9.
    const auto sendFrequency = [this, hub] {
        const double hz = frequencyToHz(hub->frequency(), hub->frequencyUnit());
        m_device->setFrequency(hz);
        m_simulationSource->setFrequency(hz);
    };

    // No view is connected to the frequency here, unlike the offset or the gate. A restored
    // frequency reaches the page through showRestoredSettings().
    connect(hub, &SettingsManager::frequencyChanged, this, [this, hub, sendFrequency](double v) {
        sendFrequency();
        logSettingChange(tr("Frequency"),
                         QStringLiteral("%1 %2").arg(numberText(v), hub->frequencyUnit()));
        writeLastState();
    });
    connect(hub, &SettingsManager::frequencyUnitChanged, this,
            [this, hub, sendFrequency](const QString &unit) {
                sendFrequency();
                // The unit fills both %1 places and the number %2, so a change to GHz with 2.4
                // stored is logged as "GHz (2.4 GHz)".
                logSettingChange(
                    tr("Frequency Unit"),
                    QStringLiteral("%1 (%2 %1)").arg(unit, numberText(hub->frequency())));
                writeLastState();
            });

    // The sources are told whatever caused the change. Only the log line and the state file have
    // conditions, and those are checked inside the two methods called last.
    connect(hub, &SettingsManager::offsetChanged, this, [this](double v) {
        m_device->setOffset(v);
        m_simulationSource->setOffset(v);
        logSettingChange(tr("Level Offset"), QStringLiteral("%1 dB").arg(numberText(v)));
        writeLastState();
    });
    connect(hub, &SettingsManager::offsetChanged, page, &ContinuousWidget::setOffset);

    connect(hub, &SettingsManager::avgCountChanged, this, [this](int v) {
        m_device->setAvgCount(v);
        m_simulationSource->setAvgCount(v);
        logSettingChange(tr("Average Count"), QString::number(v));
        writeLastState();
    });
    connect(hub, &SettingsManager::avgCountChanged, page, &ContinuousWidget::setAvgCount);

    // The count derived from the window reaches the sources by itself.
    connect(hub, &SettingsManager::windowMsChanged, this, [this](int v) {
        logSettingChange(tr("Window"), QStringLiteral("%1 ms").arg(v));
        writeLastState();
    });
    connect(hub, &SettingsManager::windowMsChanged, page, &ContinuousWidget::setWindowMs);

    connect(hub, &SettingsManager::gateChanged, this, [this](int v) {
        m_device->setGate(v);
        m_simulationSource->setGate(v);
        logSettingChange(tr("Gate"), QStringLiteral("%1 ms").arg(v));
        writeLastState();
    });
    connect(hub, &SettingsManager::gateChanged, page, &ContinuousWidget::setGate);

    // Only the on/off flag travels here. The reference value has its own road,
    // takeRelativeReference().
    connect(hub, &SettingsManager::relativeChanged, this, [this, enabledText](bool v) {
        m_device->setRelative(v);
        m_simulationSource->setRelative(v);
        logSettingChange(tr("Relative"), enabledText(v));
        writeLastState();
    });
    connect(hub, &SettingsManager::relativeChanged, page, &ContinuousWidget::setRelativeEnabled);

    // Neither source is told: the power unit goes to the page, the log and the last state.
    connect(hub, &SettingsManager::unitChanged, this, [this](const QString &unit) {
        logSettingChange(tr("Power Unit"), unit);
        writeLastState();
    });
    connect(hub, &SettingsManager::unitChanged, page, &ContinuousWidget::setUnit);

    connect(hub, &SettingsManager::analogChanged, this, [this, enabledText](bool v) {
        logSettingChange(tr("Analog"), enabledText(v));
        writeLastState();
    });
    // Not connected to the page here; after a restore showRestoredSettings() passes the stored
    // value to it.
    connect(hub, &SettingsManager::statisticsChanged, this, [this, enabledText](bool v) {
        logSettingChange(tr("Statistics"), enabledText(v));
        writeLastState();
    });
    // The signal carries no values, so the log can say only that something was updated.
    connect(hub, &SettingsManager::graphSettingsChanged, this, [this] {
        logSettingChange(tr("Graph Settings"), tr("Updated"));
        writeLastState();
    });
}

void MainWindow::logSettingChange(const QString &name, const QString &value)
{
    // What a restored state or the meter's own settings change is not the
    // user's doing.
    if (m_restoringState || m_applyingDeviceSettings)
        return;
    // Both texts are filled in by one call, so a value that itself contains %1 is not replaced a
    // second time.
    DeviceLogManager::instance()->logInformation(tr("User Operation"),
                                                 tr("Setting changed: %1 = %2").arg(name, value));
}

// While a state file or preset is being applied, several settings may change, each asking for a
// write. Those requests are only remembered, and releaseLastStateWrites() turns them into one:
// five changed settings give one write of the finished state, not five of half-restored ones.
void MainWindow::writeLastState()
{
    if (m_restoringState)
        return;
    if (m_lastStateWritesHeld) {
        m_lastStateWriteWaiting = true;
        return;
    }
    // Neither the reconnect nor the snapshot flag is set, so an ordinary write also clears a flag
    // left in the file.
    saveStateFile(lastStateFilePath(), false, false);
}

void MainWindow::connectDeviceReports()
{
    using Continuous::Internal::ContinuousWidget;
    DeviceLogManager *log = DeviceLogManager::instance();

    // The identification is kept exactly as received; trimming and visibleText() are for the log
    // only. A blank reply still replaces the stored text but is not logged.
    connect(m_device, &PowerMeterDevice::deviceIdnReady, this, [this, log](const QString &idn) {
        m_deviceIdn = idn;
        const QString shown = idn.trimmed();
        if (!shown.isEmpty())
            log->logInformation(tr("Device"), tr("Device identified: %1").arg(visibleText(shown)));
    });
    // The flag holds just as long as applyDeviceSettings() runs. It silences the log for change
    // signals delivered within that call; a queued signal would arrive after it and be logged as
    // the user's.
    connect(m_device, &PowerMeterDevice::deviceSettingsReady, this,
            [this](double frequencyHz, double offsetDb, int avgCount, bool relativeEnabled) {
                m_applyingDeviceSettings = true;
                applyDeviceSettings(frequencyHz, offsetDb, avgCount, relativeEnabled);
                m_applyingDeviceSettings = false;
            });
    connect(m_device, &PowerMeterDevice::frequencyRangeReady, m_continuousWidget,
            &ContinuousWidget::setFrequencyRange);
    connect(m_device, &PowerMeterDevice::averageCountRangeReady, m_continuousWidget,
            &ContinuousWidget::setAvgCountRange);
    // A reversed range, such as 10 to -10, is dropped and the page and minibar are left as they
    // were. Equal ends are passed on.
    connect(m_device, &PowerMeterDevice::offsetRangeReady, this,
            [this](double minDb, double maxDb) {
                if (maxDb < minDb)
                    return;
                m_continuousWidget->setOffsetRange(minDb, maxDb);
                if (m_minibar)
                    m_minibar->setOffsetRange(minDb, maxDb);
            });
    connect(m_device, &PowerMeterDevice::ethConfigReady, this,
            [log](const QString &ip, int port, const QString &mask, const QString &gateway) {
                // The port is turned into text first so that one arg() call can fill all four
                // places.
                log->logInformation(
                    tr("Network"),
                    tr("Device network settings read: IP %1, port %2, subnet mask %3, gateway %4.")
                        .arg(ip, QString::number(port), mask, gateway));
            });

    // The page's Set to Ref, and the minibar's through the page's signal.
    connect(m_continuousWidget, &ContinuousWidget::toRefClicked, this,
            &MainWindow::takeRelativeReference);
}

// The power is read once, so the page, the settings and the log hold the same number even if
// another reading follows. For a press in the minibar this runs inside its setToRefClicked signal,
// after the minibar has stored its own last power.
void MainWindow::takeRelativeReference()
{
    const double reference = m_continuousWidget->power();
    m_continuousWidget->setRelativeValue(reference);
    SettingsManager::instance()->setRelativeValue(reference);
    // Always the user's doing, so never held back like other changes.
    DeviceLogManager::instance()->logInformation(
        tr("User Operation"),
        tr("Setting changed: %1 = %2").arg(tr("Relative Reference"), numberText(reference)));
}
