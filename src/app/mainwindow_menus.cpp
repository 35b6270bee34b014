// The File, Device and System menus of the title bar and the commands that
// have no other home: the power-on choice, the theme and language switches
// with the program's restart of itself, About, Update and the meter's
// Ethernet configuration.

#include "mainwindow.h"

#include "aboutdialog.h"
#include "appearanceprofile.h"
#include "devicelogmanager.h"
#include "ethconfigdialog.h"
#include "messagedialog.h"
#include "minibar.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "statefile.h"
#include "titlebar.h"
#include "updatedialog.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QTimer>

namespace {

const QString darkTheme = QStringLiteral("Dark");
const QString lightTheme = QStringLiteral("Light");
const QString chinese = QStringLiteral("zh_CN");
const QString english = QStringLiteral("English");
const QString russian = QStringLiteral("ru");

// A menu action without a keyboard shortcut.
QAction *addPlainAction(QMenu *menu, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setShortcut(QKeySequence());
    return action;
}

// A checkable member of `group` that carries its untranslated key.
QAction *addChoice(QMenu *menu, QActionGroup *group, const QString &text, const QString &key)
{
    QAction *action = menu->addAction(text);
    action->setCheckable(true);
    action->setData(key);
    group->addAction(action);
    return action;
}

void checkChoice(QActionGroup *group, const QString &key)
{
    if (!group)
        return;
    for (QAction *action : group->actions()) {
        if (action->data().toString() == key) {
            action->setChecked(true);
            return;
        }
    }
}

// The stored language as one of the three menu keys.
QString languageKey(const QString &language)
{
    if (language == chinese || language == russian)
        return language;
    return english;
}

} // namespace

