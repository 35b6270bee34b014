// The minibar: its set-up, and the switch between it and the main window.

#include "mainwindow.h"

#include "continuouswidget.h"
#include "minibar.h"
#include "minibarposition.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "simulationdatasource.h"
#include "titlebar.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// The minibar is made without a parent, so hiding the main window does not hide it, and no parent
// deletes it. The meter, the simulation source and the page must exist before this runs, because
// the connections below use them.
void MainWindow::setupMinibar()
{
    m_minibar = new Minibar;
    // No power yet: the page's starting value is no reading, and the minibar
    // shows "- - - -" until the first one arrives.
    m_minibar->setRunning(m_measuring);

    // Readings that arrive after a stop are dropped here as in the views.
    connect(m_device, &PowerMeterDevice::measurementReady, m_minibar,
            [this](double power, double, double) {
                if (takesMeterReadings())
                    m_minibar->setPower(power);
            });
    connect(m_simulationSource, &SimulationDataSource::measurementReady, m_minibar,
            [this](double power, double, double) {
                if (takesSimulatedReadings())
                    m_minibar->setPower(power);
            });

    // One button serves both commands. The main window's own flag decides at the moment of the
    // click; what the minibar currently shows plays no part.
    connect(m_minibar, &Minibar::startStopClicked, this, [this] {
        if (m_measuring)
            stopMeasurement();
        else
            startMeasurement();
    });
    // The minibar builds its control button disabled, so a source that is already available has to
    // be announced now.
    updateMinibarAvailability();

    // Zeroing runs through the page's handler, and the result comes back from the meter straight
    // to the minibar, which then enables its Zero button again.
    connect(m_minibar, &Minibar::zeroClicked, m_continuousWidget,
            &Continuous::Internal::ContinuousWidget::onZeroClicked);
    connect(m_device, &PowerMeterDevice::zeroSensorFinished, m_minibar, &Minibar::zeroFinished);
    // The reference is then taken as for the page's own button.
    connect(m_minibar, &Minibar::setToRefClicked, this,
            [this] { emit m_continuousWidget->toRefClicked(); });
    connect(m_minibar, &Minibar::closeRequested, this, &MainWindow::toggleMinibar);
    connect(m_minibar, &Minibar::exitRequested, this, [this] {
        toggleMinibar();
        // The window is back on screen when it asks the exit question.
        QTimer::singleShot(0, this, [this] { close(); });
    });
}

void MainWindow::updateMinibarAvailability()
{
    if (!m_minibar)
        return;
    // Any one of the three is enough: simulation mode alone enables the button with no meter
    // connected.
    m_minibar->setDeviceAvailable(m_serialConnected || (m_device && m_device->isConnected())
                                  || m_simulationMode);
}

void MainWindow::toggleMinibar()
{
    if (!m_minibar)
        return;
    SettingsManager *settings = SettingsManager::instance();

    if (m_minibar->isVisible()) {
        putMinibarAway();
        // Full screen is tested first, so a window saved with both flags comes back full screen.
        if (m_savedWindowState & Qt::WindowFullScreen) {
            showFullScreen();
        } else if (m_savedWindowState & Qt::WindowMaximized) {
            showMaximized();
        } else {
            if (settings->mainWindowX() >= 0 && settings->mainWindowY() >= 0)
                move(comebackPosition(QPoint(settings->mainWindowX(), settings->mainWindowY()),
                                      m_minibar->screen()));
            showNormal();
        }
        raise();
        activateWindow();
        return;
    }

    m_savedWindowState = windowState();
    m_savedWindowState.setFlag(Qt::WindowFullScreen, isFullScreen());
    m_savedWindowState.setFlag(Qt::WindowMaximized, isMaximized());
    // The corner of a maximized or full-screen window is not the place it returns to when normal,
    // so the position stored earlier is kept then.
    if (!isMaximized() && !isFullScreen()) {
        settings->setMainWindowX(x());
        settings->setMainWindowY(y());
    }
    // Worked out while the window is still on screen, and captured by value for the delayed call.
    const QPoint position = minibarPosition(this, m_minibar);
    hide();
    QTimer::singleShot(0, this, [this, position] {
        // The window may have been brought back in the meantime.
        if (isVisible() || !m_minibar)
            return;
        m_minibar->move(position);
        m_minibar->show();
        m_minibar->raise();
    });
}

// The position is stored before the panel folds in, because folding refits the minibar and may
// move it. The caller must have checked that the minibar exists.
void MainWindow::putMinibarAway()
{
    SettingsManager *settings = SettingsManager::instance();
    settings->setMinibarX(m_minibar->x());
    settings->setMinibarY(m_minibar->y());
    m_minibar->collapseSettingPanel();
    m_minibar->hide();
}

// Collects the work area of each screen and leaves the choice to windowComebackPosition(). Without
// a fallback screen the primary one is used, and with no screen at all an empty rectangle is
// passed.
QPoint MainWindow::comebackPosition(const QPoint &stored, const QScreen *fallback) const
{
    QList<QRect> available;
    for (QScreen *screen : QGuiApplication::screens())
        available << screen->availableGeometry();
    if (!fallback)
        fallback = QGuiApplication::primaryScreen();
    return windowComebackPosition(stored, frameGeometry().size(), m_titleBar->height(), available,
                                  fallback ? fallback->availableGeometry() : QRect());
}

QPoint MainWindow::minibarPosition(QWidget *window, QWidget *minibar)
{
    if (!window || !minibar)
        return QPoint(0, 0);
    minibar->adjustSize();
    // Takes the larger value in each direction: 120 x 60 against a hint of 120 x 72 gives 120 x
    // 72.
    const QSize size = minibar->size().expandedTo(minibar->sizeHint());
    const QRect frame = window->frameGeometry();
    // There is no screen here when the centre of the frame lies outside them all. The native
    // window's screen is tried next, and the primary screen last.
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen && window->windowHandle())
        screen = window->windowHandle()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return minibarPositionFor(frame, size, screen ? screen->availableGeometry() : QRect());
}
