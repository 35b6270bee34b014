// Finding and connecting the meter: serial scans in the thread pool, the
// discovery timer that rescans while nothing is connected, automatic
// connection with a fall-through to the next found port, the user's choice of
// a port or an Ethernet address, switching from one link to another, and what
// the window does when a link comes up, goes down or fails.

#include "mainwindow.h"

#include "continuouswidget.h"
#include "devicelogmanager.h"
#include "ethconnectdialog.h"
#include "minibar.h"
#include "powermeterdevice.h"
#include "serialportname.h"
#include "settingsmanager.h"
#include "titlebar.h"
#include "visibletext.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace {

// A failed automatic attempt moves on to the next found port after this.
constexpr int nextPortDelayMs = 100;

void logInformation(const QString &category, const QString &text)
{
    DeviceLogManager::instance()->logInformation(category, text);
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString usbConnectMenuLabel(const QString &port)
{
    static const QLatin1String devicePrefix("\\\\.\\");
    QString label = port;
    while (label.startsWith(devicePrefix))
        label.remove(0, devicePrefix.size());
    return label;
}

void MainWindow::setSerialPortEnumerator(const SerialPortEnumerator &enumeratePorts)
{
    m_enumeratePorts
        = enumeratePorts ? enumeratePorts : SerialPortEnumerator(availableSerialPortRecords);
}

void MainWindow::setUsbConnectMenu(QMenu *menu)
{
    if (m_usbConnectMenu)
        disconnect(m_usbConnectMenu, nullptr, this, nullptr);
    m_usbConnectMenu = menu;
    if (!menu)
        return;
    // The tooltip names the meter in full where the entry's text is cut.
    menu->setToolTipsVisible(true);
    connect(menu, &QMenu::aboutToShow, this, [this] {
        keepConnectedPortListed();
        rebuildUsbConnectMenu();
        startSerialScan(true, false);
    });
    rebuildUsbConnectMenu();
}

void MainWindow::setDisconnectAction(QAction *action)
{
    if (m_disconnectAction)
        disconnect(m_disconnectAction, nullptr, this, nullptr);
    m_disconnectAction = action;
    if (!action)
        return;
    // The menus are built before the device exists.
    action->setEnabled(m_device && m_device->isConnected());
    connect(action, &QAction::triggered, this, &MainWindow::disconnectDevice);
}

void MainWindow::connectDeviceLink()
{
    connect(m_device, &PowerMeterDevice::connected, this, &MainWindow::onDeviceConnected);
    connect(m_device, &PowerMeterDevice::disconnected, this, &MainWindow::onDeviceDisconnected);
    connect(m_device, &PowerMeterDevice::errorOccurred, this, &MainWindow::onDeviceError);
    connect(m_device, &PowerMeterDevice::queueMarkReached, this, [this](int mark) {
        if (mark == m_storedSettingsMark)
            m_storedSettingsMark = 0;
    });
}

void MainWindow::watchStoredSettings()
{
    if (!m_serialConnected)
        return;
    m_storedSettingsMark = ++m_lastQueueMark;
    m_device->markQueue(m_storedSettingsMark);
}

bool MainWindow::isScannedPort(const QString &port) const
{
    return std::any_of(
        m_scannedDevices.cbegin(), m_scannedDevices.cend(),
        [&port](const ScanEntry &entry) { return isSameSerialPort(entry.port, port); });
}

void MainWindow::startSerialScan(bool refreshMenu, bool autoConnect)
{
    if (m_scanning)
        return;
    // The port about to be opened next would be probed, and so held, by it.
    if (m_nextPortPending)
        return;
    m_scanning = true;
    const int baudRate = SettingsManager::instance()->serialBaudRate();

    if (!m_scanStartLogged || refreshMenu) {
        logInformation(tr("Serial Port"),
                       tr("Started scanning serial ports (baud rate: %1).").arg(baudRate));
        m_scanStartLogged = true;
    }

    // Only for the log: the scan enumerates the ports itself.
    QStringList names;
    for (const SerialPortRecord &record : m_enumeratePorts())
        names.append(record.portName);
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    if (!m_osPortsLogged || names != m_lastOsPorts) {
        logInformation(tr("Serial Port"),
                       names.isEmpty()
                           ? tr("No serial ports were detected by the operating system.")
                           : tr("Serial ports detected by the operating system: %1")
                                 .arg(names.join(QStringLiteral("; "))));
        m_lastOsPorts = names;
        m_osPortsLogged = true;
    }

    const QString preferredPort = m_currentSerialPort;
    if (serialScanVerbose()) {
        qInfo().noquote() << "[SERIAL-SCAN] request"
                          << "baud=" + QString::number(baudRate)
                          << "preferredPort="
                + (preferredPort.isEmpty() ? QStringLiteral("<none>") : preferredPort)
                          << "refreshMenu=" + flagText(refreshMenu)
                          << "autoConnect=" + flagText(autoConnect);
    }

    const QPointer<QMenu> menu(m_usbConnectMenu);
    auto *watcher = new QFutureWatcher<QStringList>(this);
    m_scanWatcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, menu, refreshMenu, autoConnect] {
                onScanFinished(watcher, menu, refreshMenu, autoConnect);
            });
    // The task gets everything by value and touches no window state.
    const SerialPortEnumerator enumeratePorts = m_enumeratePorts;
    watcher->setFuture(QtConcurrent::run([baudRate, preferredPort, enumeratePorts] {
        return scanSerialDevices(baudRate, preferredPort, enumeratePorts);
    }));
}

