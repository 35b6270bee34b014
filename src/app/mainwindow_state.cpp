// State files: the last state and the user's saved states, as the main
// window writes and restores them; the power-on state; the Save State and
// Recall State commands; and the settings a meter reports when it connects.

#include "mainwindow.h"

#include "configdir.h"
#include "continuouswidget.h"
#include "defaultpreset.h"
#include "messagedialog.h"
#include "minibar.h"
#include "openfileservice.h"
#include "savefileservice.h"
#include "settingsmanager.h"
#include "statefile.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QtDebug>

#include <utility>

namespace {

// An existing state file picked in the data folder; "" when the dialog was
// cancelled or nothing was selected.
QString askForStateFile()
{
    const QString folder = dataDir();
    QDir().mkpath(folder);
    bool accepted = false;
    OpenFileService *service = OpenFileService::instance();
    service->open(OpenFileService::File, folder, QStringLiteral("xml"),
                  [&accepted] { accepted = true; }, {});
    return accepted ? service->selectedFile() : QString();
}

} // namespace

bool MainWindow::saveStateFile(const QString &path, bool autoReconnect, bool restoreSnapshot)
{
    StateFileWindow window;
    window.width = width();
    window.height = height();
    window.x = x();
    window.y = y();
    window.maximized = isMaximized();
    window.rightPanelVisible = !m_rightPropertyDock->isHidden();
    window.autoReconnect = autoReconnect;
    window.restoreSnapshot = restoreSnapshot;
    return writeStateFile(path, window);
}

void MainWindow::restoreWindowFromLastState()
{
    if (const std::optional<RestoredWindow> window = readStateFileWindow(lastStateFilePath()))
        applyRestoredWindow(*window);
}

void MainWindow::applyRestoredWindow(const RestoredWindow &window)
{
    if (!window.maximized)
        resize(sizeOnDesktop(window.size(size()), minimumSize()));
    // A corner on a monitor that has gone, or far beyond every screen, would
    // leave the window where nobody sees it.
    if (window.position)
        move(comebackPosition(*window.position, screen()));
    if (window.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (window.rightPanelVisible)
        m_rightPropertyDock->setVisible(*window.rightPanelVisible);
    m_autoReconnect = window.autoReconnect;
    m_restoreSnapshot = window.restoreSnapshot;
}

QSize MainWindow::sizeOnDesktop(const QSize &wanted, const QSize &minimum) const
{
    // Every screen of the desktop, so that a window spread over two
    // monitors comes back so.
    const QScreen *desktop = screen();
    QSize size = wanted;
    if (desktop && !desktop->availableVirtualGeometry().isEmpty())
        size = size.boundedTo(desktop->availableVirtualGeometry().size());
    return size.expandedTo(minimum);
}

bool MainWindow::loadStateFile(const QString &path, bool isUserFile)
{
    holdLastStateWrites();
    // The settings first; the file is left alone when it is not a state file.
    const StateFileLoad load = loadStateFileSettings(path);
    if (load.loaded) {
        if (load.window)
            applyRestoredWindow(*load.window);
        showRestoredSettings();
        applySettingsToDevice();
    }
    // Recalling last_state.xml itself (the same path text) does not rewrite
    // it unless a setting changed.
    releaseLastStateWrites(load.loaded && isUserFile && path != lastStateFilePath());
    return load.loaded;
}

void MainWindow::applyDefaultPreset(bool writeAsLastState)
{
    holdLastStateWrites();
    applyDefaultPresetSettings();
    showRestoredSettings();
    m_continuousWidget->resetStatistics();
    applySettingsToDevice();
    releaseLastStateWrites(writeAsLastState);
}

void MainWindow::holdLastStateWrites()
{
    m_lastStateWritesHeld = true;
}

void MainWindow::releaseLastStateWrites(bool writeAnyway)
{
    m_lastStateWritesHeld = false;
    const bool changed = std::exchange(m_lastStateWriteWaiting, false);
    if (changed || writeAnyway)
        writeLastState();
}

void MainWindow::restorePowerOnState()
{
    const QString lastState = lastStateFilePath();
    // A self-restart's snapshot wins once. The load sets the flag again from
    // the file, so it is cleared after it too, and the file is rewritten
    // without it at once: a start after this process dies follows the
    // power-on state again.
    if (m_restoreSnapshot) {
        m_restoreSnapshot = false;
        if (QFile::exists(lastState) && loadStateFile(lastState, false)) {
            m_restoreSnapshot = false;
            saveStateFile(lastState, false, false);
            scheduleRestoredViewRefresh();
            return;
        }
    }

    SettingsManager *settings = SettingsManager::instance();
    const QString powerOnState = settings->powerOnState();
    if (powerOnState == QLatin1String("Default")) {
        applyDefaultPreset(false);
    } else if (powerOnState == QLatin1String("User Preset")) {
        const QString preset = settings->powerOnPresetFile();
        if (preset.isEmpty() || !QFile::exists(preset)) {
            qWarning().noquote() << "User preset state file not found:" << preset;
            return;
        }
        if (loadStateFile(preset, true))
            scheduleRestoredViewRefresh();
    } else if (powerOnState == QLatin1String("Last State")) {
        // No last state yet: the settings files stand as they are.
        if (QFile::exists(lastState) && loadStateFile(lastState, false))
            scheduleRestoredViewRefresh();
    }
    // Any other text restores nothing; a connecting meter's settings win.
}

void MainWindow::scheduleRestoredViewRefresh()
{
    QTimer::singleShot(0, this, [this] {
        m_continuousWidget->onStatisticsClicked(SettingsManager::instance()->statistics());
        m_continuousWidget->reloadGraphConfig();
    });
}

QString MainWindow::newStateFilePath() const
{
    const QDir folder(dataDir());
    folder.mkpath(QStringLiteral("."));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    return folder.filePath(QStringLiteral("state_%1.xml").arg(stamp));
}

void MainWindow::saveStateAs()
{
    const QFileInfo proposed(newStateFilePath());
    bool accepted = false;
    SaveFileService *service = SaveFileService::instance();
    service->save(tr("Save State"), proposed.completeBaseName(), QStringLiteral("xml"),
                  proposed.absolutePath(), [&accepted] { accepted = true; });
    if (!accepted)
        return;
    QString path = service->selectedFile();
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty()) {
        // "name." gets no second dot.
        path += path.endsWith(QLatin1Char('.')) ? QStringLiteral("xml") : QStringLiteral(".xml");
        // The dialog asked about replacing the name as typed; the file that
        // would be replaced is this one.
        if (QFile::exists(path)
            && !MessageDialog::confirm(this, tr("Save State"),
                                       tr("%1 already exists. Do you want to replace it?")
                                           .arg(QFileInfo(path).fileName())))
            return;
    }
    saveStateFile(path, false, false);
}

