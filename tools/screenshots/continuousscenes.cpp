// Scenes of the continuous measurement views: the digital read-out over the
// dB meter as the continuous page stacks them, in dBm, relative and watts,
// and after a reading the read-out cannot show.

#include "scenes.h"

#include "dbmeterwidget.h"
#include "digitaldisplaywidget.h"
#include "thememanager.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <numeric>

using Continuous::Internal::DbMeterWidget;
using Continuous::Internal::DigitalDisplayWidget;

namespace {

struct Reading
{
    double power;
    double peak;
    double average;
};

// The page's column of views over the whole main window: the read-out, the
// meter and, with statistics on, the room the chart takes below them.
struct ViewsColumn
{
    ViewsColumn(QMainWindow *window, bool statistics)
    {
        QWidget *central = window->centralWidget();
        column = new QWidget(central);
        column->setObjectName(QStringLiteral("screenshotViewsColumn"));
        // The page paints the views' background behind the chart's room too.
        const bool light = ThemeManager::instance()->theme() != ThemeManager::Dark;
        column->setAttribute(Qt::WA_StyledBackground);
        column->setStyleSheet(
            QStringLiteral("QWidget#screenshotViewsColumn { background-color: %1; }")
                .arg(light ? QStringLiteral("#F4F4F4") : QStringLiteral("#000000")));
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        display = new DigitalDisplayWidget(column);
        meter = new DbMeterWidget(column);
        meter->setMinimumHeight(100);
        meter->setMaximumHeight(160);
        auto *chartRoom = new QWidget(column);
        layout->addWidget(display, statistics ? 28 : 86);
        layout->addWidget(meter, 14);
        layout->addWidget(chartRoom, statistics ? 58 : 0);
        chartRoom->setVisible(statistics);
        column->setGeometry(central->rect());
        column->show();
        column->raise();
    }

    ~ViewsColumn() { delete column; }

    // What the page does with its settings and each reading.
    void apply(const QString &unit, bool relative, double reference, double offset, int windowMs,
               const Reading &reading)
    {
        display->setUnit(unit);
        display->setOffset(offset);
        display->setWindowMs(windowMs);
        display->setRelativeValue(reference);
        display->setRelativeMode(relative);
        display->setValue(reading.power);
        display->setPeakValue(reading.peak);
        display->setAverageValue(reading.average);
        meter->setUnit(unit);
        meter->setRelativeMode(relative);
        const double shift = relative ? reference : 0.0;
        meter->setAvgValue(reading.power - shift);
        meter->setMeasuredValue(reading.peak - shift);
        meter->setAverageValue(reading.average - shift);
        // The shell's status text while it measures; it also shows the
        // latest value at once.
        display->setStatus(QCoreApplication::translate("MainWindow", "MEASURING"));
    }

    QPointer<QWidget> column;
    DigitalDisplayWidget *display;
    DbMeterWidget *meter;
};

void shoot(Shooter &shooter, const QString &name, ViewsColumn &views)
{
    // Long enough for the meter's markers to glide to their places.
    shooter.settle(800);
    if (views.meter->property("avgValue").toDouble() == 0.0)
        shooter.fail(name + QStringLiteral(": the meter's markers did not move"));
    shooter.saveMainWindowArea(name);
}

} // namespace

void addContinuousScenes(SceneList &scenes)
{
    struct Look
    {
        const char *name;
        bool statistics;
        const char *unit;
        bool relative;
        double reference;
        double offset;
        int windowMs;
        Reading reading;
    };
    const Look looks[] = {
        {"readout-dbm", false, "dBm", false, 0.0, 1.5, 500, {-23.47, -18.21, -24.96}},
        // A low level: the realtime marker passes under the legend.
        {"readout-low-level", false, "dBm", false, 0.0, 0.0, 500, {-61.38, -58.02, -60.75}},
        {"readout-relative", false, "dBm", true, -20.0, 0.0, 1500, {-23.47, -18.21, -24.96}},
        // Readings about 0 dBm, where the watt prefix changes between mW and
        // µW; with statistics on, as the read-out is when the chart is shown.
        {"readout-watt", true, "Watt", false, 0.0, -3.25, 250, {-0.04, 0.62, -0.35}},
        {"readout-watt-relative", true, "Watt", true, 0.0, 0.0, 60000, {-0.04, 0.62, -0.35}},
        // A level offset takes readings past the sensor's range: six-figure
        // milliwatts and levels below -100 dBm, whose numbers must not lose
        // their leading digits.
        {"readout-watt-high", true, "Watt", false, 0.0, 30.0, 500, {50.2, 51.3, 49.8}},
        {"readout-dbm-low", true, "dBm", false, 0.0, -40.0, 500, {-110.2, -105.3, -112.8}},
    };
    for (const Look &look : looks) {
        scenes.append({QString::fromLatin1(look.name), [look](Shooter &shooter) {
                           ViewsColumn views(shooter.mainWindow(), look.statistics);
                           views.apply(QString::fromLatin1(look.unit), look.relative,
                                       look.reference, look.offset, look.windowMs, look.reading);
                           shoot(shooter, QString::fromLatin1(look.name), views);
                       }});
    }

    // One reading the read-out cannot show (9.91E37, the "not a number" of
    // SCPI meters), then ten ordinary ones while the meter's averaging window
    // still holds it: the value is back at its place, peak and average show
    // no number.
    for (const char *unit : {"dBm", "Watt"}) {
        const QString name
            = QStringLiteral("readout-overload-%1").arg(QString::fromLatin1(unit)).toLower();
        scenes.append({name, [name, unit](Shooter &shooter) {
                           ViewsColumn views(shooter.mainWindow(), false);
                           const QString shownUnit = QString::fromLatin1(unit);
                           views.apply(shownUnit, false, 0.0, 0.0, 500, {-20.0, -19.2, -20.1});
                           // The meter's window of 100 readings (500 ms at 5 ms).
                           std::deque<double> window(100, -20.1);
                           auto read = [&views, &window](double power) {
                               window.pop_front();
                               window.push_back(power);
                               const double peak = *std::max_element(window.begin(), window.end());
                               const double average
                                   = std::accumulate(window.begin(), window.end(), 0.0)
                                   / double(window.size());
                               views.display->setReadings(power, peak, average);
                               views.meter->setAvgValue(power);
                               views.meter->setMeasuredValue(peak);
                               views.meter->setAverageValue(average);
                           };
                           read(9.91e37);
                           for (int i = 0; i < 10; ++i)
                               read(-20.0 - 0.07 * (i % 4));
                           shoot(shooter, name, views);
                       }});
    }
}
