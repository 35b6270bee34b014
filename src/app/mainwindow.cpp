#include "mainwindow.h"

#include "appicon.h"
#include "continuoussettingswidget.h"
#include "continuouswidget.h"
#include "devicelogmanager.h"
#include "framelesshelper.h"
#include "minibar.h"
#include "numkeyboard.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "testnoticewidget.h"
#include "thememanager.h"
#include "titlebar.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

MainWindow::MainWindow(Update::UpdateService *service, QWidget *parent)
    : QMainWindow(parent)
    , m_updateService(service)
{
    SettingsManager *settings = SettingsManager::instance();

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setWindowIcon(appIcon());
    setWindowTitle(tr("Corvalis"));
    // The stored size is the one the window had when it was last closed,
    // perhaps on a larger desktop.
    resize(sizeOnDesktop(settings->windowSize(), settings->minimumSize()));
    setMinimumSize(settings->minimumSize());

    m_titleBar = new TitleBar(this);
    m_titleBar->setObjectName(QStringLiteral("titleBar"));
    m_titleBar->setTitle(windowTitle());
    m_titleBar->setIcon(ThemeManager::instance()->icon(0));
    m_titleBar->setStartStopEnabled(false);
    setMenuWidget(m_titleBar);

    // The title bar moves the window itself; its controls and the bar are
    // client areas for the frameless support.
    m_frameSupport = new FramelessHelper(this);
    m_frameSupport->setTitleBarHeight(40);
    m_frameSupport->addClientWidget(m_titleBar);
    for (QWidget *widget : m_titleBar->clientWidgets())
        m_frameSupport->addClientWidget(widget);

    setupMenus();

    buildCentralArea();
    updateWindowTitle();
    buildRightPanel();

    m_currentSerialPort = settings->serialPort();
    m_continuousWidget->setStatus(tr("Disconnected"));

    // Discovery: the first scan runs once the event loop does; the timer
    // rescans while nothing is connected.
    m_enumeratePorts = availableSerialPortRecords;
    QTimer::singleShot(0, this, [this] { startSerialScan(false, false); });
    m_discoveryTimer = new QTimer(this);
    m_discoveryTimer->setInterval(200);
    connect(m_discoveryTimer, &QTimer::timeout, this, &MainWindow::onDiscoveryTick);

    connectTitleBar();
    createSources();

    // Restored before any setting signal is wired to the window, so nothing
    // of it is logged or written back as a change.
    m_restoringState = true;
    restoreWindowFromLastState();
    restorePowerOnState();
    m_restoringState = false;

    // Whatever was restored (or nothing), the meter and the simulation
    // source start from the settings as they now stand.
    applySettingsToDevice();

    connectReadings();
    connectSettings();
    connectDeviceReports();
    connectDeviceLink();

    m_continuousWidget->setAvgCount(settings->avgCount());
    m_continuousWidget->setWindowMs(settings->windowMs());
    m_continuousWidget->setGate(settings->gate());
    m_continuousWidget->setOffset(settings->offset());
    m_continuousWidget->setUnit(settings->unit());

    showTestNoticeIfAsked();
    setupMinibar();
}

MainWindow::~MainWindow()
{
    Profile::NumKeyboard::instance()->hide();
    if (m_minibar) {
        // So that it does not ask this window to take over while both go.
        m_minibar->closeForShutdown();
        delete m_minibar;
        m_minibar = nullptr;
    }
    // A scan still probing would hold its port beyond the window's end.
    if (m_scanWatcher)
        m_scanWatcher->waitForFinished();
    if (m_device) {
        disconnect(m_device, nullptr, this, nullptr);
        m_device->close();
    }
    if (m_simulationSource)
        m_simulationSource->stop();
    // The device is a child: deleting it shuts its worker thread down.
}

void MainWindow::buildCentralArea()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    auto *contentLayout = new QHBoxLayout;
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    centralLayout->addLayout(contentLayout, 1);

    m_contentSplitter = new QSplitter(Qt::Horizontal, central);
    m_contentSplitter->setObjectName(QStringLiteral("contentSplitter"));
    m_contentSplitter->setHandleWidth(1);
    contentLayout->addWidget(m_contentSplitter, 1);

    m_rightPropertyDock = new QWidget(central);
    m_rightPropertyDock->setObjectName(QStringLiteral("rightPropertyDock"));
    contentLayout->addWidget(m_rightPropertyDock, 0);
    setCentralWidget(central);

    // Laid out before it gets a parent: the page holder adopts it.
    m_continuousWidget = new Continuous::Internal::ContinuousWidget;
    m_continuousWidget->setObjectName(QStringLiteral("continuousWidget"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("continuousPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 8, 15, 6);
    pageLayout->setSpacing(2);
    pageLayout->addWidget(m_continuousWidget);
    m_contentSplitter->addWidget(page);
}

void MainWindow::buildRightPanel()
{
    m_rightPropertyDock->setFixedWidth(130);
    auto *dockLayout = new QVBoxLayout(m_rightPropertyDock);
    const bool light = ThemeManager::instance()->theme() == ThemeManager::Light;
    dockLayout->setContentsMargins(0, light ? 0 : 8, 0, 0);
    dockLayout->setSpacing(0);
    dockLayout->addWidget(m_continuousWidget->settingsPanel(), 1);
}

void MainWindow::connectTitleBar()
{
    connect(m_titleBar, &TitleBar::startClicked, this, &MainWindow::startMeasurement);
    connect(m_titleBar, &TitleBar::stopClicked, this, &MainWindow::stopMeasurement);
    connect(m_titleBar, &TitleBar::presetClicked, this, [this] {
        DeviceLogManager::instance()->logInformation(tr("User Operation"),
                                                     tr("Default preset restored."));
        applyDefaultPreset(true);
    });
    connect(m_titleBar, &TitleBar::screenshotClicked, this, &MainWindow::onScreenshotClicked);
    connect(m_titleBar, &TitleBar::minibarClicked, this, &MainWindow::toggleMinibar);
    connect(m_titleBar, &TitleBar::menuPanelToggled, this,
            [this](bool visible) { m_rightPropertyDock->setVisible(visible); });
}

void MainWindow::createSources()
{
    SettingsManager *settings = SettingsManager::instance();
    m_device = new PowerMeterDevice(this);
    m_device->setUpdateInterval(settings->updateInterval());
    // The page zeroes and calibrates the sensor through it.
    m_continuousWidget->setDevice(m_device);

    m_simulationSource = new SimulationDataSource(this);
    m_simulationSource->setGate(settings->gate());
    m_simulationSource->setAvgCount(settings->avgCount());
}

void MainWindow::showTestNoticeIfAsked()
{
    if (!SettingsManager::instance()->testNotice())
        return;
    m_testNoticeWidget = new TestNoticeWidget(this);
    m_testNoticeWidget->show();
    placeTestNotice();
}

void MainWindow::placeTestNotice()
{
    if (m_testNoticeWidget)
        m_testNoticeWidget->move(0, height() - m_testNoticeWidget->height());
}

void MainWindow::updateWindowTitle()
{
    const QString title
        = tr("Corvalis - Continuous - %1").arg(m_measuring ? tr("Running") : tr("Stopped"));
    setWindowTitle(title);
    m_titleBar->setTitle(title);
}

void MainWindow::setRestarting()
{
    m_restarting = true;
}
