// The main window as built from an isolated configuration folder: its frame,
// title, exit question, the switch to the minibar and back, the state it
// restores while it is built, and its teardown. Measurements run on the meter
// emulator over TCP.

#include "apptestsupport.h"
#include "configdir.h"
#include "continuoussettingswidget.h"
#include "continuouswidget.h"
#include "framelesshelper.h"
#include "mainwindow.h"
#include "messagedialog.h"
#include "meteremulator.h"
#include "minibar.h"
#include "minibarposition.h"
#include "modaldriver.h"
#include "powermeterdevice.h"
#include "questiondriver.h"
#include "settingsmanager.h"
#include "shelltestsupport.h"
#include "simulationdatasource.h"
#include "statefile.h"
#include "titlebar.h"
#include "updatedialog.h"
#include "updateservice.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// An upper limit only. The waits end as soon as their condition holds, so the full 20 seconds pass
// only in a test that fails.
constexpr int deviceWaitMs = 20000;

QString lastStatePath()
{
    return lastStateFilePath();
}

// Opens Settings.ini itself instead of asking SettingsManager, so a value held only in the
// manager's members does not count as stored. A missing key gives -100, which is no size or
// position expected here; two readings of a missing key still compare as equal.
int storedInt(const ShellAppFolder &folder, const char *key)
{
    QSettings ini(folder.configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat);
    return ini.value(QLatin1String(key), -100).toInt();
}

// Where the size the window starts with comes from.
enum class SizeSource { LastState, Recalled, Settings };

} // namespace

// Lets SizeSource be used as a column type by addColumn and QFETCH. The macro has to stand outside
// any namespace, which is why it follows the closing brace.
Q_DECLARE_METATYPE(SizeSource)

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction_data();
    void construction();
    void titleFollowsTheMeasurement();
    void closeQuestion_data();
    void closeQuestion();
    void restartingClosesWithoutAsking();
    void updateHandOverSavesAndEndsWithoutAsking();
    void minibarRoundTrip_data();
    void minibarRoundTrip();
    void windowComingBackHidesTheMinibar();
    void exitFromTheMinibarAsksFirst();
    void minibarPosition_data();
    void minibarPosition();
    void windowComebackPosition_data();
    void windowComebackPosition();
    void windowComesBackOnAScreen();
    void restoresTheLastWindow();
    void restoredSizeFitsTheDesktop_data();
    void restoredSizeFitsTheDesktop();
    void restoredPositionIsOnAScreen_data();
    void restoredPositionIsOnAScreen();
    void minibarReachesThePage();
    void presetButtonRestoresTheDefault();
    void stateFilesReachTheViews();
    void teardownWithTheMinibarShown();

private:
    MainWindow *newWindow();
    bool connectToMeter(MeterEmulator *emulator);

    std::unique_ptr<ShellAppFolder> m_folder;
    // The window is given a plain pointer to this service. Members are destroyed in reverse order,
    // so the service has to be declared before m_window to outlive it.
    std::unique_ptr<Update::UpdateService> m_service;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindow::initTestCase()
{
    m_folder = std::make_unique<ShellAppFolder>();
}

// The window restores its state while it is built, so everything it reads has to be in order
// before newWindow is called. A last state left by the test before would otherwise decide the size
// and the place of the next window.
void tst_MainWindow::init()
{
    QFile::remove(lastStatePath());
    // The size of a fresh installation: a window closed before stores its own.
    SettingsManager::instance()->setWindowSize(QSize(850, 580));
    useTheme(false);
    m_service = std::make_unique<Update::UpdateService>();
}

// Marking the window as restarting keeps it from asking its exit question, which nobody would
// answer here. The pointer is null when a test has already deleted its window.
void tst_MainWindow::cleanup()
{
    if (m_window)
        m_window->setRestarting();
    // The window goes before the service it points to.
    m_window.reset();
    m_service.reset();
}

// The test object owns the window; callers only borrow the pointer. The new window is built before
// the assignment deletes the one held until then, so a test that needs two in turn resets m_window
// first.
MainWindow *tst_MainWindow::newWindow()
{
    m_window = std::make_unique<MainWindow>(m_service.get());
    // No serial port of this machine is probed.
    m_window->setSerialPortEnumerator([] { return QList<SerialPortRecord>(); });
    return m_window.get();
}

// Expects a window made by newWindow. Returns false when the emulator does not start or no
// connection comes in time. The reading of -12.5 is the one titleFollowsTheMeasurement looks for
// in the minibar.
bool tst_MainWindow::connectToMeter(MeterEmulator *emulator)
{
    if (!emulator->startTcp())
        return false;
    emulator->setReadings({-12.5}, true);
    // Created before the request, so that no signal can be missed between the two.
    QSignalSpy connected(m_window->device(), &PowerMeterDevice::connected);
    m_window->requestEthernet(QStringLiteral("127.0.0.1"), emulator->tcpPort());
    // The state is asked first because the connection may already stand when the request returns.
    // wait counts only signals that come later and would then run into its time limit.
    return m_window->device()->isConnected() || connected.wait(deviceWaitMs);
}