void MainWindow::onScanFinished(QFutureWatcher<QStringList> *watcher, const QPointer<QMenu> &menu,
                                bool refreshMenu, bool autoConnect)
{
    const QStringList lines = watcher->result();
    watcher->deleteLater();
    if (serialScanVerbose()) {
        qInfo().noquote() << "[SERIAL-SCAN] result-delivered"
                          << "deviceCount=" + QString::number(lines.size())
                          << "devices="
                + (lines.isEmpty() ? QStringLiteral("<none>") : lines.join(QStringLiteral(" | ")));
    }

    applyScanResult(lines);
    keepConnectedPortListed();
    m_scanning = false;
    // Unplugged since it refused its settings: taken again when it returns.
    if (!m_refusingPort.isEmpty() && !isScannedPort(m_refusingPort))
        m_refusingPort.clear();

    QStringList ports;
    QStringList described;
    for (const ScanEntry &entry : qAsConst(m_scannedDevices)) {
        ports.append(entry.port);
        described.append(QStringLiteral("%1 (%2)").arg(entry.port, visibleText(entry.idn)));
    }
    if (!m_scanResultLogged || ports != m_lastScanPorts) {
        logInformation(tr("Serial Port"),
                       m_scannedDevices.isEmpty()
                           ? tr("Serial port scan found no compatible devices.")
                           : tr("Serial port scan found %1 device(s): %2")
                                 .arg(QString::number(m_scannedDevices.size()),
                                      described.join(QStringLiteral("; "))));
        m_scanResultLogged = true;
    }

    // A meter attached since the user's "Disconnect" may be connected
    // automatically; it goes before the meters the user let go, so that it
    // is the one taken.
    if (m_userDisconnected) {
        const auto attached = std::stable_partition(
            m_scannedDevices.begin(), m_scannedDevices.end(),
            [this](const ScanEntry &entry) { return !m_lastScanPorts.contains(entry.port); });
        if (attached != m_scannedDevices.begin())
            m_userDisconnected = false;
    }
    m_lastScanPorts = ports;

    // A restart while measuring on a serial meter goes back to that meter.
    if (m_autoReconnect) {
        m_autoReconnect = false;
        if (!m_serialConnected && !m_currentSerialPort.isEmpty()
            && m_currentSerialPort != QLatin1String("None")) {
            if (isScannedPort(m_currentSerialPort)) {
                const QString port = m_currentSerialPort;
                QTimer::singleShot(0, this, [this, port] { connectSerial(port); });
            } else if (!m_scannedDevices.isEmpty()) {
                QTimer::singleShot(0, this, [this] { autoConnectFirst(); });
            }
        }
    }

    if (refreshMenu && menu && menu->isVisible())
        rebuildUsbConnectMenu();

    const bool idle = !m_device->isConnected() && m_attemptKind == NoLink;
    if (!m_portRequestedDuringScan.isEmpty()) {
        const QString port = m_portRequestedDuringScan;
        m_portRequestedDuringScan.clear();
        QTimer::singleShot(0, this, [this, port] { connectSerial(port); });
    } else if (autoConnect && idle && !m_serialConnected && !m_serialConnecting
               && !m_userDisconnected) {
        QTimer::singleShot(0, this, [this] { autoConnectFirst(); });
    }

    // The first scan after start-up begins discovery.
    if (!refreshMenu && !autoConnect && !m_discoveryTimer->isActive() && idle
        && !m_serialConnected) {
        m_discoveryTimer->start();
        if (!m_scannedDevices.isEmpty() && !m_serialConnecting && !m_userDisconnected)
            QTimer::singleShot(0, this, [this] { autoConnectFirst(); });
    }
}

