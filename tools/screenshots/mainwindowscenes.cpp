// The whole main window with a simulated measurement running, at its
// default size and at its minimum size, and the toast after a screenshot.

#include "scenes.h"

#include "mainwindow.h"
#include "mainwindowstage.h"
#include "settingsmanager.h"
#include "titlebar.h"

void addMainWindowScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("main-window"), [](Shooter &shooter) {
                       MainWindowStage stage(shooter, QSize(850, 580), true);
                       stage.run(2500);
                       stage.save(QStringLiteral("main-window"));
                   }});
    scenes.append({QStringLiteral("main-window-minimum"), [](Shooter &shooter) {
                       MainWindowStage stage(shooter, SettingsManager::instance()->minimumSize(),
                                             true);
                       stage.run(2500);
                       stage.save(QStringLiteral("main-window-minimum"));
                   }});

    // The title bar's screenshot button; the toast names the file.
    scenes.append({QStringLiteral("main-window-screenshot"), [](Shooter &shooter) {
                       MainWindowStage stage(shooter, QSize(850, 580), true);
                       stage.run(1500);
                       emit stage.window()->titleBar()->screenshotClicked();
                       // The toast slides in within 100 ms and stays three seconds.
                       stage.run(600);
                       stage.save(QStringLiteral("main-window-screenshot"));
                       stage.stopSimulation();
                       stage.run(3200);
                   }});
}