void tst_MainWindow::construction_data()
{
    QTest::addColumn<bool>("light");
    QTest::newRow("dark") << false;
    QTest::newRow("light") << true;
}

void tst_MainWindow::construction()
{
    QFETCH(bool, light);
    useTheme(light);
    MainWindow *window = newWindow();

    QCOMPARE(window->windowFlags(),
             Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                 | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    QVERIFY(!window->windowIcon().isNull());
    // The default size, as far as the desktop holds it (the offscreen one
    // is 800 x 600) and the minimum allows.
    const QSize desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry().size();
    // On a desktop of 800 x 600 the size 850 x 580 is first cut to 800 x 580 and then widened to
    // the minimum, which gives 824 x 580. The minimum comes last and so wins over the desktop.
    QCOMPARE(window->size(), QSize(850, 580).boundedTo(desktop).expandedTo(QSize(824, 530)));
    QCOMPARE(window->minimumSize(), QSize(824, 530));
    QCOMPARE(window->menuWidget(), window->titleBar());
    QCOMPARE(window->titleBar()->parentWidget(), window);
    QCOMPARE(window->frameSupport()->titleBarHeight(), 40);
    QCOMPARE(window->frameSupport()->parent(), window);

    auto *splitter = window->findChild<QSplitter *>(QStringLiteral("contentSplitter"));
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Horizontal);
    QCOMPARE(splitter->handleWidth(), 1);
    QWidget *dock = window->rightPropertyDock();
    QCOMPARE(dock->objectName(), QStringLiteral("rightPropertyDock"));
    QCOMPARE(dock->minimumWidth(), 130);
    QCOMPARE(dock->maximumWidth(), 130);
    // The upper margin depends on the theme, so the theme has to be set before the window is
    // built.
    QCOMPARE(dock->layout()->contentsMargins(),
             light ? QMargins(0, 0, 0, 0) : QMargins(0, 8, 0, 0));
    QCOMPARE(window->centralWidget()->layout()->contentsMargins(), QMargins());

    // The page in the splitter, its settings column in the right panel.
    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    QCOMPARE(page->objectName(), QStringLiteral("continuousWidget"));
    QWidget *pageHolder = page->parentWidget();
    QCOMPARE(pageHolder->objectName(), QStringLiteral("continuousPage"));
    QCOMPARE(pageHolder->parentWidget(), splitter);
    QCOMPARE(pageHolder->layout()->contentsMargins(), QMargins(0, 8, 15, 6));
    QCOMPARE(pageHolder->layout()->spacing(), 2);
    QCOMPARE(page->settingsPanel()->parentWidget(), dock);
    QCOMPARE(page->status(), QStringLiteral("Disconnected"));

    QCOMPARE(window->device()->parent(), window);
    QCOMPARE(window->simulationSource()->parent(), window);
    QVERIFY(!window->device()->isConnected());
    // Looks at direct children only, as the widgets inside the window may have timers of their
    // own. The window's single timer must be idle while nothing is measured.
    const QList<QTimer *> timers
        = window->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first()->interval(), 200);
    QVERIFY(!timers.first()->isActive());

    // The minibar is a window of its own, hidden until asked for.
    Minibar *minibar = window->minibar();
    QVERIFY(minibar);
    // Without a parent the minibar is not deleted by Qt together with the window. The window has
    // to see to it, which teardownWithTheMinibarShown checks.
    QVERIFY(!minibar->parent());
    QVERIFY(!minibar->isVisible());

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The title bar's controls are client areas of the frameless support.
    for (QWidget *control : window->titleBar()->clientWidgets()) {
        // A hidden control takes no clicks, and its place says nothing about the frame.
        if (!control->isVisible())
            continue;
        const QPoint centre = control->mapTo(window, control->rect().center());
        // An empty result means that the point does not belong to the frame. If a button's centre
        // did, pressing it would move or resize the window instead.
        QVERIFY2(!window->frameSupport()->hitTest(centre), qPrintable(control->objectName()));
    }
    // The title bar is 40 high, so a point at 60 lies in the page below it and must not act as
    // frame either.
    QVERIFY(!window->frameSupport()->hitTest(QPoint(window->width() / 2, 60)));
}

