#pragma once

// The application's one frameless main window and the hub of the shell: it
// owns the title bar, the frameless window support, the continuous
// measurement page with its settings column, the meter, the simulation
// source, the floating minibar and the discovery timer, and connects them.
//
// Sources, one per concern:
//   mainwindow.cpp              construction, layout, title, teardown
//   mainwindow_close.cpp        the exit question and the window events
//   mainwindow_minibar.cpp      the minibar and the switch between it and the window
//   mainwindow_measurement.cpp  starting and stopping a measurement, simulation
//                               mode, the settings handed to the meter
//   mainwindow_routing.cpp      readings to the views, setting changes to the
//                               sources, the log and the last state, the meter's
//                               reports, the relative reference
//   mainwindow_connections.cpp  serial scans, discovery, connecting, switching
//                               and losing the meter, the "USB Connect" menu and
//                               the Ethernet connect dialog
//   mainwindow_screenshot.cpp   the screenshot command
//   mainwindow_state.cpp        state files, the Default preset, the power-on
//                               state, Save State and Recall State, the meter's
//                               own settings
//   mainwindow_menus.cpp        the File, Device and System menus, the theme and
//                               language switches, the self-restart, the About,
//                               Update and Ethernet configuration commands

#include "selfrestart.h"
#include "serialdiscovery.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class FramelessHelper;
class EthConnectDialog;
class Minibar;
class PowerMeterDevice;
class QActionGroup;
class QMenu;
class QAction;
class QScreen;
class QSplitter;
class QTimer;
class SimulationDataSource;
class TestNoticeWidget;
class TitleBar;
struct RestoredWindow;

namespace Continuous {
namespace Internal {
class ContinuousWidget;
} // namespace Internal
} // namespace Continuous

namespace Update {
class UpdateService;
} // namespace Update

// The meter's setting for a frequency kept in `unit` ("GHz", "MHz", "kHz";
// any other text, "Hz" among them, is taken as Hz).
double frequencyToHz(double value, const QString &unit);

// A scanned port as the "USB Connect" menu shows it: without the Windows
// device prefix "\\.\" (however often it stands in front).
QString usbConnectMenuLabel(const QString &port);

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The kinds of link to the meter, as the connection state records them.
    enum LinkKind { NoLink = 0, SerialLink = 1, EthernetLink = 2 };

    // `service` is owned by the caller and outlives the window.
    explicit MainWindow(Update::UpdateService *service, QWidget *parent = nullptr);
    ~MainWindow() override;

    TitleBar *titleBar() const { return m_titleBar; }
    FramelessHelper *frameSupport() const { return m_frameSupport; }
    QWidget *rightPropertyDock() const { return m_rightPropertyDock; }
    Continuous::Internal::ContinuousWidget *continuousWidget() const { return m_continuousWidget; }
    Minibar *minibar() const { return m_minibar; }
    PowerMeterDevice *device() const { return m_device; }
    SimulationDataSource *simulationSource() const { return m_simulationSource; }
    bool isMeasuring() const { return m_measuring; }
    bool isSimulationMode() const { return m_simulationMode; }
    bool isRestarting() const { return m_restarting; }
    // The kind of the link that is up (NoLink while none is).
    LinkKind connectedLinkKind() const { return LinkKind(m_connectedKind); }
    // The serial port last opened or chosen, as the scan names it.
    QString currentSerialPort() const { return m_currentSerialPort; }
    bool isScanning() const { return m_scanning; }

    // Where the serial scans find their ports: the system's list unless
    // replaced (by tests, which serve meters on pseudo-terminals that the
    // system does not list). Called from the scan's pool thread as well as
    // from the GUI thread, so it must be safe on both. Set it before the
    // event loop runs the first scan.
    void setSerialPortEnumerator(const SerialPortEnumerator &enumeratePorts);

    // The Device menu's entries, built by the menus: the "USB Connect"
    // submenu, filled with the scanned meters each time it opens, and the
    // "Disconnect" action, enabled while a meter is connected. The window
    // does not own them.
    void setUsbConnectMenu(QMenu *menu);
    void setDisconnectAction(QAction *action);

    // Where the minibar goes when it takes `window`'s place, on the screen at
    // the window's centre; (0, 0) when either is missing.
    static QPoint minibarPosition(QWidget *window, QWidget *minibar);

    // Set once a self-restart or the hand-over to an update has saved
    // everything: the window then closes without asking.
    void setRestarting();

    // The new instance a self-restart asked for, empty until then. The
    // program starts it once this one has shut down and released the meter
    // and the log.
    std::optional<RestartCommand> pendingRestart() const { return m_pendingRestart; }
    // The program a self-restart starts: this one unless replaced (an empty
    // text restores this one).
    void setRestartProgram(const QString &program);

    // Writes the whole state (settings, window, chart) to `path`; false when
    // the file could not be written (the old one is left as it was).
    bool saveStateFile(const QString &path, bool autoReconnect, bool restoreSnapshot);
    // Applies the state in `path` to the settings, the window, the views and
    // the meter; false (with a warning, nothing changed) when it cannot be
    // read. A user's file also becomes the last state.
    bool loadStateFile(const QString &path, bool isUserFile);
    // The settings of the "Default" preset, shown and sent to the meter; the
    // chart starts afresh.
    void applyDefaultPreset(bool writeAsLastState);

    // The "Power On State" submenu's exclusive group, whose actions carry the
    // stored names ("Default", "User Preset", "Last State") as data. Built by
    // the menus; the window does not own it. Setting it checks the stored
    // choice.
    void setPowerOnStateGroup(QActionGroup *group);
    // Checks the action of the stored power-on state, "Default" when none
    // matches; nothing while there is no group. Public for the tests.
    void updatePowerOnStateMenu();

