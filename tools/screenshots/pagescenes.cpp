// Scenes of the continuous page as the main window lays it out at its
// default size: the page on the left, the settings column on the right,
// under the title bar, with a simulated measurement running. Beside the
// plain page: relative mode with the column's second page, statistics off,
// the graph dialog open, and the zeroing overlay while the emulated meter
// zeroes and after a failed zero.

#include "scenes.h"

#include "continuoussettingswidget.h"
#include "continuouswidget.h"
#include "graphsettingsdialog.h"
#include "meteremulator.h"
#include "powermeterdevice.h"
#include "samplemainwindow.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "statisticschartwidget.h"
#include "thememanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <memory>

using Continuous::Internal::ContinuousSettingsWidget;
using Continuous::Internal::ContinuousWidget;

namespace {

// The sample main window with the page and the settings column placed as
// the main window places them, fed by a running simulation.
struct PageWindow
{
    std::unique_ptr<QMainWindow> window;
    ContinuousWidget *page = nullptr;
    std::unique_ptr<SimulationDataSource> simulation;
    // The chart's clock: the simulated history first, then real time.
    qint64 clockBase = 0;
    qint64 clockHistory = 0;
    QElapsedTimer clockRunning;

    ContinuousSettingsWidget *column() const { return page->settingsPanel(); }
};

// The chart would show only the seconds the scene runs; before the
// simulation starts, it is given a history as the simulation would have
// produced it.
constexpr int historyMs = 40000;

std::unique_ptr<PageWindow> showPage(Shooter &shooter, bool statistics, const QSize &size)
{
    auto shown = std::make_unique<PageWindow>();
    shown->window.reset(newSampleMainWindow());
    QMainWindow *window = shown->window.get();

    auto *central = new QWidget(window);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addLayout(row, 1);
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("contentSplitter"));
    splitter->setHandleWidth(1);
    row->addWidget(splitter, 1);
    auto *dock = new QWidget(central);
    dock->setObjectName(QStringLiteral("rightPropertyDock"));
    dock->setFixedWidth(130);
    row->addWidget(dock, 0);

    SettingsManager::instance()->setStatistics(statistics);
    auto *page = new ContinuousWidget;
    page->setObjectName(QStringLiteral("continuousWidget"));
    auto *pageHolder = new QWidget;
    pageHolder->setObjectName(QStringLiteral("continuousPage"));
    auto *pageLayout = new QVBoxLayout(pageHolder);
    pageLayout->setContentsMargins(0, 8, 15, 6);
    pageLayout->setSpacing(2);
    pageLayout->addWidget(page);
    splitter->addWidget(pageHolder);

    const bool light = ThemeManager::instance()->theme() == ThemeManager::Light;
    auto *dockLayout = new QVBoxLayout(dock);
    dockLayout->setContentsMargins(0, light ? 0 : 8, 0, 0);
    dockLayout->setSpacing(0);
    dockLayout->addWidget(page->settingsPanel(), 1);
    window->setCentralWidget(central);

    page->setStatus(QCoreApplication::translate("MainWindow", "SIMULATION"));
    page->setUnit(SettingsManager::instance()->unit());
    shown->page = page;
    PageWindow *clock = shown.get();
    clock->clockBase = QDateTime::currentMSecsSinceEpoch() - historyMs;
    page->chart()->setTimeSource([clock] {
        return clock->clockBase + clock->clockHistory
            + (clock->clockRunning.isValid() ? clock->clockRunning.elapsed() : 0);
    });
    // As the main window sets up the simulation.
    shown->simulation = std::make_unique<SimulationDataSource>();
    shown->simulation->seedNoise(7);
    shown->simulation->setGate(SettingsManager::instance()->gate());
    shown->simulation->setAvgCount(SettingsManager::instance()->avgCount());
    QObject::connect(shown->simulation.get(), &SimulationDataSource::measurementReady, page,
                     &ContinuousWidget::setMeasurement);

    const QRect place = shooter.mainWindow()->geometry();
    window->setGeometry(QRect(place.topLeft(), size));
    window->show();
    window->raise();
    window->activateWindow();
    shooter.settle();
    page->resetStatistics();
    shown->simulation->start();
    const int gate = SettingsManager::instance()->gate();
    for (int t = 0; t < historyMs; t += gate) {
        clock->clockHistory += gate;
        shown->simulation->onTimerTick();
    }
    clock->clockRunning.start();
    return shown;
}

std::unique_ptr<PageWindow> showPage(Shooter &shooter, bool statistics)
{
    // The main window's default size.
    return showPage(shooter, statistics, QSize(850, 580));
}

// Long enough for the chart to draw a few seconds and the read-out to show
// the latest reading.
void run(Shooter &shooter, int ms = 2500)
{
    shooter.settle(ms);
}