// Walks through the ways to start and stop: the title bar, a new connection and the minibar.
// Signals are emitted in place of button presses, and the title has to follow each change at once.
void tst_MainWindow::titleFollowsTheMeasurement()
{
    MainWindow *window = newWindow();
    window->show();
    const QString stopped = QStringLiteral("Corvalis - Continuous - Stopped");
    QCOMPARE(window->windowTitle(), stopped);

    // Without a meter (and without simulation) nothing starts.
    emit window->titleBar()->startClicked();
    QVERIFY(!window->isMeasuring());
    QCOMPARE(window->windowTitle(), stopped);

    // A connection starts the measurement at once.
    MeterEmulator emulator;
    QVERIFY(connectToMeter(&emulator));
    QVERIFY(window->isMeasuring());
    const QString running = QStringLiteral("Corvalis - Continuous - Running");
    QCOMPARE(window->windowTitle(), running);
    emit window->titleBar()->stopClicked();
    // Only the measurement ends. The connection stays, so the next start works without a new
    // request.
    QVERIFY(!window->isMeasuring());
    QCOMPARE(window->windowTitle(), stopped);
    emit window->titleBar()->startClicked();
    QVERIFY(window->isMeasuring());
    QCOMPARE(window->windowTitle(), running);
    // The minibar shows the readings while the measurement runs.
    QTRY_VERIFY_WITH_TIMEOUT(window->minibar()->displayText().contains(QLatin1String("-12.5")),
                             deviceWaitMs);

    emit window->minibar()->startStopClicked();
    QVERIFY(!window->isMeasuring());
    QCOMPARE(window->windowTitle(), stopped);
    // Readings queued before the stop change nothing afterwards.
    emulator.setReadings({-40.0}, true);
    // A fixed wait is needed here because something is expected not to happen. A check that
    // retries until it holds would pass at once, before a late reading could arrive.
    QTest::qWait(200);
    QVERIFY(!window->minibar()->displayText().contains(QLatin1String("-40")));
}

void tst_MainWindow::closeQuestion_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("declined") << false << false;
    QTest::newRow("confirmed") << true << false;
    QTest::newRow("confirmed while maximised") << true << true;
}

void tst_MainWindow::closeQuestion()
{
    QFETCH(bool, confirm);
    QFETCH(bool, maximised);
    MainWindow *window = newWindow();
    window->show();
    // Differs from the 850 x 580 that init stores, so a size written on closing can be told from
    // the old one.
    window->resize(900, 560);
    if (maximised)
        window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    MeterEmulator emulator;
    QVERIFY(connectToMeter(&emulator));
    window->startMeasurement();
    QVERIFY(window->isMeasuring());
    // Taken before closing, to show later that a declined or maximised close leaves the stored
    // width alone.
    const int widthBefore = storedInt(*m_folder, "APP/WindowWidth");

    Question question;
    // Set up before close, because close does not return until the question has been answered.
    answerQuestion(&question, confirm);
    // close returns false when the window refuses its close event, as it does when the user
    // declines.
    const bool closed = window->close();

    QVERIFY(!question.gaveUp);
    QCOMPARE(question.asked, 1);
    QCOMPARE(question.title, QStringLiteral("Info"));
    QCOMPARE(question.text, QStringLiteral("Whether to exit the application?"));
    QCOMPARE(closed, confirm);
    QCOMPARE(window->isVisible(), !confirm);
    // Declining leaves everything running as it was.
    QCOMPARE(window->isMeasuring(), !confirm);
    QCOMPARE(QFile::exists(lastStatePath()), confirm);
    if (!confirm) {
        QCOMPARE(storedInt(*m_folder, "APP/WindowWidth"), widthBefore);
        return;
    }
    const std::optional<RestoredWindow> saved = readStateFileWindow(lastStatePath());
    QVERIFY(saved);
    QCOMPARE(saved->maximized, maximised);
    QCOMPARE(saved->rightPanelVisible, std::optional<bool>(true));
    // An ordinary exit asks for neither a new connection nor a snapshot at the next start.
    QVERIFY(!saved->autoReconnect);
    QVERIFY(!saved->restoreSnapshot);
    // The size of a maximised window is that of the screen. Stored as the normal size it would
    // replace the one the user chose, so the settings keep what they had.
    if (maximised) {
        QCOMPARE(storedInt(*m_folder, "APP/WindowWidth"), widthBefore);
    } else {
        QCOMPARE(saved->width, std::optional<int>(900));
        QCOMPARE(storedInt(*m_folder, "APP/WindowWidth"), 900);
        QCOMPARE(storedInt(*m_folder, "APP/WindowHeight"), 560);
        QCOMPARE(SettingsManager::instance()->windowSize(), QSize(900, 560));
    }
}

void tst_MainWindow::restartingClosesWithoutAsking()
{
    MainWindow *window = newWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->setRestarting();
    QVERIFY(window->isRestarting());

    Question question;
    // Ready to decline: a question that came up against expectation would be counted and would
    // also keep the window open.
    answerQuestion(&question, false, 30);
    QVERIFY(window->close());
    // Waits until the driver has stopped looking. Only then does a count of zero mean that no
    // question came, and only then may the local variable it points to go out of scope.
    QTRY_VERIFY(question.gaveUp);
    QCOMPARE(question.asked, 0);
    // The restart has written the last state itself.
    QVERIFY(!QFile::exists(lastStatePath()));
}

