#include "mainwindowstage.h"

#include "scenes.h"

#include "continuoussettingswidget.h"
#include "continuouswidget.h"
#include "digitaldisplaywidget.h"
#include "mainwindow.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "statisticschartwidget.h"
#include "titlebar.h"
#include "updateservice.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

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

// A switch of the settings column, pressed as the user presses it.
void pressColumnButton(Continuous::Internal::ContinuousSettingsWidget *column, const char *name)
{
    if (auto *button = column->findChild<QPushButton *>(QLatin1String(name)))
        button->click();
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

MainWindowStage::MainWindowStage(Shooter &shooter, const QSize &size, bool statistics)
    : MainWindowStage(shooter, size, [statistics] {
        PageLook look;
        look.statistics = statistics;
        return look;
    }())
{
}

MainWindowStage::MainWindowStage(Shooter &shooter, const QSize &size, const PageLook &look)
    : m_shooter(shooter)
    , m_look(look)
{
    SettingsManager *settings = SettingsManager::instance();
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
    // One reading first: relative mode takes it as its reference. A switch
    // of mode clears the chart, so the look comes before the history.
    simulation->onTimerTick();
    applyLook();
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
    const QStringList differences = lookDifferences();
    if (!differences.isEmpty())
        m_shooter.fail(name + QStringLiteral(": ") + differences.join(QStringLiteral("; ")));
    m_shooter.saveArea(m_window->frameGeometry(), name);
}

void MainWindowStage::applyLook()
{
    ContinuousWidget *shownPage = page();
    if (shownPage->statisticsEnabled() != m_look.statistics)
        pressColumnButton(column(), "statisticsBtn");
    if (shownPage->relativeEnabled() != m_look.relative)
        pressColumnButton(column(), "relativeSwitch");
    // The column's unit chooser opens a menu; the minibar's road, through
    // the settings hub, ends in the same place.
    if (shownPage->unit() != m_look.unit)
        SettingsManager::instance()->setUnit(m_look.unit);
    m_shooter.settle(100);
}

QStringList MainWindowStage::lookDifferences() const
{
    QStringList differences;
    ContinuousWidget *shownPage = page();
    const bool chartShown = shownPage->chart() && shownPage->chart()->isVisible();
    if (chartShown != m_look.statistics)
        differences << QStringLiteral("statistics chart %1, asked %2")
                           .arg(onOff(chartShown), onOff(m_look.statistics));
    if (shownPage->relativeEnabled() != m_look.relative)
        differences << QStringLiteral("relative mode %1, asked %2")
                           .arg(onOff(shownPage->relativeEnabled()), onOff(m_look.relative));
    if (shownPage->unit() != m_look.unit)
        differences
            << QStringLiteral("power unit %1, asked %2").arg(shownPage->unit(), m_look.unit);
    // What the read-out shows beside the number: dB relative to the
    // reference, a watt unit, or dBm.
    const auto *unitLabel = shownPage->display()->findChild<QLabel *>(QStringLiteral("unitLabel"));
    const QString shownUnit = unitLabel ? unitLabel->text() : QString();
    bool unitAsAsked = shownUnit == QLatin1String("dBm");
    if (m_look.relative)
        unitAsAsked = shownUnit == QLatin1String("dB");
    else if (m_look.unit == QLatin1String("Watt"))
        unitAsAsked = shownUnit.endsWith(QLatin1Char('W'));
    if (!unitAsAsked)
        differences << QStringLiteral("the read-out shows its value in \"%1\"").arg(shownUnit);
    return differences;
}

void MainWindowStage::stopSimulation()
{
    m_window->simulationSource()->stop();
}
