#include "mainwindowstage.h"

#include "scenes.h"

#include "continuoussettingswidget.h"
#include "continuouswidget.h"
#include "mainwindow.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "statisticschartwidget.h"
#include "titlebar.h"
#include "updateservice.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>

using Continuous::Internal::ContinuousWidget;

namespace {

// The chart would show only the seconds the scene runs; before the
// simulation starts, it is given a history as the simulation would have
// produced it.
constexpr int historyMs = 40000;

void switchSimulationOn(MainWindow *window)
{
    const QString text = QCoreApplication::translate("MainWindow", "Simulation");
    if (auto *system
        = window->titleBar()->menuBar()->findChild<QMenu *>(QStringLiteral("systemMenu"))) {
        for (QAction *action : system->actions()) {
            if (action->text() == text && !action->isChecked()) {
                action->trigger();
                return;
            }
        }
    }
    window->setSimulationMode(true);
}

} // namespace

MainWindowStage::MainWindowStage(Shooter &shooter, const QSize &size, bool statistics)
    : m_shooter(shooter)
{
    SettingsManager *settings = SettingsManager::instance();
    settings->setStatistics(statistics);
    m_updateService = std::make_unique<Update::UpdateService>();
    m_window = std::make_unique<MainWindow>(m_updateService.get());
    ContinuousWidget *shownPage = page();

    m_clockBase = QDateTime::currentMSecsSinceEpoch() - historyMs;
    shownPage->chart()->setTimeSource([this] {
        return m_clockBase + m_clockHistory
            + (m_clockRunning.isValid() ? m_clockRunning.elapsed() : 0);
    });

    // No serial port of this machine is probed for the shots.
    m_window->setSerialPortEnumerator([] { return QList<SerialPortRecord>(); });
    m_window->simulationSource()->seedNoise(7);

    const QRect place = shooter.mainWindow()->geometry();
    m_window->setGeometry(QRect(place.topLeft(), size));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    shooter.settle();
    // Simulation mode switched on from the System menu: the window feeds the
    // page from the source and shows "SIMULATION" and Stop.
    switchSimulationOn(m_window.get());
    SimulationDataSource *simulation = m_window->simulationSource();
    const int gate = settings->gate();
    for (int t = 0; t < historyMs; t += gate) {
        m_clockHistory += gate;
        simulation->onTimerTick();
    }
    m_clockRunning.start();
}

MainWindowStage::~MainWindowStage()
{
    stopSimulation();
    // Goes without the exit question.
    m_window->setRestarting();
    m_window.reset();
}

ContinuousWidget *MainWindowStage::page() const
{
    return m_window->continuousWidget();
}

Continuous::Internal::ContinuousSettingsWidget *MainWindowStage::column() const
{
    return page()->settingsPanel();
}

void MainWindowStage::run(int ms)
{
    m_shooter.settle(ms);
}

void MainWindowStage::save(const QString &name)
{
    m_shooter.saveArea(m_window->frameGeometry(), name);
}

void MainWindowStage::stopSimulation()
{
    m_window->simulationSource()->stop();
}