void MainWindow::applyScanResult(const QStringList &lines)
{
    QVector<ScanEntry> entries;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        if (parts.size() < 2)
            continue;
        ScanEntry entry;
        entry.port = parts.first().trimmed();
        entry.idn = parts.mid(1).join(QLatin1Char('\t')).trimmed();
        if (!entry.port.isEmpty() && !entry.idn.isEmpty())
            entries.append(entry);
    }
    m_scannedDevices = entries;

    if (m_serialConnected) {
        // The open port cannot be probed, so the scan does not find it.
        if (!isScannedPort(m_currentSerialPort) && !m_currentSerialPort.isEmpty()
            && !m_deviceIdn.isEmpty())
            m_scannedDevices.append({m_currentSerialPort, m_deviceIdn});
    } else if (!m_scannedDevices.isEmpty() && !isScannedPort(m_currentSerialPort)) {
        m_currentSerialPort = m_scannedDevices.first().port;
        SettingsManager::instance()->setSerialPort(m_currentSerialPort);
    }
}

void MainWindow::keepConnectedPortListed()
{
    if (!m_serialConnected || m_currentSerialPort.isEmpty() || isScannedPort(m_currentSerialPort))
        return;
    m_scannedDevices.prepend(
        {m_currentSerialPort, m_deviceIdn.isEmpty() ? tr("Connected") : m_deviceIdn});
}

void MainWindow::autoConnectFirst()
{
    // Only from rest: a link or an attempt the user started meanwhile stays.
    if (m_serialConnected || m_serialConnecting || m_scannedDevices.isEmpty()
        || m_device->isConnected() || m_attemptKind != NoLink || m_pendingKind != NoLink)
        return;
    const int index = autoConnectCandidate(0);
    if (index < 0)
        return;
    m_autoConnectIndex = index;
    connectSerial(m_scannedDevices.at(index).port);
}

int MainWindow::autoConnectCandidate(int from) const
{
    for (int i = qMax(0, from); i < m_scannedDevices.size(); ++i) {
        if (m_refusingPort.isEmpty()
            || !isSameSerialPort(m_scannedDevices.at(i).port, m_refusingPort))
            return i;
    }
    return -1;
}

void MainWindow::onDiscoveryTick()
{
    if (m_device->isConnected())
        return;
    if (m_attemptKind == NoLink && !m_serialConnected && !m_serialConnecting && !m_scanning)
        startSerialScan(false, true);
}