// The update asks the main window to end through the dialog's signal. The window then saves,
// stops, hides and reports with handedOverToUpdate, with no question in between.
void tst_MainWindow::updateHandOverSavesAndEndsWithoutAsking()
{
    MainWindow *window = newWindow();
    window->show();
    window->resize(900, 560);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    MeterEmulator emulator;
    QVERIFY(connectToMeter(&emulator));
    window->startMeasurement();
    QVERIFY(window->isMeasuring());
    // Removes whatever was written so far, so that the file read below can come only from the
    // hand-over.
    QFile::remove(lastStatePath());

    QSignalSpy handedOver(window, &MainWindow::handedOverToUpdate);
    window->showUpdateDialog();
    // A QPointer becomes null if the window deletes the dialog during the hand-over, where a plain
    // pointer would be left dangling.
    QPointer<Update::UpdateDialog> dialog = window->findChild<Update::UpdateDialog *>();
    QVERIFY(dialog);
    Question question;
    answerQuestion(&question, false, 30);
    // The maintenance tool has started and waits for the program to end.
    emit dialog->quitRequested();
    // The signal is expected after quitRequested has returned, so the event loop has to run for
    // it.
    QVERIFY(handedOver.wait(deviceWaitMs));
    QTRY_VERIFY(question.gaveUp);
    QCOMPARE(question.asked, 0);

    // Saved as on a confirmed exit, with nothing left running.
    QVERIFY(window->isRestarting());
    QVERIFY(!window->isVisible());
    QVERIFY(!window->isMeasuring());
    const std::optional<RestoredWindow> saved = readStateFileWindow(lastStatePath());
    QVERIFY(saved);
    // The saved width is that of the visible window, although the window is hidden by the time
    // this is read.
    QCOMPARE(saved->width, std::optional<int>(900));
    QVERIFY(!saved->autoReconnect);
    QVERIFY(!saved->restoreSnapshot);
    QCOMPARE(storedInt(*m_folder, "APP/WindowWidth"), 900);

    // A second word of the dialog changes nothing.
    QFile::remove(lastStatePath());
    window->quitForUpdate();
    // Gives a second signal time to arrive, since the first one also came only from the event
    // loop.
    QTest::qWait(50);
    QCOMPARE(handedOver.count(), 1);
    QVERIFY(!QFile::exists(lastStatePath()));
}

void tst_MainWindow::minibarRoundTrip_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal window") << false;
    QTest::newRow("maximised window") << true;
}

// Goes to the minibar and back once, and checks that each window finds its place again and that
// both places are stored.
void tst_MainWindow::minibarRoundTrip()
{
    QFETCH(bool, maximised);
    SettingsManager *settings = SettingsManager::instance();
    MainWindow *window = newWindow();
    window->show();
    window->move(60, 40);
    if (maximised)
        window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The window system may report the maximised state later, so the test has to wait before it
    // computes a position from the frame.
    QTRY_COMPARE(window->isMaximized(), maximised);
    // Computed while the window is still on screen, because the switch hides it.
    const QPoint expected = MainWindow::minibarPosition(window, window->minibar());

    // Title bar button: the minibar takes the window's place.
    emit window->titleBar()->minibarClicked();
    QVERIFY(!window->isVisible());
    Minibar *minibar = window->minibar();
    QTRY_VERIFY(minibar->isVisible());
    QCOMPARE(minibar->pos(), expected);
    // A maximised window's position is not compared: it is that of the screen, not a place the
    // user chose.
    if (!maximised) {
        QCOMPARE(settings->mainWindowX(), 60);
        QCOMPARE(settings->mainWindowY(), 40);
    }

    // Its restore button brings the window back as it was.
    minibar->move(100, 120);
    emit minibar->closeRequested();
    QVERIFY(!minibar->isVisible());
    QVERIFY(window->isVisible());
    QCOMPARE(settings->minibarX(), 100);
    QCOMPARE(settings->minibarY(), 120);
    // The place is written to the file as soon as the minibar is left, not only when the program
    // ends.
    QCOMPARE(storedInt(*m_folder, "APP/MinibarX"), 100);
    QTRY_COMPARE(window->isMaximized(), maximised);
    if (!maximised)
        QCOMPARE(window->pos(), QPoint(60, 40));
}

// The minibar and the window must not be on screen together, whichever way the window returns.
void tst_MainWindow::windowComingBackHidesTheMinibar()
{
    SettingsManager *settings = SettingsManager::instance();
    MainWindow *window = newWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->toggleMinibar();
    Minibar *minibar = window->minibar();
    QTRY_VERIFY(minibar->isVisible());
    // A place of its own, so that the stored values can be told from where the window had put the
    // minibar.
    minibar->move(70, 90);

    // Brought back some other way than through the minibar.
    window->showMaximized();
    QTRY_VERIFY(!minibar->isVisible());
    // Leaving by this route has to store the minibar's place just as its own restore button does.
    QCOMPARE(settings->minibarX(), 70);
    QCOMPARE(settings->minibarY(), 90);
    QVERIFY(!minibar->isExpanded());
}