void MainWindow::recallState()
{
    const QString path = askForStateFile();
    if (!path.isEmpty())
        loadStateFile(path, true);
}

QString MainWindow::choosePresetFile()
{
    return askForStateFile();
}

void MainWindow::setPowerOnStateGroup(QActionGroup *group)
{
    m_powerOnStateGroup = group;
    updatePowerOnStateMenu();
}

void MainWindow::updatePowerOnStateMenu()
{
    if (!m_powerOnStateGroup)
        return;
    const QString stored = SettingsManager::instance()->powerOnState();
    const QList<QAction *> actions = m_powerOnStateGroup->actions();
    const auto withData = [&actions](const QString &data) -> QAction * {
        for (QAction *action : actions) {
            if (action->data().toString() == data)
                return action;
        }
        return nullptr;
    };
    QAction *checked = withData(stored);
    if (!checked)
        checked = withData(QStringLiteral("Default"));
    if (checked)
        checked->setChecked(true);
}

void MainWindow::showRestoredSettings()
{
    const SettingsManager *settings = SettingsManager::instance();
    m_continuousWidget->setFrequency(settings->frequency(), settings->frequencyUnit());
    m_continuousWidget->setOffset(settings->offset());
    m_continuousWidget->setAvgCount(settings->avgCount());
    m_continuousWidget->setWindowMs(settings->windowMs());
    m_continuousWidget->setGate(settings->gate());
    m_continuousWidget->setUnit(settings->unit());
    m_continuousWidget->setRelativeEnabled(settings->relative());
    m_continuousWidget->onStatisticsClicked(settings->statistics());
    m_continuousWidget->reloadGraphConfig();
}

void MainWindow::applyDeviceSettings(double frequencyHz, double offsetDb, int avgCount,
                                     bool relativeEnabled)
{
    SettingsManager *settings = SettingsManager::instance();
    const QString powerOnState = settings->powerOnState();
    // Under the three named power-on states the application's settings win.
    if (powerOnState == QLatin1String("Default") || powerOnState == QLatin1String("User Preset")
        || powerOnState == QLatin1String("Last State")) {
        applySettingsToDevice();
        watchStoredSettings();
        return;
    }

    // Otherwise the meter's own values are taken, in the largest unit that
    // keeps the number at least 1.
    QString unit = QStringLiteral("Hz");
    double frequency = frequencyHz;
    if (frequencyHz >= 1e9) {
        unit = QStringLiteral("GHz");
        frequency = frequencyHz / 1e9;
    } else if (frequencyHz >= 1e6) {
        unit = QStringLiteral("MHz");
        frequency = frequencyHz / 1e6;
    } else if (frequencyHz >= 1e3) {
        unit = QStringLiteral("kHz");
        frequency = frequencyHz / 1e3;
    }
    // Stored without a change signal: nothing is logged, the last state is
    // not rewritten and nothing goes back to the meter.
    const bool wasBlocked = settings->blockSignals(true);
    settings->setFrequencyUnit(unit);
    settings->setFrequency(frequency);
    settings->setOffset(offsetDb);
    settings->setAvgCount(avgCount);
    settings->setRelative(relativeEnabled);
    settings->blockSignals(wasBlocked);

    m_continuousWidget->setFrequency(frequency, unit);
    m_continuousWidget->setOffset(offsetDb);
    m_continuousWidget->setAvgCount(avgCount);
    m_continuousWidget->setWindowMs(settings->windowMs());
    m_continuousWidget->setRelativeEnabled(relativeEnabled);
    if (m_minibar) {
        m_minibar->setFrequencyState(frequency, unit);
        m_minibar->setOffsetState(offsetDb);
        m_minibar->setWindowMsState(settings->windowMs());
        m_minibar->setGateState(settings->gate());
        m_minibar->setRelativeState(relativeEnabled, settings->relativeValue());
    }
}