public slots:
    void startMeasurement();
    void stopMeasurement();
    // The device's report of a failure: a failed attempt, a lost link, a
    // refused setting.
    void onDeviceError(int code, const QString &message);
    void onScreenshotClicked();
    void toggleMinibar();

    // "Save State": the whole state under a name the user chooses in the data
    // folder. "Recall State": a saved state applied, which also becomes the
    // last state. Cancelling either changes nothing.
    void saveStateAs();
    void recallState();

    // The "Simulation" action: readings from the simulation source instead of
    // the meter.
    void setSimulationMode(bool on);
    // A port chosen in "USB Connect", or an Ethernet address from the connect
    // dialog: connects, or switches from the link in use.
    void requestSerialPort(const QString &port);
    void requestEthernet(const QString &ip, int port);
    // "Disconnect": closes the link; no meter is connected automatically
    // again until a scan lists a new port or the user picks one.
    void disconnectDevice();
    // "ETH Connect": the connect dialog, modal, answered with the outcome of
    // its own Ethernet attempts only.
    void openEthConnectDialog();
    // The "USB Connect" submenu from the latest scan.
    void rebuildUsbConnectMenu();

    // The menus' own commands. A power-on choice is stored for the next
    // start; a new theme or language is stored and the program restarts
    // itself once the user agrees.
    void choosePowerOnState(QAction *action);
    void switchTheme(const QString &theme);
    void switchLanguage(const QString &code);
    // Saves the last state with its restore mark, hides the window and ends
    // the event loop; the program then starts the new instance.
    void restartApplication();
    // The update's maintenance tool has started and waits for the program to
    // end: everything is saved as on a confirmed exit, then the event loop
    // ends without the exit question.
    void quitForUpdate();
    void showAboutDialog();
    void showUpdateDialog();
    void showEthConfigDialog();

