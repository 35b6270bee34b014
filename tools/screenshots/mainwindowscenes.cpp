// The whole main window with a simulated measurement running, at its
// default size and at its minimum size.

#include "scenes.h"

#include "mainwindowstage.h"
#include "settingsmanager.h"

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
}
