// State files: the last state and the user's saved states, as the main
// window writes and restores them.

#include "mainwindow.h"

#include "continuouswidget.h"
#include "defaultpreset.h"
#include "settingsmanager.h"
#include "statefile.h"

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
        resize(window.size(size()));
    if (window.position)
        move(*window.position);
    if (window.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (window.rightPanelVisible)
        m_rightPropertyDock->setVisible(*window.rightPanelVisible);
    m_autoReconnect = window.autoReconnect;
    m_restoreSnapshot = window.restoreSnapshot;
}

bool MainWindow::loadStateFile(const QString &path, bool isUserFile)
{
    // The settings first; the file is left alone when it is not a state file.
    const StateFileLoad load = loadStateFileSettings(path);
    if (!load.loaded)
        return false;
    if (load.window)
        applyRestoredWindow(*load.window);
    showRestoredSettings();
    applySettingsToDevice();
    // Recalling last_state.xml itself (the same path text) does not rewrite it.
    if (isUserFile && path != lastStateFilePath() && !m_restoringState)
        saveStateFile(lastStateFilePath(), false, false);
    return true;
}

void MainWindow::applyDefaultPreset(bool writeLastState)
{
    applyDefaultPresetSettings();
    showRestoredSettings();
    m_continuousWidget->resetStatistics();
    applySettingsToDevice();
    if (writeLastState)
        saveStateFile(lastStateFilePath(), false, false);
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