void tst_MainWindow::exitFromTheMinibarAsksFirst()
{
    MainWindow *window = newWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->toggleMinibar();
    QTRY_VERIFY(window->minibar()->isVisible());

    Question question;
    // Declined, so that the window is still there for the checks that follow.
    answerQuestion(&question, false);
    emit window->minibar()->exitRequested();
    // The window is back on screen when the question comes.
    QVERIFY(window->isVisible());
    // The question comes only after the signal's handler has returned. The visible window is
    // checked first, so the order of the two is tested as well.
    QTRY_COMPARE(question.asked, 1);
    QVERIFY(window->isVisible());
    QVERIFY(!window->minibar()->isVisible());
}

// The top right corners of both windows are to meet, so x is the frame's left plus its width minus
// the width of the minibar: 100 + 850 - 120 = 830. The result is then kept inside the available
// area.
void tst_MainWindow::minibarPosition_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QSize>("minibar");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 1280, 800);
    const QSize bar(120, 72);
    QTest::newRow("inside the screen: top right corners meet")
        << QRect(100, 50, 850, 580) << bar << screen << QPoint(830, 50);
    // 700 + 850 - 120 gives 1430, but the last place that fits on the screen is 1280 - 120 = 1160.
    QTest::newRow("window past the right edge")
        << QRect(700, 50, 850, 580) << bar << screen << QPoint(1160, 50);
    QTest::newRow("window above the top")
        << QRect(100, -30, 850, 580) << bar << screen << QPoint(830, 0);
    // The lowest place that fits is 800 - 72 = 728.
    QTest::newRow("window below the bottom")
        << QRect(100, 780, 850, 580) << bar << screen << QPoint(830, 728);
    // -900 + 850 - 120 gives -170, which is moved to the left edge.
    QTest::newRow("window left of the screen")
        << QRect(-900, 50, 850, 580) << bar << screen << QPoint(0, 50);
    QTest::newRow("second screen to the right")
        << QRect(2000, 100, 850, 580) << bar << QRect(1280, 0, 1920, 1080) << QPoint(2730, 100);
    QTest::newRow("area with a panel on top")
        << QRect(100, 0, 850, 580) << bar << QRect(0, 30, 1280, 770) << QPoint(830, 30);
    // The right limit would be 300 - 500 = -200, left of the area itself. The left and top edges
    // take precedence, so the start of the minibar stays in reach.
    QTest::newRow("minibar larger than the area: left and top win")
        << QRect(0, 0, 400, 300) << QSize(500, 400) << QRect(0, 0, 300, 200) << QPoint(0, 0);
    // An empty area gives no limits, so the plain result of 1430 and -30 is kept.
    QTest::newRow("no known screen: not clamped")
        << QRect(700, -30, 850, 580) << bar << QRect() << QPoint(1430, -30);
}

void tst_MainWindow::minibarPosition()
{
    QFETCH(QRect, frame);
    QFETCH(QSize, minibar);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    QCOMPARE(minibarPositionFor(frame, minibar, available), expected);

    // With no window to measure, the position is the origin.
    QCOMPARE(MainWindow::minibarPosition(nullptr, nullptr), QPoint(0, 0));
}

// A stored place is kept while enough of the title band lies on one of the areas to take hold of
// it. Otherwise the window is moved into the fallback area. The test uses a window of 850 x 580
// with a band 40 high.
void tst_MainWindow::windowComebackPosition_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QList<QRect>>("available");
    QTest::addColumn<QRect>("fallback");
    QTest::addColumn<QPoint>("expected");

    const QRect left(0, 0, 1280, 800);
    const QRect right(1280, 0, 1920, 1080);
    QTest::newRow("on its screen")
        << QPoint(100, 50) << QList<QRect> {left} << left << QPoint(100, 50);
    QTest::newRow("on the second screen")
        << QPoint(1500, 100) << QList<QRect> {left, right} << left << QPoint(1500, 100);
    // 1280 - 1200 leaves 80 pixels of the band on the screen, which is enough, so the window is
    // not moved although most of it is outside.
    QTest::newRow("partly off, title band still to hand")
        << QPoint(1200, 700) << QList<QRect> {left} << left << QPoint(1200, 700);
    // The last x at which the whole window fits is 1280 - 850 = 430. The stored y of 100 fits
    // already and is kept.
    QTest::newRow("second screen unplugged")
        << QPoint(1500, 100) << QList<QRect> {left} << left << QPoint(430, 100);
    // The band covers -60 to -20 and cannot be reached, although most of the window is on the
    // screen.
    QTest::newRow("title band above the screen")
        << QPoint(100, -60) << QList<QRect> {left} << left << QPoint(100, 0);
    // Only 1280 - 1250 = 30 pixels of the band are left, too few to count.
    QTest::newRow("only a sliver of the band left")
        << QPoint(1250, 100) << QList<QRect> {left} << left << QPoint(430, 100);
    // 800 - 850 and 500 - 580 are both negative, so the window starts at the corner of the area,
    // where its title bar can be seen.
    QTest::newRow("larger than the area: top and left win")
        << QPoint(5000, 5000) << QList<QRect> {QRect(0, 0, 800, 500)} << QRect(0, 0, 800, 500)
        << QPoint(0, 0);
    QTest::newRow("no known area")
        << QPoint(5000, 5000) << QList<QRect>() << QRect() << QPoint(5000, 5000);
}

