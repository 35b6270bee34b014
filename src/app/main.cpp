// The program: prepares the process-wide services in a fixed order, shows the
// main window, runs the event loop and, when it ends, closes the operation
// log and tears the window down; after a self-restart it then starts the new
// instance.

#include "appearanceprofile.h"
#include "appicon.h"
#include "applicationfont.h"
#include "controlsresources.h"
#include "devicelogmanager.h"
#include "guicontext.h"
#include "mainwindow.h"
#include "powermeterdevice.h"
#include "profileresources.h"
#include "selfrestart.h"
#include "settingsmanager.h"
#include "updateservice.h"
#include "xcbopengl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QTimer>

#include <optional>

namespace {

QString mainText(const char *text)
{
    return QCoreApplication::translate("Main", text);
}

// For automated runs (tests, benchmarks): CVL_EXIT_AFTER_MS holding a
// positive number of milliseconds ends the event loop that long after the
// window is shown, as an orderly exit without the exit question. Unset, the
// program runs until the user closes it.
void scheduleExitForAutomatedRun()
{
    const int ms = qEnvironmentVariableIntValue("CVL_EXIT_AFTER_MS");
    if (ms > 0)
        QTimer::singleShot(ms, qApp, [] { QCoreApplication::exit(0); });
}

// For automated runs: CVL_RESTART_AFTER_MS holding a positive number of
// milliseconds makes the window restart the program that long after it is
// shown, as after a confirmed theme change. The variable is taken out of the
// environment, so the new instance does not restart again.
void scheduleRestartForAutomatedRun(MainWindow *window)
{
    const int ms = qEnvironmentVariableIntValue("CVL_RESTART_AFTER_MS");
    qunsetenv("CVL_RESTART_AFTER_MS");
    if (ms > 0)
        QTimer::singleShot(ms, window, &MainWindow::restartApplication);
}

} // namespace

int main(int argc, char **argv)
{
    const bool verbose = qEnvironmentVariableIntValue("CVL_STARTUP_VERBOSE_LOG") != 0;
    if (verbose)
        qDebug() << "1. App starting";

    Platform::avoidOpenGlOnXcb();
    QApplication app(argc, argv);
    Controls::initResources();
    Profile::initResources();
    if (verbose)
        qDebug() << "2. QApplication created";

    QCoreApplication::setApplicationName(QStringLiteral("Corvalis"));
    QCoreApplication::setOrganizationName(QStringLiteral("KESTRIN"));
    QApplication::setWindowIcon(appIcon());

    // Everything the program reads and writes beside itself is found from
    // its own folder, wherever it was started from.
    const QString appDir = QCoreApplication::applicationDirPath();
    QDir::setCurrent(appDir);
    if (verbose)
        qDebug().noquote() << "Current dir:" << QDir::currentPath();
    QApplication::setStyle(QStringLiteral("Fusion"));
    if (verbose)
        qDebug().noquote() << "App dir:" << appDir;

    loadApplicationFonts(verbose);
    substituteApplicationFontFamily();
    QApplication::setFont(applicationFont());

    if (verbose)
        qDebug() << "3. Loading settings";
    SettingsManager *settings = SettingsManager::instance();
    settings->load();
    app.setProperty("GuiVersion", settings->guiVersion());
    app.setProperty("ApiVersion", PowerMeterDevice::apiVersion());

    // The language first: the log lines below are written in it.
    AppearanceProfile::instance()->apply();

    DeviceLogManager *log = DeviceLogManager::instance();
    log->configure(QDir(appDir).filePath(QStringLiteral("log")), settings->recordDeviceHistory());

    int exitCode = 0;
    for (;;) {
        log->logInformation(mainText("System"), mainText("Software started successfully."));
        log->logInformation(mainText("Network"),
                            mainText("Network settings loaded: IP %1, port %2.")
                                .arg(settings->ethAddress(), QString::number(settings->ethPort())));

        std::optional<RestartCommand> restart;
        {
            if (verbose)
                qDebug() << "4. Before MainWindow creation";
            // Declared before the window, so that it goes after it.
            Update::UpdateService updateService;
            if (verbose)
                qDebug() << "4.1 UpdateService started";

            MainWindow window(&updateService);
            Utils::GUIContext::instance()->setMainWindow(&window);
            if (verbose)
                qDebug() << "5. MainWindow created";
            window.show();
            if (verbose)
                qDebug() << "6. MainWindow shown";

            scheduleExitForAutomatedRun();
            scheduleRestartForAutomatedRun(&window);
            exitCode = QApplication::exec();
            restart = window.pendingRestart();

            log->logInformation(mainText("System"), mainText("Software exited normally."));
            log->close();
            // The window (and with it the device thread and the serial port),
            // then the update service go as the scope ends.
        }

        // Only now, with the meter and the log let go, can the new instance
        // open them.
        if (!restart || startRestartedInstance(*restart))
            break;
        // It could not be started: this instance carries on, and its new
        // window takes up the state the restart has just saved.
    }
    log->close();
    return exitCode;
}
