#pragma once

// The program's main window on screen over the stand-in, at a given size, in
// its own simulation mode: the chart is first given a history, then runs on
// in real time. Shared by the scenes that show the whole window.

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class MainWindow;
class Shooter;

namespace Continuous {
namespace Internal {
class ContinuousSettingsWidget;
class ContinuousWidget;
} // namespace Internal
} // namespace Continuous

namespace Update {
class UpdateService;
} // namespace Update

// What the page is to show. The window's start-up applies the power-on
// state, which would undo anything set before it: the stage sets these once
// the window is up, as a user would, and checks them before each shot.
struct PageLook
{
    bool statistics = true;
    // The reference is the reading of the moment relative mode goes on.
    bool relative = false;
    // "dBm" or "Watt".
    QString unit = QStringLiteral("dBm");
};

class MainWindowStage
{
public:
    MainWindowStage(Shooter &shooter, const QSize &size, const PageLook &look = PageLook());
    // The default look with statistics on or off.
    MainWindowStage(Shooter &shooter, const QSize &size, bool statistics);
    ~MainWindowStage();

    MainWindow *window() const { return m_window.get(); }
    Continuous::Internal::ContinuousWidget *page() const;
    Continuous::Internal::ContinuousSettingsWidget *column() const;

    // Lets the simulation run for a while.
    void run(int ms);
    // Saves the window's frame as "<name>-<suffix>.png". A page that does
    // not show the look asked for fails the scene, saying what differs.
    void save(const QString &name);
    void stopSimulation();

    // How the page differs from the look asked for; empty when it shows it.
    QStringList lookDifferences() const;

private:
    void applyLook();

    Shooter &m_shooter;
    PageLook m_look;
    std::unique_ptr<Update::UpdateService> m_updateService;
    std::unique_ptr<MainWindow> m_window;
    // The chart's clock: the simulated history first, then real time.
    qint64 m_clockBase = 0;
    qint64 m_clockHistory = 0;
    QElapsedTimer m_clockRunning;
};