void tst_MainWindow::windowComebackPosition()
{
    QFETCH(QPoint, stored);
    QFETCH(QList<QRect>, available);
    QFETCH(QRect, fallback);
    QFETCH(QPoint, expected);
    // The leading colons are needed: inside this class the plain name means the test function,
    // which hides the free function of the same name.
    QCOMPARE(::windowComebackPosition(stored, QSize(850, 580), 40, available, fallback), expected);
}

void tst_MainWindow::windowComesBackOnAScreen()
{
    SettingsManager *settings = SettingsManager::instance();
    MainWindow *window = newWindow();
    window->show();
    window->move(60, 40);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    emit window->titleBar()->minibarClicked();
    Minibar *minibar = window->minibar();
    QTRY_VERIFY(minibar->isVisible());

    // The window's place was on a monitor that has gone meanwhile.
    settings->setMainWindowX(5000);
    settings->setMainWindowY(4000);
    emit minibar->closeRequested();
    QVERIFY(window->isVisible());
    // The minibar is on screen when the window returns, so its screen is the one where the user is
    // looking.
    const QRect area = minibar->screen()->availableGeometry();
    QVERIFY2(area.contains(window->frameGeometry().topLeft()),
             qPrintable(QStringLiteral("%1,%2").arg(window->x()).arg(window->y())));
}

void tst_MainWindow::restoresTheLastWindow()
{
    // Within the offscreen desktop (800 x 600) as far as the window's
    // minimum width of 824 allows.
    StateFileWindow saved;
    saved.width = 824;
    saved.height = 560;
    saved.x = 30;
    saved.y = 20;
    // A closed panel, since a window without a last state has it open; the restored value can then
    // be told from the default.
    saved.rightPanelVisible = false;
    // Set to true here and expected to be false after the next save: the flags of a saved file
    // come from the call, not from the file read before.
    saved.autoReconnect = true;
    QVERIFY(writeStateFile(lastStatePath(), saved));

    MainWindow *window = newWindow();
    QCOMPARE(window->size(), QSize(824, 560));
    // Size and position are in place before the window is shown, so it does not appear elsewhere
    // first and then jump.
    QCOMPARE(window->pos(), QPoint(30, 20));
    // The window has not been shown yet, so isVisible would be false for an open panel too.
    // isHidden tells whether it was hidden on purpose.
    QVERIFY(window->rightPropertyDock()->isHidden());

    // Written back as it stands.
    QVERIFY(window->saveStateFile(lastStatePath(), false, true));
    const std::optional<RestoredWindow> again = readStateFileWindow(lastStatePath());
    QVERIFY(again);
    QCOMPARE(again->width, std::optional<int>(824));
    QCOMPARE(again->height, std::optional<int>(560));
    QCOMPARE(again->position, std::optional<QPoint>(QPoint(30, 20)));
    QCOMPARE(again->rightPanelVisible, std::optional<bool>(false));
    // Follows the second argument of saveStateFile; the snapshot flag below follows the third.
    QVERIFY(!again->autoReconnect);
    QVERIFY(again->restoreSnapshot);

    // A maximised window comes back maximised.
    saved.maximized = true;
    QVERIFY(writeStateFile(lastStatePath(), saved));
    // The first window has to go before the second is built. Its end must leave the file just
    // written as it is, because the next window starts from it.
    m_window.reset();
    window = newWindow();
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    window->show();
    QTRY_VERIFY(window->isMaximized());
}

// The three sources stand for three paths into the window: the last state and the settings are
// read while it is built, a recalled file is loaded into a window that already exists.
void tst_MainWindow::restoredSizeFitsTheDesktop_data()
{
    QTest::addColumn<SizeSource>("from");
    QTest::addColumn<QSize>("stored");

    // Left by a larger desktop, or edited by hand.
    QTest::newRow("at start, 40000 x 30000") << SizeSource::LastState << QSize(40000, 30000);
    QTest::newRow("at start, 60000 x 60000") << SizeSource::LastState << QSize(60000, 60000);
    QTest::newRow("at start, wider only") << SizeSource::LastState << QSize(40000, 560);
    QTest::newRow("at start, below the minimum") << SizeSource::LastState << QSize(300, 200);
    QTest::newRow("recalled, 40000 x 30000") << SizeSource::Recalled << QSize(40000, 30000);
    // No last state: the size the settings keep from the last close.
    QTest::newRow("settings, 40000 x 30000") << SizeSource::Settings << QSize(40000, 30000);
    QTest::newRow("settings, taller only") << SizeSource::Settings << QSize(850, 30000);
}