void MainWindow::connectSerial(const QString &port)
{
    if (port.isEmpty() || m_serialConnecting)
        return;
    SettingsManager *settings = SettingsManager::instance();

    if (m_device->isConnected() || m_attemptKind != NoLink) {
        // The current link (or attempt) goes first; its end opens this one.
        m_pendingKind = SerialLink;
        m_pendingSerialPort = port;
        m_pendingEthAddress.clear();
        m_pendingEthPort = 0;
        m_serialConnecting = true;
        m_discoveryTimer->stop();
        showLinkStatus(tr("Connecting..."));
        m_device->close();
        return;
    }

    m_serialConnecting = true;
    m_attemptKind = SerialLink;
    m_currentSerialPort = port;
    settings->setSerialPort(port);
    showLinkStatus(tr("Connecting..."));
    rebuildUsbConnectMenu();
    m_device->open(port, settings->serialBaudRate());
}

void MainWindow::connectEthernet(const QString &address, int port)
{
    logInformation(
        tr("Network"),
        tr("Attempting Ethernet connection to %1:%2.").arg(address, QString::number(port)));
    m_attemptKind = EthernetLink;
    m_serialConnecting = false;
    m_autoConnectIndex = -1;
    m_discoveryTimer->stop();
    showLinkStatus(tr("Connecting..."));
    m_device->openEth(address, port);
}

void MainWindow::requestSerialPort(const QString &port)
{
    if (port.isEmpty() || m_serialConnecting)
        return;
    m_userDisconnected = false;
    m_refusingPort.clear();
    logInformation(tr("User Operation"), tr("Serial connection requested: %1").arg(port));
    if (!m_scanning) {
        connectSerial(port);
        return;
    }
    // Opened once the scan has let go of the ports.
    m_portRequestedDuringScan = port;
    showLinkStatus(tr("Connecting..."));
    rebuildUsbConnectMenu();
}

void MainWindow::requestEthernet(const QString &ip, int port)
{
    if (ip.trimmed().isEmpty() || port <= 0) {
        // The dialog waits for an answer to every request it makes.
        if (m_ethConnectDialog)
            m_ethConnectDialog->showConnectionFailed();
        return;
    }
    if (!m_device->isConnected() && m_attemptKind == NoLink) {
        connectEthernet(ip, port);
        return;
    }
    m_pendingKind = EthernetLink;
    m_pendingSerialPort.clear();
    m_pendingEthAddress = ip;
    m_pendingEthPort = port;
    m_serialConnecting = false;
    m_autoConnectIndex = -1;
    m_discoveryTimer->stop();
    showLinkStatus(tr("Connecting..."));
    m_device->close();
}

void MainWindow::startPendingConnection()
{
    const int kind = m_pendingKind;
    const QString serialPort = m_pendingSerialPort;
    const QString address = m_pendingEthAddress;
    const int port = m_pendingEthPort;
    m_pendingKind = NoLink;
    m_pendingSerialPort.clear();
    m_pendingEthAddress.clear();
    m_pendingEthPort = 0;
    m_serialConnecting = false;
    if (kind == SerialLink)
        connectSerial(serialPort);
    else if (kind == EthernetLink)
        connectEthernet(address, port);
}

void MainWindow::disconnectDevice()
{
    // Without a link the close would never be answered, and the flag would
    // keep every meter from being connected automatically.
    if (!m_device->isConnected())
        return;
    m_userDisconnected = true;
    m_pendingKind = NoLink;
    m_pendingSerialPort.clear();
    m_pendingEthAddress.clear();
    m_pendingEthPort = 0;
    m_device->close();
}

void MainWindow::onDeviceConnected()
{
    const int kind = m_attemptKind;
    m_connectedKind = kind;
    m_attemptKind = NoLink;
    m_serialConnecting = false;
    m_serialConnected = kind == SerialLink;
    m_autoConnectIndex = -1;
    m_userDisconnected = false;
    m_discoveryTimer->stop();
    if (m_disconnectAction)
        m_disconnectAction->setEnabled(true);

    SettingsManager *settings = SettingsManager::instance();
    if (kind == SerialLink) {
        logInformation(
            tr("Device"),
            tr("The power meter was connected through serial port %1.").arg(m_currentSerialPort));
    } else {
        logInformation(tr("Device"),
                       tr("The power meter was connected through Ethernet %1:%2.")
                           .arg(settings->ethAddress(), QString::number(settings->ethPort())));
    }
    if (kind == EthernetLink && m_pendingKind == NoLink && m_ethConnectDialog)
        m_ethConnectDialog->handleConnected();

    // The link is about to be closed for a switch.
    if (m_pendingKind != NoLink)
        return;

    m_titleBar->setStartStopEnabled(true);
    // A running simulation goes on; it is not started a second time.
    if (!(m_simulationMode && m_measuring))
        startMeasurement();
    updateMinibarAvailability();
}

