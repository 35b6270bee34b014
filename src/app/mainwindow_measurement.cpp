// Starting and stopping a measurement on the meter or the simulation source,
// switching simulation mode, and the settings both sources are given.

#include "mainwindow.h"

#include "continuouswidget.h"
#include "devicelogmanager.h"
#include "minibar.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "titlebar.h"

// Two flags steer everything here: m_simulationMode picks the source that startMeasurement and
// stopMeasurement act on, and m_measuring records whether a run is on. Both methods then bring the
// title bar, page, minibar, window title and log into line with the new state. setSimulationMode
// builds on them, ending a run in the old mode before it begins one in the new.
// applySettingsToDevice hands both sources the same stored values, so a switch of source keeps the
// settings.
double frequencyToHz(double value, const QString &unit)
{
    const double factor = frequencyUnitFactor(unit);
    // With a factor of 1000, 2.5 becomes 2500; a factor of zero or less returns 2.5 unchanged.
    return factor > 0.0 ? value * factor : value;
}

void MainWindow::startMeasurement()
{
    // Simulation needs no meter. Otherwise a missing connection ends the call before m_measuring,
    // the title bar or the log is touched.
    if (!m_simulationMode && !m_device->isConnected()) {
        m_continuousWidget->setStatus(tr("Disconnected"));
        return;
    }
    m_measuring = true;
    if (m_simulationMode)
        m_simulationSource->start();
    else
        m_device->startMeasurement();
    m_titleBar->setRunning(true);
    m_continuousWidget->setStatus(m_simulationMode ? tr("SIMULATION") : tr("MEASURING"));
    m_continuousWidget->resetStatistics();
    // A minibar created later picks up the running state from m_measuring in setupMinibar.
    if (m_minibar)
        m_minibar->setRunning(true);
    updateWindowTitle();
    logMeasurement(m_simulationMode ? tr("Simulation measurement started.")
                                    : tr("Continuous power measurement started."));
}

void MainWindow::stopMeasurement()
{
    const bool simulation = m_simulationMode;
    m_measuring = false;
    // Sent to the meter also when none is connected: the worker ignores it.
    if (simulation)
        m_simulationSource->stop();
    else
        m_device->stopMeasurement();
    m_titleBar->setRunning(false);
    m_continuousWidget->setStatus(tr("HOLD"));
    if (m_minibar)
        m_minibar->setRunning(false);
    updateWindowTitle();
    logMeasurement(simulation ? tr("Simulation measurement stopped.")
                              : tr("Continuous power measurement stopped."));
}

void MainWindow::setSimulationMode(bool on)
{
    // Setting the current mode again neither logs nor interrupts a running measurement.
    if (on == m_simulationMode)
        return;
    DeviceLogManager::instance()->logInformation(
        tr("User Operation"),
        tr("Setting changed: %1 = %2").arg(tr("Simulation"), on ? tr("Enabled") : tr("Disabled")));
    // Has to precede the change of mode: stopMeasurement chooses its source by m_simulationMode
    // and would otherwise stop the new source while the old one ran on.
    if (m_measuring)
        stopMeasurement();
    m_simulationMode = on;
    if (on) {
        m_titleBar->setStartStopEnabled(true);
        startMeasurement();
    } else if (m_serialConnected || m_device->isConnected()) {
        // The meter measures again, over whichever link it is connected.
        startMeasurement();
    } else {
        m_titleBar->setStartStopEnabled(false);
        m_continuousWidget->setStatus(tr("Disconnected"));
    }
    // Comes after the mode is stored, since simulation alone is enough to make the minibar
    // available.
    updateMinibarAvailability();
}

void MainWindow::applySettingsToDevice()
{
    SettingsManager *settings = SettingsManager::instance();
    const double hz = frequencyToHz(settings->frequency(), settings->frequencyUnit());
    m_device->setFrequency(hz);
    m_device->setOffset(settings->offset());
    m_device->setAvgCount(settings->avgCount());
    m_device->setRelative(settings->relative());
    m_device->setGate(settings->gate());
    m_simulationSource->setFrequency(hz);
    m_simulationSource->setOffset(settings->offset());
    m_simulationSource->setAvgCount(settings->avgCount());
    m_simulationSource->setRelative(settings->relative());
    m_simulationSource->setGate(settings->gate());
}

void MainWindow::logMeasurement(const QString &text)
{
    DeviceLogManager::instance()->logInformation(tr("Measurement"), text);
}