void tst_MainWindow::restoredSizeFitsTheDesktop()
{
    QFETCH(SizeSource, from);
    QFETCH(QSize, stored);

    StateFileWindow saved;
    saved.width = stored.width();
    saved.height = stored.height();
    const QString userFile = QDir(dataDir()).filePath(QStringLiteral("state_large.xml"));
    // The last state takes precedence over the settings. None is written in these rows, and init
    // has removed any older one, so the window falls back to the stored size.
    if (from == SizeSource::Settings)
        SettingsManager::instance()->setWindowSize(stored);
    else
        QVERIFY(writeStateFile(from == SizeSource::Recalled ? userFile : lastStatePath(), saved));

    MainWindow *window = newWindow();
    if (from == SizeSource::Recalled)
        QVERIFY(window->loadStateFile(userFile, true));

    // No larger than the screens together, no smaller than the minimum.
    const QSize desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry().size();
    // On a desktop of 800 x 600, 40000 x 560 becomes 800 x 560 and then 824 x 560. A stored 300 x
    // 200 is raised to the minimum of 824 x 530.
    const QSize expected = stored.boundedTo(desktop).expandedTo(window->minimumSize());
    QCOMPARE(window->size(), expected);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Compared again because showing a window activates its layouts and can change its size.
    QCOMPARE(window->size(), expected);

    // A recalled file is the last state now, and the next start takes that.
    if (from == SizeSource::Recalled) {
        const std::optional<RestoredWindow> last = readStateFileWindow(lastStatePath());
        QVERIFY(last);
        // The file now holds the size as fitted, not the 40000 x 30000 that was recalled.
        QCOMPARE(last->size(QSize()), expected);
    }
}

void tst_MainWindow::restoredPositionIsOnAScreen_data()
{
    QTest::addColumn<bool>("recalled");
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("kept");

    // The offscreen desktop is one screen of 800 x 600 at the origin.
    QTest::newRow("on the screen") << false << QPoint(30, 20) << true;
    // From x = 600 there are 200 pixels of the title band on the screen, and at y = 500 its full
    // height of 40, so the place is kept.
    QTest::newRow("partly off, title band still to hand") << false << QPoint(600, 500) << true;
    QTest::newRow("on a monitor that has gone") << false << QPoint(1500, 100) << false;
    QTest::newRow("below the screen") << false << QPoint(30, 2000) << false;
    QTest::newRow("far beyond every screen") << false << QPoint(100000, 100000) << false;
    QTest::newRow("recalled, far beyond every screen") << true << QPoint(100000, 100000) << false;
}

void tst_MainWindow::restoredPositionIsOnAScreen()
{
    QFETCH(bool, recalled);
    QFETCH(QPoint, stored);
    QFETCH(bool, kept);

    StateFileWindow saved;
    saved.width = 824;
    saved.height = 560;
    saved.x = stored.x();
    saved.y = stored.y();
    const QString userFile = QDir(dataDir()).filePath(QStringLiteral("state_far.xml"));
    QVERIFY(writeStateFile(recalled ? userFile : lastStatePath(), saved));

    MainWindow *window = newWindow();
    // A recalled file has to be checked in the same way as the last state, though it is applied
    // after the window has been built.
    if (recalled)
        QVERIFY(window->loadStateFile(userFile, true));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Where it was when its title bar is still there to take hold of;
    // otherwise on the screen, so that the user sees it.
    const QRect area = window->screen()->availableGeometry();
    // A kept place has to match exactly. For a corrected one it is enough that the top left corner
    // is on the screen.
    if (kept)
        QCOMPARE(window->pos(), stored);
    else
        QVERIFY2(area.contains(window->frameGeometry().topLeft()),
                 qPrintable(QStringLiteral("%1,%2").arg(window->x()).arg(window->y())));
}

// The minibar has no measuring logic of its own in these steps: its signals have to arrive at the
// page, as if the user had pressed the button there.
void tst_MainWindow::minibarReachesThePage()
{
    MainWindow *window = newWindow();
    window->show();
    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    QSignalSpy toRef(page, &Continuous::Internal::ContinuousWidget::toRefClicked);
    emit window->minibar()->setToRefClicked();
    QCOMPARE(toRef.size(), 1);

    // Zeroing runs behind the page's overlay; without a meter it fails.
    emit window->minibar()->zeroClicked();
    // The overlay is expected as soon as the signal returns, without waiting.
    QVERIFY(page->busyOverlay());
    // It has to disappear after a failure as well, or the page would stay blocked.
    QTRY_VERIFY_WITH_TIMEOUT(!page->busyOverlay(), deviceWaitMs);
}

