// Scenes of the continuous page in the main window at its default size: the
// page on the left, the settings column on the right, under the title bar,
// with a simulated measurement running. Beside the plain page: relative mode
// with the column's second page, statistics off, the graph dialog open, and
// the zeroing overlay while the emulated meter zeroes and after a failed zero.

#include "scenes.h"

#include "continuoussettingswidget.h"
#include "continuouswidget.h"
#include "graphsettingsdialog.h"
#include "mainwindow.h"
#include "mainwindowstage.h"
#include "meteremulator.h"
#include "powermeterdevice.h"

#include <QElapsedTimer>
#include <QPushButton>

#include <memory>

namespace {

std::unique_ptr<MainWindowStage> showPage(Shooter &shooter, const PageLook &look = PageLook(),
                                          const QSize &size = QSize(850, 580))
{
    return std::make_unique<MainWindowStage>(shooter, size, look);
}

// Long enough for the chart to draw a few seconds and the read-out to show
// the latest reading.
void run(Shooter &shooter, int ms = 2500)
{
    shooter.settle(ms);
}

void save(Shooter &, MainWindowStage &shown, const QString &name)
{
    shown.save(name);
}

void finish(MainWindowStage &shown)
{
    shown.stopSimulation();
}

} // namespace

void addPageScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("page"), [](Shooter &shooter) {
                       auto shown = showPage(shooter);
                       run(shooter);
                       save(shooter, *shown, QStringLiteral("page"));
                       finish(*shown);
                   }});

    // Relative to a reference taken from the signal, with the column's
    // second page, which holds Set to Ref and the Graph button.
    scenes.append({QStringLiteral("page-relative"), [](Shooter &shooter) {
                       PageLook look;
                       look.relative = true;
                       auto shown = showPage(shooter, look);
                       if (auto *next
                           = shown->column()->findChild<QPushButton *>(QStringLiteral("nextBtn")))
                           next->click();
                       run(shooter);
                       save(shooter, *shown, QStringLiteral("page-relative"));
                       finish(*shown);
                   }});

    scenes.append({QStringLiteral("page-statistics-off"), [](Shooter &shooter) {
                       PageLook look;
                       look.statistics = false;
                       auto shown = showPage(shooter, look);
                       run(shooter, 1000);
                       save(shooter, *shown, QStringLiteral("page-statistics-off"));
                       finish(*shown);
                   }});

    scenes.append({QStringLiteral("page-watt-large"), [](Shooter &shooter) {
                       PageLook look;
                       look.unit = QStringLiteral("Watt");
                       auto shown = showPage(shooter, look, QSize(1240, 760));
                       run(shooter);
                       save(shooter, *shown, QStringLiteral("page-watt-large"));
                       finish(*shown);
                   }});

    // Pinned, so that the shot's own window handling cannot close it.
    scenes.append(
        {QStringLiteral("page-graph-dialog"), [](Shooter &shooter) {
             auto shown = showPage(shooter);
             run(shooter, 1500);
             if (auto *next = shown->column()->findChild<QPushButton *>(QStringLiteral("nextBtn")))
                 next->click();
             if (auto *graph
                 = shown->column()->findChild<QPushButton *>(QStringLiteral("graphBtn")))
                 graph->click();
             Continuous::Internal::GraphSettingsDialog *dialog = shown->page()->graphDialog();
             if (!dialog) {
                 shooter.fail(QStringLiteral("the graph dialog did not open"));
                 return;
             }
             if (auto *pin = dialog->findChild<QPushButton *>(QStringLiteral("graphPinBtn")))
                 pin->setChecked(true);
             const QRect frame = shown->window()->frameGeometry();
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
                       auto shown = showPage(shooter);
                       shown->page()->setDevice(&device);
                       run(shooter, 1500);
                       shown->page()->onZeroClicked();
                       shooter.settle(600);
                       save(shooter, *shown, QStringLiteral("page-zeroing"));
                       finish(*shown);
                       // The answer arrives before the page goes.
                       while (shown->page()->busyOverlay() && waited.elapsed() < 20000)
                           shooter.settle(50);
                       device.close();
                   }});

    // Without a meter the zero fails at once and says so in red.
    scenes.append({QStringLiteral("page-zero-failed"), [](Shooter &shooter) {
                       auto shown = showPage(shooter);
                       run(shooter, 1500);
                       shown->page()->onZeroClicked();
                       shooter.settle(150);
                       save(shooter, *shown, QStringLiteral("page-zero-failed"));
                       finish(*shown);
                       shooter.settle(800);
                   }});
}
