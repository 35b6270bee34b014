// State files: the last state and the user's saved states, as the main
// window writes and restores them.

#include "mainwindow.h"

#include "statefile.h"

bool MainWindow::saveStateFile(const QString &path, bool autoReconnect, bool restoreSnapshot)
{
    StateFileWindow window;
    window.width = width();
    window.height = height();
    window.x = x();
    window.y = y();
    window.maximized = isMaximized();
    window.rightPanelVisible = !m_rightPropertyDock->isHidden();
    window.autoReconnect = autoReconnect;
    window.restoreSnapshot = restoreSnapshot;
    return writeStateFile(path, window);
}

void MainWindow::restoreWindowFromLastState()
{
    if (const std::optional<RestoredWindow> window = readStateFileWindow(lastStateFilePath()))
        applyRestoredWindow(*window);
}

void MainWindow::applyRestoredWindow(const RestoredWindow &window)
{
    if (!window.maximized)
        resize(window.size(size()));
    if (window.position)
        move(*window.position);
    if (window.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (window.rightPanelVisible)
        m_rightPropertyDock->setVisible(*window.rightPanelVisible);
    m_autoReconnect = window.autoReconnect;
    m_restoreSnapshot = window.restoreSnapshot;
}