void tst_MainWindow::presetButtonRestoresTheDefault()
{
    SettingsManager *settings = SettingsManager::instance();
    MainWindow *window = newWindow();
    window->show();
    // The values set here all differ from the defaults checked below, so the preset has something
    // to undo in each of them.
    settings->setFrequencyUnit(QStringLiteral("MHz"));
    settings->setFrequency(2400);
    settings->setOffset(-3.5);
    settings->setGate(20);
    settings->setUnit(QStringLiteral("Watt"));
    // Each of those changes rewrote it.
    QVERIFY(QFile::remove(lastStatePath()));

    emit window->titleBar()->presetClicked();
    QCOMPARE(settings->frequency(), 1.0);
    QCOMPARE(settings->frequencyUnit(), QStringLiteral("GHz"));
    QCOMPARE(settings->offset(), 0.0);
    QCOMPARE(settings->gate(), 5);
    QCOMPARE(settings->windowMs(), 500);
    QCOMPARE(settings->graphConfig().lineWidth, 2);
    // The views show it and the last state holds it.
    Continuous::Internal::ContinuousWidget *page = window->continuousWidget();
    // Asked of the page itself, since correct settings alone would not show that the view has
    // followed them.
    QCOMPARE(page->unit(), QStringLiteral("dBm"));
    QCOMPARE(page->gate(), 5);
    QCOMPARE(page->frequencyUnit(), QStringLiteral("GHz"));
    QVERIFY(QFile::exists(lastStatePath()));
}

void tst_MainWindow::stateFilesReachTheViews()
{
    SettingsManager *settings = SettingsManager::instance();
    MainWindow *window = newWindow();
    window->show();
    window->resize(824, 590);
    settings->setOffset(7.25);
    settings->setGate(40);
    settings->setStatistics(false);
    const QString userFile = QDir(dataDir()).filePath(QStringLiteral("state_user.xml"));
    QVERIFY(window->saveStateFile(userFile, false, false));

    // Moves the settings away from what was just saved. Without this the recall could do nothing
    // and the test would still pass.
    window->applyDefaultPreset(false);
    QFile::remove(lastStatePath());
    // Differs from the saved 824 x 590, so the size expected after the recall can come only from
    // the file.
    window->resize(850, 560);
    QCOMPARE(window->continuousWidget()->offset(), 0.0);

    // A user's file: settings, window and views, and it becomes the last
    // state.
    QVERIFY(window->loadStateFile(userFile, true));
    QCOMPARE(settings->offset(), 7.25);
    QCOMPARE(settings->gate(), 40);
    QCOMPARE(window->continuousWidget()->offset(), 7.25);
    QCOMPARE(window->continuousWidget()->gate(), 40);
    QVERIFY(!window->continuousWidget()->statisticsEnabled());
    QCOMPARE(window->size(), QSize(824, 590));
    QVERIFY(QFile::exists(lastStatePath()));

    // Recalling the last state itself does not write it again.
    QFile::remove(userFile);
    // Needs the last state to be there, which the recall above has just written.
    QVERIFY(QFile::copy(lastStatePath(), userFile));
    const QDateTime written = QFileInfo(lastStatePath()).lastModified();
    // Lets the clock move on, so that a file written again would get a later time than the one
    // noted.
    QTest::qWait(20);
    QVERIFY(window->loadStateFile(lastStatePath(), true));
    QCOMPARE(QFileInfo(lastStatePath()).lastModified(), written);

    // A damaged file changes nothing.
    QFile damaged(userFile);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The element is never closed, so the text breaks off inside valid-looking XML. The offset of
    // 1 comes before the break and must not be applied, which the check for 7.25 shows.
    damaged.write("<PowerMeterState><Continuous offset=\"1\"");
    damaged.close();
    // The warning is expected: Qt Test fails the function if it does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid state file:")));
    QVERIFY(!window->loadStateFile(userFile, true));
    QCOMPARE(settings->offset(), 7.25);
    // The settings object is shared by all tests and init does not reset this value, so it is put
    // back here.
    settings->setStatistics(true);
}

void tst_MainWindow::teardownWithTheMinibarShown()
{
    MainWindow *window = newWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->toggleMinibar();
    // Becomes null when the minibar is deleted, which is how the test sees that the window has
    // taken it along.
    QPointer<Minibar> minibar = window->minibar();
    QTRY_VERIFY(minibar && minibar->isVisible());

    // Closing the minibar for good must not bring up the exit question of a
    // window that is going away.
    Question question;
    // Set to confirm; the answer itself does not matter, because the count must stay at zero.
    answerQuestion(&question, true, 30);
    // Deletes the window without setRestarting, which cleanup would otherwise call first. The
    // window has to stay silent by itself here.
    m_window.reset();
    QVERIFY(!minibar);
    QTRY_VERIFY(question.gaveUp);
    QCOMPARE(question.asked, 0);
}

// Supplies main with a QApplication, which the widgets need before the first of them is built. The
// moc output follows because the test class is declared in this source file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
