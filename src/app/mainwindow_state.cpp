// State files: the last state and the user's saved states, as the main
// window writes and restores them; and the settings a meter reports when it
// connects.

#include "mainwindow.h"

#include "continuouswidget.h"
#include "defaultpreset.h"
#include "minibar.h"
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

void MainWindow::applyDeviceSettings(double frequencyHz, double offsetDb, int avgCount,
                                     bool relativeEnabled)
{
    SettingsManager *settings = SettingsManager::instance();
    const QString powerOnState = settings->powerOnState();
    // Under the three named power-on states the application's settings win.
    if (powerOnState == QLatin1String("Default") || powerOnState == QLatin1String("User Preset")
        || powerOnState == QLatin1String("Last State")) {
        applySettingsToDevice();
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