signals:
    // A self-restart has saved everything and asks the event loop to end.
    // Without a receiver the window ends the event loop itself.
    void restartRequested(const QString &program, const QStringList &arguments);
    // The same for the hand-over to an update.
    void handedOverToUpdate();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct ScanEntry
    {
        QString port;
        QString idn;
    };

    // Construction.
    void buildCentralArea();
    void buildRightPanel();
    void connectTitleBar();
    void createSources();
    void showTestNoticeIfAsked();
    void placeTestNotice();
    void updateWindowTitle();

    // Minibar.
    void setupMinibar();
    // The minibar gives way to the window: its place is kept for next time.
    void putMinibarAway();
    // Where the window comes back to `stored`, its top left corner from the
    // minibar or from a state file: there, unless that is now off every
    // screen, and then inside the available area of `fallback` (the primary
    // screen when null).
    QPoint comebackPosition(const QPoint &stored, const QScreen *fallback) const;
    void updateMinibarAvailability();

    // Measurement.
    void applySettingsToDevice();
    void logMeasurement(const QString &text);
    // Which source's readings reach the views: the one that was started.
    bool takesMeterReadings() const { return m_measuring && !m_simulationMode; }
    bool takesSimulatedReadings() const { return m_measuring && m_simulationMode; }

    // Routing.
    void connectReadings();
    void connectSettings();
    void connectDeviceReports();
    void logSettingChange(const QString &name, const QString &value);
    void writeLastState();
    // While a file or the preset replaces many settings, their changes are
    // written to the last state once, when released (and then also when
    // `writeAnyway`).
    void holdLastStateWrites();
    void releaseLastStateWrites(bool writeAnyway);
    void takeRelativeReference();

    // Connections.
    void connectDeviceLink();
    void startSerialScan(bool refreshMenu, bool autoConnect);
    void onScanFinished(QFutureWatcher<QStringList> *watcher, const QPointer<QMenu> &menu,
                        bool refreshMenu, bool autoConnect);
    void applyScanResult(const QStringList &lines);
    void keepConnectedPortListed();
    void autoConnectFirst();
    int autoConnectCandidate(int from) const;
    void watchStoredSettings();
    void onDiscoveryTick();
    void connectSerial(const QString &port);
    void connectEthernet(const QString &address, int port);
    void startPendingConnection();
    void onDeviceConnected();
    void onDeviceDisconnected();
    // A lost link takes the running state with it (simulation goes on).
    void stopRunningWithoutMeter();
    // The link's own status texts give way to "SIMULATION" while it runs.
    void showLinkStatus(const QString &status);
    bool isScannedPort(const QString &port) const;

    // The meter's own settings, reported when it connects.
    void applyDeviceSettings(double frequencyHz, double offsetDb, int avgCount,
                             bool relativeEnabled);

    // What a confirmed exit saves (window size, last state) before the
    // measurement stops and the minibar goes.
    void saveForExit();

    // State files.
    void restoreWindowFromLastState();
    // Once, while the window is built: the snapshot a self-restart left, else
    // the chosen power-on state.
    void restorePowerOnState();
    // The chart and the statistics area follow the restored settings once
    // the window is laid out.
    void scheduleRestoredViewRefresh();
    // The proposed name of a new user file: "state_<local time>.xml" in the
    // data folder, which is created when missing.
    QString newStateFilePath() const;
    // The user preset for "Power On State": an existing state file picked
    // in the data folder, "" when the user cancelled.
    QString choosePresetFile();
    void applyRestoredWindow(const RestoredWindow &window);
    // `wanted`, a size from a state file or the settings, within the
    // available desktop (all screens together) and then at least `minimum`:
    // a size from a larger desktop, or edited by hand, must not give a
    // window far beyond every screen.
    QSize sizeOnDesktop(const QSize &wanted, const QSize &minimum) const;
    // The views after the settings were replaced by a file or the preset.
    void showRestoredSettings();

    // Menus.
    void setupMenus();
    void logUserOperation(const QString &text);

    QSplitter *m_contentSplitter = nullptr;
    TitleBar *m_titleBar = nullptr;
    FramelessHelper *m_frameSupport = nullptr;
    QWidget *m_rightPropertyDock = nullptr;
    Continuous::Internal::ContinuousWidget *m_continuousWidget = nullptr;
    // Parentless; deleted by the destructor.
    Minibar *m_minibar = nullptr;
    PowerMeterDevice *m_device = nullptr;
    SimulationDataSource *m_simulationSource = nullptr;

    // Measurement and connection state.
    bool m_measuring = false;
    bool m_serialConnected = false;
    bool m_simulationMode = false;
    bool m_scanning = false;
    bool m_serialConnecting = false;
    int m_attemptKind = NoLink;
    int m_connectedKind = NoLink;
    int m_pendingKind = NoLink;
    bool m_restarting = false;
    bool m_autoReconnect = false;
    bool m_restoreSnapshot = false;
    // Set while the constructor restores the window and the power-on state,
    // and while the meter's own settings are adopted: such changes are not
    // logged (and the first not saved) as the user's.
    bool m_restoringState = false;
    bool m_applyingDeviceSettings = false;
    bool m_lastStateWritesHeld = false;
    bool m_lastStateWriteWaiting = false;
    QString m_currentSerialPort = QStringLiteral("None");
    QString m_deviceIdn;
    QString m_portRequestedDuringScan;
    QString m_pendingSerialPort;
    QString m_pendingEthAddress;
    int m_pendingEthPort = 0;
    QVector<ScanEntry> m_scannedDevices;

    // Menus.
    QPointer<QMenu> m_usbConnectMenu;
    QPointer<QAction> m_disconnectAction;
    QAction *m_simulationAction = nullptr;
    QPointer<QActionGroup> m_powerOnStateGroup;
    QPointer<QActionGroup> m_themeGroup;
    QPointer<QActionGroup> m_languageGroup;
    // Empty: this program.
    QString m_restartProgram;
    std::optional<RestartCommand> m_pendingRestart;

    TestNoticeWidget *m_testNoticeWidget = nullptr;

    // Discovery.
    QTimer *m_discoveryTimer = nullptr;
    int m_autoConnectIndex = -1;
    bool m_userDisconnected = false;
    QStringList m_lastScanPorts;
    QStringList m_lastOsPorts;
    bool m_scanStartLogged = false;
    bool m_osPortsLogged = false;
    bool m_scanResultLogged = false;
    SerialPortEnumerator m_enumeratePorts;
    QPointer<QFutureWatcher<QStringList>> m_scanWatcher;
    // Set while the next scanned port waits its 100 ms: no scan may probe
    // (and so hold) it meanwhile.
    bool m_nextPortPending = false;
    // Set from the stored settings sent to a newly connected serial meter
    // until the device has carried them all out: a refusal meanwhile would
    // be repeated by every automatic reconnection.
    int m_storedSettingsMark = 0;
    int m_lastQueueMark = 0;
    // A port whose meter refused the stored settings on connection: not
    // connected automatically until a scan no longer lists it or the user
    // picks it.
    QString m_refusingPort;
    // The open connect dialog, which hears of its own Ethernet attempts.
    QPointer<EthConnectDialog> m_ethConnectDialog;

    // The window's state when the minibar took its place.
    Qt::WindowStates m_savedWindowState;
    Update::UpdateService *m_updateService = nullptr;
};
