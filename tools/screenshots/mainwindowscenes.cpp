// The whole main window with a simulated measurement running, at its
// default size and at its minimum size, and the toasts after a screenshot
// that was saved and one that could not be.

#include "scenes.h"

#include "configdir.h"
#include "mainwindow.h"
#include "mainwindowstage.h"
#include "settingsmanager.h"
#include "titlebar.h"

#include <QDir>
#include <QFile>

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

    // A screenshot that cannot be written: a file stands where the folder
    // should be.
    scenes.append({QStringLiteral("main-window-screenshot-failed"), [](Shooter &shooter) {
                       const QString images
                           = QDir(applicationDir()).filePath(QStringLiteral("images"));
                       QDir(images).removeRecursively();
                       QFile blocker(images);
                       if (!blocker.open(QIODevice::WriteOnly)) {
                           shooter.fail(QStringLiteral("cannot block the images folder"));
                           return;
                       }
                       blocker.close();
                       MainWindowStage stage(shooter, QSize(850, 580), true);
                       stage.run(1500);
                       emit stage.window()->titleBar()->screenshotClicked();
                       stage.run(600);
                       stage.save(QStringLiteral("main-window-screenshot-failed"));
                       stage.stopSimulation();
                       stage.run(3200);
                       QFile::remove(images);
                   }});
}
