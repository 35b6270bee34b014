// The exit question and the window's own events.

#include "mainwindow.h"

#include "messagedialog.h"
#include "minibar.h"
#include "settingsmanager.h"
#include "statefile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QTimer>

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A restart or an update hand-over has already saved everything.
    if (m_restarting) {
        event->accept();
        return;
    }
    if (isMinimized()) {
        showNormal();
        raise();
        activateWindow();
    }
    if (!MessageDialog::confirm(this, tr("Info"), tr("Whether to exit the application?"))) {
        event->ignore();
        return;
    }
    saveForExit();
    event->accept();
}

void MainWindow::saveForExit()
{
    // A maximised window's size says nothing about the size to come back to.
    if (!isMaximized())
        SettingsManager::instance()->setWindowSize(size());
    saveStateFile(lastStateFilePath(), false, false);
    stopMeasurement();
    if (m_minibar)
        m_minibar->hide();
}

void MainWindow::quitForUpdate()
{
    if (m_restarting)
        return;
    saveForExit();
    setRestarting();
    hide();
    QTimer::singleShot(0, this, [this] {
        if (isSignalConnected(QMetaMethod::fromSignal(&MainWindow::handedOverToUpdate)))
            emit handedOverToUpdate();
        else
            QCoreApplication::exit(0);
    });
}

void MainWindow::changeEvent(QEvent *event)
{
    // The window came back (from the task bar, say) while the minibar stood
    // in for it: the minibar gives way and its place is kept.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && m_minibar
        && m_minibar->isVisible())
        putMinibarAway();
    QMainWindow::changeEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeTestNotice();
}