void MainWindow::onDeviceDisconnected()
{
    const bool byUser = m_userDisconnected;
    m_storedSettingsMark = 0;
    m_serialConnecting = false;
    m_serialConnected = false;
    m_connectedKind = NoLink;
    m_deviceIdn.clear();
    if (m_disconnectAction)
        m_disconnectAction->setEnabled(false);

    if (m_pendingKind != NoLink) {
        // A switch: no meter until the new link connects, which starts the
        // measurement again; a failed switch must not leave "Running".
        stopRunningWithoutMeter();
        QTimer::singleShot(0, this, [this] { startPendingConnection(); });
        updateWindowTitle();
        updateMinibarAvailability();
        return;
    }

    if (byUser) {
        logInformation(tr("Device"), tr("The power meter was disconnected by the user."));
    } else {
        DeviceLogManager::instance()->logReminder(
            tr("Device"),
            tr("The power meter connection was interrupted. Please check the "
               "device and connection cable."));
    }
    stopRunningWithoutMeter();
    showLinkStatus(tr("Disconnected"));
    // Discovery goes on in simulation mode too, so a meter that comes back
    // is found again.
    if (m_attemptKind == NoLink && !m_discoveryTimer->isActive())
        m_discoveryTimer->start();
    updateWindowTitle();
    updateMinibarAvailability();
}

void MainWindow::stopRunningWithoutMeter()
{
    if (m_simulationMode)
        return;
    m_measuring = false;
    m_titleBar->setStartStopEnabled(false);
    m_titleBar->setRunning(false);
    if (m_minibar) {
        m_minibar->setRunning(false);
        // At once, as the title bar's: its availability is worked out again
        // only once the worker reports the link closed.
        m_minibar->setDeviceAvailable(false);
    }
}

void MainWindow::showLinkStatus(const QString &status)
{
    if (m_simulationMode && m_measuring)
        return;
    m_continuousWidget->setStatus(status);
}