void save(Shooter &shooter, PageWindow &shown, const QString &name)
{
    shooter.saveArea(shown.window->frameGeometry(), name);
}

void finish(PageWindow &shown)
{
    shown.simulation->stop();
}

} // namespace

void addPageScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("page"), [](Shooter &shooter) {
                       auto shown = showPage(shooter, true);
                       run(shooter);
                       save(shooter, *shown, QStringLiteral("page"));
                       finish(*shown);
                   }});

    // Relative to a reference taken from the signal, with the column's
    // second page, which holds Set to Ref and the Graph button.
    scenes.append({QStringLiteral("page-relative"), [](Shooter &shooter) {
                       SettingsManager *hub = SettingsManager::instance();
                       hub->setRelative(true);
                       hub->setRelativeValue(-10.0);
                       auto shown = showPage(shooter, true);
                       if (auto *next
                           = shown->column()->findChild<QPushButton *>(QStringLiteral("nextBtn")))
                           next->click();
                       run(shooter);
                       save(shooter, *shown, QStringLiteral("page-relative"));
                       finish(*shown);
                       hub->setRelative(false);
                       hub->setRelativeValue(0.0);
                   }});

    scenes.append({QStringLiteral("page-statistics-off"), [](Shooter &shooter) {
                       auto shown = showPage(shooter, false);
                       run(shooter, 1000);
                       save(shooter, *shown, QStringLiteral("page-statistics-off"));
                       finish(*shown);
                   }});

    scenes.append({QStringLiteral("page-watt-large"), [](Shooter &shooter) {
                       SettingsManager::instance()->setUnit(QStringLiteral("Watt"));
                       auto shown = showPage(shooter, true, QSize(1240, 760));
                       run(shooter);
                       save(shooter, *shown, QStringLiteral("page-watt-large"));
                       finish(*shown);
                       SettingsManager::instance()->setUnit(QStringLiteral("dBm"));
                   }});

    // Pinned, so that the shot's own window handling cannot close it.
    scenes.append(
        {QStringLiteral("page-graph-dialog"), [](Shooter &shooter) {
             auto shown = showPage(shooter, true);
             run(shooter, 1500);
             if (auto *next = shown->column()->findChild<QPushButton *>(QStringLiteral("nextBtn")))
                 next->click();
             if (auto *graph
                 = shown->column()->findChild<QPushButton *>(QStringLiteral("graphBtn")))
                 graph->click();
             Continuous::Internal::GraphSettingsDialog *dialog = shown->page->graphDialog();
             if (!dialog) {
                 shooter.fail(QStringLiteral("the graph dialog did not open"));
                 return;
             }
             if (auto *pin = dialog->findChild<QPushButton *>(QStringLiteral("graphPinBtn")))
                 pin->setChecked(true);
             const QRect frame = shown->window->frameGeometry();
             dialog->move(frame.center() - QPoint(230, 150));
             shooter.settle(800);
             save(shooter, *shown, QStringLiteral("page-graph-dialog"));
             dialog->close();
             finish(*shown);
         }});

    // The emulated meter takes its time, so the overlay is shot while busy.
    scenes.append({QStringLiteral("page-zeroing"), [](Shooter &shooter) {
                       MeterEmulator emulator;
                       emulator.updateState([](MeterState &s) { s.zeroDurationMs = 4000; });
                       if (!emulator.startTcp(0)) {
                           shooter.fail(QStringLiteral("no emulator"));
                           return;
                       }
                       PowerMeterDevice device;
                       bool connected = false;
                       QObject::connect(&device, &PowerMeterDevice::connected,
                                        [&connected] { connected = true; });
                       device.openEth(QStringLiteral("127.0.0.1"), emulator.tcpPort());
                       QElapsedTimer waited;
                       waited.start();
                       while (!connected && waited.elapsed() < 5000)
                           shooter.settle(20);
                       if (!connected) {
                           shooter.fail(QStringLiteral("the emulated meter did not connect"));
                           return;
                       }
                       auto shown = showPage(shooter, true);
                       shown->page->setDevice(&device);
                       run(shooter, 1500);
                       shown->page->onZeroClicked();
                       shooter.settle(600);
                       save(shooter, *shown, QStringLiteral("page-zeroing"));
                       finish(*shown);
                       // The answer arrives before the page goes.
                       while (shown->page->busyOverlay() && waited.elapsed() < 20000)
                           shooter.settle(50);
                       device.close();
                   }});

    // Without a meter the zero fails at once and says so in red.
    scenes.append({QStringLiteral("page-zero-failed"), [](Shooter &shooter) {
                       auto shown = showPage(shooter, true);
                       run(shooter, 1500);
                       shown->page->onZeroClicked();
                       shooter.settle(150);
                       save(shooter, *shown, QStringLiteral("page-zero-failed"));
                       finish(*shown);
                       shooter.settle(800);
                   }});
}
