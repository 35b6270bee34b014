#pragma once

// The program's main window on screen over the stand-in, at a given size, in
// its own simulation mode: the chart is first given a history, then runs on
// in real time. Shared by the scenes that show the whole window.

#include <QElapsedTimer>
#include <QSize>
#include <QString>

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

class MainWindowStage
{
public:
    // Statistics on or off as the page is built.
    MainWindowStage(Shooter &shooter, const QSize &size, bool statistics);
    ~MainWindowStage();

    MainWindow *window() const { return m_window.get(); }
    Continuous::Internal::ContinuousWidget *page() const;
    Continuous::Internal::ContinuousSettingsWidget *column() const;

    // Lets the simulation run for a while.
    void run(int ms);
    // Saves the window's frame as "<name>-<suffix>.png".
    void save(const QString &name);
    void stopSimulation();

private:
    Shooter &m_shooter;
    std::unique_ptr<Update::UpdateService> m_updateService;
    std::unique_ptr<MainWindow> m_window;
    // The chart's clock: the simulated history first, then real time.
    qint64 m_clockBase = 0;
    qint64 m_clockHistory = 0;
    QElapsedTimer m_clockRunning;
};