void MainWindow::setupMenus()
{
    QMenuBar *menuBar = m_titleBar->menuBar();
    AppearanceProfile *appearance = AppearanceProfile::instance();

    QMenu *fileMenu = menuBar->addMenu(tr("File"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    connect(addPlainAction(fileMenu, tr("Save State")), &QAction::triggered, this,
            &MainWindow::saveStateAs);
    connect(addPlainAction(fileMenu, tr("Recall State")), &QAction::triggered, this,
            &MainWindow::recallState);
    QMenu *powerOnMenu = fileMenu->addMenu(tr("Power On State"));
    powerOnMenu->setObjectName(QStringLiteral("powerOnStateMenu"));
    auto *powerOnGroup = new QActionGroup(this);
    powerOnGroup->setExclusive(true);
    addChoice(powerOnMenu, powerOnGroup, tr("Default"), QStringLiteral("Default"));
    addChoice(powerOnMenu, powerOnGroup, tr("User Preset"), QStringLiteral("User Preset"));
    addChoice(powerOnMenu, powerOnGroup, tr("Last State"), QStringLiteral("Last State"));
    // Checks the stored choice.
    setPowerOnStateGroup(powerOnGroup);
    connect(powerOnGroup, &QActionGroup::triggered, this, &MainWindow::choosePowerOnState);
    fileMenu->addSeparator();
    connect(addPlainAction(fileMenu, tr("Exit")), &QAction::triggered, this, [this] { close(); });

    QMenu *deviceMenu = menuBar->addMenu(tr("Device"));
    deviceMenu->setObjectName(QStringLiteral("deviceMenu"));
    QMenu *usbConnectMenu = deviceMenu->addMenu(tr("USB Connect"));
    usbConnectMenu->setObjectName(QStringLiteral("usbConnectMenu"));
    setUsbConnectMenu(usbConnectMenu);
    connect(deviceMenu->addAction(tr("ETH Connect")), &QAction::triggered, this,
            &MainWindow::openEthConnectDialog);
    connect(deviceMenu->addAction(tr("ETH Config")), &QAction::triggered, this,
            &MainWindow::showEthConfigDialog);
    QAction *disconnectAction = addPlainAction(deviceMenu, tr("Disconnect"));
    disconnectAction->setEnabled(false);
    setDisconnectAction(disconnectAction);

    QMenu *systemMenu = menuBar->addMenu(tr("System"));
    systemMenu->setObjectName(QStringLiteral("systemMenu"));
    QMenu *themeMenu = systemMenu->addMenu(tr("Theme"));
    themeMenu->setObjectName(QStringLiteral("themeMenu"));
    m_themeGroup = new QActionGroup(this);
    m_themeGroup->setExclusive(true);
    for (const QString &theme : {darkTheme, lightTheme}) {
        QAction *action = addChoice(themeMenu, m_themeGroup,
                                    theme == darkTheme ? tr("Dark") : tr("Light"), theme);
        connect(action, &QAction::triggered, this, [this, theme] { switchTheme(theme); });
    }
    checkChoice(m_themeGroup, appearance->themeName() == darkTheme ? darkTheme : lightTheme);

    QMenu *languageMenu = systemMenu->addMenu(tr("Language"));
    languageMenu->setObjectName(QStringLiteral("languageMenu"));
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    // Each language under its own name, untranslated; Russian is kept out of
    // sight but still marks a stored "ru".
    const QVector<QPair<QString, QString>> languages = {
        {QStringLiteral("中文"), chinese},
        {QStringLiteral("English"), english},
        {QStringLiteral("Русский"), russian},
    };
    for (const auto &language : languages) {
        const QString code = language.second;
        QAction *action = addChoice(languageMenu, m_languageGroup, language.first, code);
        action->setVisible(code != russian);
        connect(action, &QAction::triggered, this, [this, code] { switchLanguage(code); });
    }
    checkChoice(m_languageGroup, languageKey(appearance->language()));

    m_simulationAction = systemMenu->addAction(tr("Simulation"));
    m_simulationAction->setCheckable(true);
    m_simulationAction->setChecked(false);
    connect(m_simulationAction, &QAction::toggled, this, &MainWindow::setSimulationMode);
    connect(addPlainAction(systemMenu, tr("About")), &QAction::triggered, this,
            &MainWindow::showAboutDialog);
    connect(addPlainAction(systemMenu, tr("Update")), &QAction::triggered, this,
            &MainWindow::showUpdateDialog);

    // Menus that do not fit fold behind the overflow button once the title
    // bar has its width.
    QTimer::singleShot(0, m_titleBar, &TitleBar::updateMenuOverflow);
}

void MainWindow::logUserOperation(const QString &text)
{
    DeviceLogManager::instance()->logInformation(tr("User Operation"), text);
}

void MainWindow::choosePowerOnState(QAction *action)
{
    if (!action)
        return;
    SettingsManager *settings = SettingsManager::instance();
    const QString choice = action->data().toString();
    if (choice == QLatin1String("User Preset")) {
        const QString path = choosePresetFile();
        if (path.isEmpty()) {
            // Cancelled: the check mark goes back to the stored state.
            updatePowerOnStateMenu();
            return;
        }
        settings->setPowerOnPresetFile(path);
    }
    settings->setPowerOnState(choice);
    logUserOperation(tr("Power-on state changed: %1").arg(choice));
}

void MainWindow::switchTheme(const QString &theme)
{
    // A restart already on its way takes the stored choice with it.
    if (m_restarting)
        return;
    AppearanceProfile *appearance = AppearanceProfile::instance();
    const QString current = appearance->themeName();
    if (current == theme) {
        checkChoice(m_themeGroup, theme);
        return;
    }
    if (!MessageDialog::confirm(this, tr("Info"),
                                tr("The theme change needs to be restarted before it takes "
                                   "effect."))) {
        checkChoice(m_themeGroup, current == darkTheme ? darkTheme : lightTheme);
        return;
    }
    logUserOperation(tr("Theme changed: %1 -> %2").arg(current, theme));
    appearance->setTheme(theme == darkTheme ? ThemeManager::Dark : ThemeManager::Light);
    restartApplication();
}

void MainWindow::switchLanguage(const QString &code)
{
    if (m_restarting)
        return;
    AppearanceProfile *appearance = AppearanceProfile::instance();
    // Stored spellings such as "en" are read as the language they name.
    const QString current = appearance->language();
    if (current == code) {
        checkChoice(m_languageGroup, code);
        return;
    }
    if (!MessageDialog::confirm(this, tr("Info"),
                                tr("The language change needs to be restarted before it takes "
                                   "effect."))) {
        checkChoice(m_languageGroup, languageKey(current));
        return;
    }
    logUserOperation(tr("Language changed: %1 -> %2").arg(current, code));
    appearance->setLanguage(code);
    restartApplication();
}

void MainWindow::setRestartProgram(const QString &program)
{
    m_restartProgram = program;
}

void MainWindow::restartApplication()
{
    if (m_restarting)
        return;
    const auto logCannotRestart = [](const QString &problem) {
        DeviceLogManager::instance()->logError(
            tr("System"),
            tr("The application cannot restart itself: %1 The change takes "
               "effect the next time the application is started.")
                .arg(problem));
    };
    const RestartCommand command = restartCommandFor(m_restartProgram);
    // Checked while nothing is let go yet: a program that cannot be started
    // again leaves the window as it was, instead of ending without a trace.
    const QString problem = restartProblem(command.program);
    if (!problem.isEmpty()) {
        logCannotRestart(problem);
        return;
    }

    // A serial meter that was measuring is found again after the new
    // instance's first scan; an Ethernet link is left to the user.
    const bool autoReconnect = m_measuring && m_serialConnected;
    // Without its snapshot the new instance would start from the power-on
    // state, and the user's settings would be gone.
    if (!saveStateFile(lastStateFilePath(), autoReconnect, true)) {
        logCannotRestart(tr("The current state could not be saved to %1.")
                             .arg(QDir::toNativeSeparators(lastStateFilePath())));
        return;
    }
    setRestarting();
    setEnabled(false);
    hide();
    if (m_minibar)
        m_minibar->hide();

    // Recorded at once: however the event loop ends from here on, the new
    // instance follows.
    m_pendingRestart = command;
    QTimer::singleShot(0, this, [this, command] {
        if (isSignalConnected(QMetaMethod::fromSignal(&MainWindow::restartRequested)))
            emit restartRequested(command.program, command.arguments);
        else
            QCoreApplication::exit(0);
    });
}

void MainWindow::showAboutDialog()
{
    AboutDialog dialog(this);
    dialog.setDeviceInfo(m_deviceIdn);
    dialog.execWithBlocker();
}

void MainWindow::showUpdateDialog()
{
    auto *dialog = new Update::UpdateDialog(m_updateService, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    connect(dialog, &Update::UpdateDialog::quitRequested, this, &MainWindow::quitForUpdate);
    dialog->showWithBlocker();
}

void MainWindow::showEthConfigDialog()
{
    const bool connected = m_device && m_device->isConnected();
    const bool serialLink = connected && connectedLinkKind() == SerialLink;
    EthConfigDialog dialog(connected, serialLink, this);
    if (m_device) {
        connect(m_device, &PowerMeterDevice::ethConfigReady, &dialog,
                &EthConfigDialog::setEthConfig);
        connect(m_device, &PowerMeterDevice::ethConfigFinished, &dialog,
                &EthConfigDialog::showEthConfigResult);
    }
    connect(&dialog, &EthConfigDialog::configRequested, this,
            [this](const QString &ip, int port, const QString &subnetMask, const QString &gateway) {
                if (!m_device)
                    return;
                logUserOperation(tr("Network configuration submitted: IP %1, port %2, subnet "
                                    "mask %3, gateway %4.")
                                     .arg(ip, QString::number(port), subnetMask, gateway));
                m_device->configureEth(ip, port, subnetMask, gateway);
            });
    if (connected)
        m_device->queryEthConfig();
    dialog.execWithBlocker();
}