void MainWindow::onDeviceError(int code, const QString &message)
{
    const int kind = m_attemptKind;
    const bool linkUp = m_device->isConnected();
    // Neither an attempt nor a link: the report of a link already closed (a
    // poll queued behind the error that closed it). Its end has been told.
    if (kind == NoLink && !linkUp)
        return;

    SettingsManager *settings = SettingsManager::instance();
    QString text;
    if (kind == SerialLink) {
        text = tr("Failed to connect to the power meter through serial port %1. Please check the "
                  "cable and device power.")
                   .arg(m_currentSerialPort);
    } else if (kind == EthernetLink) {
        text = tr("Failed to connect to the power meter through Ethernet %1:%2. Please check the "
                  "network settings.")
                   .arg(settings->ethAddress(), QString::number(settings->ethPort()));
    } else {
        text = tr("The power meter reported an error. Please check the device connection and "
                  "try again.");
    }
    const QString details = message.trimmed();
    if (!details.isEmpty())
        text += QLatin1Char(' ') + tr("Details: %1 (code %2)").arg(details, QString::number(code));
    DeviceLogManager::instance()->logError(tr("Device"), text);

    if (kind == NoLink) {
        // From the connected meter. While it measures, the link is given
        // up (the disconnection that follows reports the interruption); a
        // refused setting in HOLD leaves the link, its kind and its status
        // as they are.
        if (m_measuring && !m_simulationMode) {
            if (m_serialConnected && m_storedSettingsMark != 0) {
                // Every automatic reconnection would send them again.
                m_refusingPort = m_currentSerialPort;
                DeviceLogManager::instance()->logReminder(
                    tr("Device"),
                    tr("The power meter on serial port %1 failed while the stored settings were "
                       "applied. It is not connected again automatically until it is plugged in "
                       "again or chosen under USB Connect.")
                        .arg(m_currentSerialPort));
            }
            m_device->close();
            // The worker may still be waiting out a reply before the link
            // closes: the window shows the stop at once, as its status does.
            stopRunningWithoutMeter();
            showLinkStatus(tr("Disconnected"));
            updateWindowTitle();
        }
        return;
    }

    // The answer to an attempt.
    m_attemptKind = NoLink;
    m_connectedKind = NoLink;
    m_serialConnecting = false;
    m_portRequestedDuringScan.clear();
    if (kind == EthernetLink && m_pendingKind == NoLink && m_ethConnectDialog)
        m_ethConnectDialog->handleConnectionError();

    if (m_pendingKind != NoLink) {
        QTimer::singleShot(0, this, [this] { startPendingConnection(); });
        return;
    }

    const int nextIndex
        = m_autoConnectIndex >= 0 ? autoConnectCandidate(m_autoConnectIndex + 1) : -1;
    if (kind == SerialLink && !m_serialConnected && nextIndex >= 0) {
        m_autoConnectIndex = nextIndex;
        const int index = m_autoConnectIndex;
        const QString port = m_scannedDevices.at(index).port;
        m_nextPortPending = true;
        QTimer::singleShot(nextPortDelayMs, this, [this, index, port] {
            m_nextPortPending = false;
            // The user's choice of another link meanwhile wins.
            if (m_autoConnectIndex != index || m_attemptKind != NoLink || m_device->isConnected())
                return;
            connectSerial(port);
        });
        return;
    }

    m_autoConnectIndex = -1;
    if (!m_serialConnected && !m_discoveryTimer->isActive())
        m_discoveryTimer->start();
    showLinkStatus(tr("Disconnected"));
    rebuildUsbConnectMenu();
}

void MainWindow::rebuildUsbConnectMenu()
{
    if (!m_usbConnectMenu)
        return;
    m_usbConnectMenu->clear();
    for (const ScanEntry &entry : qAsConst(m_scannedDevices)) {
        const QString idn = visibleText(entry.idn);
        // A "&" of the identity is a character, not a mnemonic.
        QString text = QStringLiteral("%1 - %2").arg(usbConnectMenuLabel(entry.port), idn);
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = m_usbConnectMenu->addAction(text);
        // Plain text: a tooltip that looks like markup would be rendered.
        action->setToolTip(
            QStringLiteral("<p style='white-space:pre'>%1</p>").arg(idn.toHtmlEscaped()));
        if (m_serialConnected && isSameSerialPort(entry.port, m_currentSerialPort)) {
            action->setCheckable(true);
            action->setChecked(true);
            action->setEnabled(false);
            continue;
        }
        const QString port = entry.port;
        // Queued: the request rebuilds this menu, which deletes the action.
        connect(
            action, &QAction::triggered, this, [this, port] { requestSerialPort(port); },
            Qt::QueuedConnection);
        action->setEnabled(!m_serialConnecting);
    }
    if (m_scannedDevices.isEmpty())
        m_usbConnectMenu->addAction(tr("Scanning..."))->setEnabled(false);
}

void MainWindow::openEthConnectDialog()
{
    const bool connectedNow = m_device->isConnected();
    EthConnectDialog dialog(this);
    m_ethConnectDialog = &dialog;
    // The meter's own LAN address fills the form.
    connect(m_device, &PowerMeterDevice::ethConfigReady, &dialog,
            [&dialog](const QString &ip, int port) { dialog.setEthEndpoint(ip, port); });
    connect(&dialog, &EthConnectDialog::connectRequested, this, &MainWindow::requestEthernet);
    if (connectedNow)
        m_device->queryEthConfig();
    dialog.execWithBlocker();
    m_ethConnectDialog = nullptr;
}
