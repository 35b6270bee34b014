#pragma once

// A scene puts one look on screen over the stand-in main window and saves
// it. Each widget group registers its scenes in a function of its own file;
// main.cpp calls them all.

#include <QString>
#include <QVector>

#include <functional>

class QMainWindow;
class QRect;
class QWidget;

class Shooter
{
public:
    // suffix names the theme and language, as in "dark-en".
    Shooter(QMainWindow *mainWindow, const QString &outputDir, const QString &suffix);

    QMainWindow *mainWindow() const { return m_mainWindow; }

    // Lets animations, timers and repaints run for a while.
    void settle(int ms = 300);

    // Saves the screen area of the main window (with whatever lies on top
    // of it) as "<name>-<suffix>.png"; returns false on failure.
    bool saveMainWindowArea(const QString &name);
    // Saves any area of the screen the same way.
    bool saveArea(const QRect &area, const QString &name);

    // Reports a scene that could not be shot.
    void fail(const QString &why);
    int failures() const { return m_failures; }

private:
    QMainWindow *m_mainWindow;
    QString m_outputDir;
    QString m_suffix;
    int m_failures = 0;
};

struct Scene
{
    QString name;
    std::function<void(Shooter &)> run;
};

using SceneList = QVector<Scene>;

// The widget toolkit's scenes: the question box and the toasts.
void addControlsScenes(SceneList &scenes);

// The touch-input widgets and the numeric keypad.
void addProfileScenes(SceneList &scenes);

// The continuous measurement views: the digital read-out and the dB meter.
void addContinuousScenes(SceneList &scenes);

// The application shell's dialogs: Ethernet connect and configuration, About.
void addShellDialogScenes(SceneList &scenes);

// The toolkit's file dialogs, the on-screen keyboard and the serial port
// settings dialog.
void addPeripheryScenes(SceneList &scenes);
// The update dialog with a prepared package and while none is known.
void addUpdateScenes(SceneList &scenes);
// The statistics chart: absolute, relative, and hours from the buckets.
void addChartScenes(SceneList &scenes);

// The main window's title bar and the minibar.
void addChromeScenes(SceneList &scenes);

// The continuous page with its settings column at the main window's default
// size, the graph dialog and the zeroing overlay.
void addPageScenes(SceneList &scenes);

// The whole main window at its default and at its minimum size.
void addMainWindowScenes(SceneList &scenes);

// The main window's state commands: the question before Save State replaces
// a file.
void addStateScenes(SceneList &scenes);

// The main window's menus open, and the About box over the window.
void addMenuScenes(SceneList &scenes);
