// The main window's title bar: menus folding into the overflow button, the
// start/stop button, window dragging and maximising, and the theme.

#include "apptestsupport.h"
#include "titlebar.h"
#include "titlebaroverflow.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The order matters: File comes first and Help last, so Help is the first menu to go into the
// overflow button. Tests compare these texts with their mnemonic marks, so "&File" and "File" do
// not match.
const QStringList menuTexts {QStringLiteral("&File"), QStringLiteral("&Device"),
                             QStringLiteral("&System"), QStringLiteral("&Help")};

// Gives each menu one entry, so that the File menu has something to show when the double-click
// test pops it up.
void addMenus(TitleBar *titleBar)
{
    for (const QString &text : menuTexts) {
        QMenu *menu = titleBar->menuBar()->addMenu(text);
        menu->addAction(QStringLiteral("Item of ") + text);
    }
}

QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (const QAction *action : actions)
        list << action->text();
    return list;
}

// Searches the whole widget tree below the parent, not just its direct children. A missing or
// wrongly typed child ends the test program through qFatal, so callers use the result without a
// null check.
template<typename T> T *child(const QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// Runs `onEvent` for every event of `type` that `object` receives.
class EventWatch : public QObject
{
public:
    EventWatch(QObject *object, QEvent::Type type, std::function<void()> onEvent)
        : m_type(type)
        , m_onEvent(std::move(onEvent))
    {
        object->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_onEvent();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_onEvent;
};

// Runs `step` from inside the loop that shows `menu`, once it is shown, then
// closes the menu if the step left it open. Gives up after about twenty
// seconds and closes it, so a failing test ends instead of hanging.
void whenShown(QMenu *menu, std::function<void()> step, int attemptsLeft = 2000)
{
    QTimer::singleShot(attemptsLeft == 2000 ? 0 : 10, menu, [menu, step, attemptsLeft] {
        if (menu->isVisible()) {
            step();
            menu->hide();
        } else if (attemptsLeft > 0) {
            whenShown(menu, step, attemptsLeft - 1);
        }
    });
}

// A frameless main window with the title bar as its menu widget, as the
// application builds it.
struct TitledWindow
{
    TitledWindow()
    {
        window = std::make_unique<QMainWindow>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        // Parented to the window, and later set as its menu widget, so the window deletes the
        // title bar. The raw pointer is good only while the window lives.
        titleBar = new TitleBar(window.get());
        addMenus(titleBar);
        window->setMenuWidget(titleBar);
        window->setCentralWidget(new QWidget);
        window->setMinimumSize(300, 200);
        // The maximise tests expect exactly this geometry back after a restore. Being frameless,
        // the window has the same pos() as its geometry's top left corner.
        window->setGeometry(60, 60, 600, 400);
    }
    // Must succeed before any of the press, move or release helpers are used: the native window
    // behind handle() need not exist before the first show.
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    QWindow *handle() const { return window->windowHandle(); }
    // A spot that is no control: the logo, which the title bar drags by.
    QPoint emptySpot() const { return child<QLabel>(titleBar, "iconLabel")->geometry().center(); }
    QPoint global(const QPoint &titleBarPos) const { return titleBar->mapToGlobal(titleBarPos); }
    // Takes a screen position and maps it to the window at the moment of the call. During a drag
    // the window itself moves, so a position mapped beforehand would point somewhere else by the
    // time it is sent.
    void pressAt(const QPoint &global)
    {
        QTest::mousePress(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }
    // With the window already dragged by (30, 20), a target of grip + (-40, 70) lies at (-70, 50)
    // from the grip in window coordinates. Callers need not work this out, since the mapping uses
    // the window's current place.
    void moveTo(const QPoint &global)
    {
        QTest::mouseMove(handle(), handle()->mapFromGlobal(global));
    }
    void releaseAt(const QPoint &global)
    {
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }

    std::unique_ptr<QMainWindow> window;
    TitleBar *titleBar = nullptr;
};

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void fittingCount_data();
    void fittingCount();
    void overflowByWidth_data();
    void overflowByWidth();
    void narrowingAndWideningKeepMenuOrder();
    void windowResizeFoldsMenus();
    void startStopDisabledEmitsNothing();
    void startStopFlipsAndKeepsItsWidth();
    void runStateChangesAddNoCachedPixmaps();
    void clientWidgetsCoverTheControls();
    void dragMovesTheWindow();
    void clickDoesNotMoveTheWindow();
    void doubleClickClosesMenuAndToggles();
    void menuOpensOnClickNotOnHover_data();
    void menuOpensOnClickNotOnHover();
    void openMenusCloseWhenTheWindowIsResized_data();
    void openMenusCloseWhenTheWindowIsResized();
    void dragFromMaximisedRestoresUnderCursor();
    void dragFromMaximisedAtTheSizeItKeeps();
    void doubleClickOnMaximisedRestores();
    void maximizeButtonFollowsState();
    void themeSwapsIconsAndMenuColour();
    void logoFitsItsLabel();

private:
    // Kept as a member so that it outlasts the single tests: made once before the first of them
    // and released with the test object.
    std::unique_ptr<ShellAppFolder> m_folder;
};

void TestTitleBar::initTestCase()
{
    m_folder = std::make_unique<ShellAppFolder>();
}

void TestTitleBar::init()
{
    // The theme manager is shared by all tests and the theme test leaves it on Light. Going back
    // to Dark here keeps the tests independent of their order.
    ThemeManager::instance()->setTheme(ThemeManager::Dark);
}

void TestTitleBar::fittingCount_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("count");

    // With all four menus shown no button is needed, so 220 is enough. At 219 the button takes its
    // 30 and 50 + 70 + 60 + 30 = 210 still fits, giving three. At 209 the third menu goes too, as
    // 50 + 70 + 30 = 150. The first menu stays even with no room, and an empty list gives 0.
    const QList<int> w {50, 70, 60, 40}; // 220 in all; overflow button 30
    QTest::newRow("all fit exactly") << w << 220 << 4;
    QTest::newRow("room to spare") << w << 400 << 4;
    QTest::newRow("one pixel short") << w << 219 << 3;
    QTest::newRow("three and the button") << w << 210 << 3;
    QTest::newRow("one less") << w << 209 << 2;
    QTest::newRow("first and the button") << w << 80 << 1;
    QTest::newRow("nothing fits") << w << 10 << 1;
    QTest::newRow("no room") << w << 0 << 1;
    QTest::newRow("no menus") << QList<int>() << 0 << 0;
}

void TestTitleBar::fittingCount()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, available);
    QFETCH(int, count);
    QCOMPARE(fittingMenuCount(widths, available, 30), count);
}

void TestTitleBar::overflowByWidth_data()
{
    // The title bar is made as wide as the fixed parts, plus the first
    // `menus` menus, plus the overflow button when `withButton`, plus
    // `extra` pixels.
    QTest::addColumn<int>("menus");
    QTest::addColumn<bool>("withButton");
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("shown");

    QTest::newRow("all fit") << 4 << false << 0 << 4;
    QTest::newRow("wide") << 4 << false << 300 << 4;
    // Expects three and not two, which holds as long as the button is narrower than the last menu:
    // the space Help gives up has to cover the button.
    QTest::newRow("one pixel short") << 4 << false << -1 << 3;
    QTest::newRow("three and the button") << 3 << true << 0 << 3;
    QTest::newRow("three and the button, one short") << 3 << true << -1 << 2;
    QTest::newRow("one and the button") << 1 << true << 0 << 1;
    QTest::newRow("narrower than one menu") << 0 << false << 10 << 1;
    // The large negative extra takes the sum below zero, and the test then clamps it to a width of
    // 0. The first menu still has to remain in the bar.
    QTest::newRow("no width at all") << 0 << false << -2000 << 1;
}

void TestTitleBar::overflowByWidth()
{
    QFETCH(int, menus);
    QFETCH(bool, withButton);
    QFETCH(int, extra);
    QFETCH(int, shown);

    QWidget host;
    host.resize(1400, 100);
    // The host has no layout, so nothing but the test sets the title bar's width. Inside a main
    // window the layout would override widths as small as these.
    auto *titleBar = new TitleBar(&host);
    addMenus(titleBar);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QMenuBar *menuBar = titleBar->menuBar();
    auto *overflow = child<QToolButton>(titleBar, "overflowButton");
    // Applies the style and style sheet first, as these can change the font. Text measured before
    // that could differ from what the title bar measures, and the rows here turn on a single
    // pixel.
    menuBar->ensurePolished();
    // The menu text's own width without its mnemonic marks, plus 14.
    QList<int> widths;
    for (const QString &text : menuTexts)
        widths << menuBar->fontMetrics().horizontalAdvance(QString(text).remove('&')) + 14;
    const int fixed = child<QWidget>(titleBar, "rightArea")->minimumSizeHint().width()
        + child<QWidget>(titleBar, "menuEndSeparator")->width() + 8 + 170;
    // For "three and the button, one short" this is the fixed parts, less 1, plus the button's
    // hint, and the loop adds the first three menus. The third menu then lacks one pixel, so two
    // are shown.
    int width = fixed + extra + (withButton ? overflow->sizeHint().width() : 0);
    for (int i = 0; i < menus; ++i)
        width += widths.at(i);
    titleBar->resize(qMax(0, width), 50);

    const QStringList all = {"&File", "&Device", "&System", "&Help"};
    // The split is compared on both sides: what leaves the menu bar must turn up in the overflow
    // menu, in order, with none lost or doubled. Resizing a visible widget delivers its event at
    // once, so no waiting is needed.
    QCOMPARE(texts(menuBar->actions()), all.mid(0, shown));
    QCOMPARE(texts(overflow->menu()->actions()), all.mid(shown));
    QCOMPARE(overflow->isVisibleTo(titleBar), shown < all.size());
}

void TestTitleBar::narrowingAndWideningKeepMenuOrder()
{
    QWidget host;
    host.resize(1400, 100);
    auto *titleBar = new TitleBar(&host);
    addMenus(titleBar);
    titleBar->resize(1400, 50);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QMenuBar *menuBar = titleBar->menuBar();
    auto *overflow = child<QToolButton>(titleBar, "overflowButton");
    QCOMPARE(menuBar->actions().size(), 4);

    // Narrower step by step: menus leave from the end and queue up in order.
    int previous = 4;
    for (int width = 1400; width >= 300; width -= 20) {
        titleBar->resize(width, 50);
        const int now = menuBar->actions().size();
        QVERIFY(now <= previous && now >= 1);
        // The bar's menus followed by the overflow's must always read as the original list. This
        // fails if a menu is lost, appears twice or joins the overflow at the wrong end.
        QCOMPARE(texts(menuBar->actions() + overflow->menu()->actions()), menuTexts);
        previous = now;
    }
    QCOMPARE(menuBar->actions().size(), 1);
    QVERIFY(overflow->isVisibleTo(titleBar));
    // A menu in the overflow menu still opens as a submenu.
    QVERIFY(overflow->menu()->actions().first()->menu());

    // The way back checks the other direction, where menus have to return from the front of the
    // overflow to the end of the bar.
    for (int width = 300; width <= 1400; width += 20) {
        titleBar->resize(width, 50);
        QCOMPARE(texts(menuBar->actions() + overflow->menu()->actions()), menuTexts);
    }
    QCOMPARE(menuBar->actions().size(), 4);
    QVERIFY(!overflow->isVisibleTo(titleBar));
}

void TestTitleBar::windowResizeFoldsMenus()
{
    TitledWindow w;
    QVERIFY(w.show());
    QMenuBar *menuBar = w.titleBar->menuBar();
    auto *overflow = child<QToolButton>(w.titleBar, "overflowButton");
    w.window->resize(1400, 400);
    // A top-level resize may pass through the window system and arrive later, so this test waits
    // for results where the tests with a plain host compare directly.
    QTRY_COMPARE(menuBar->actions().size(), 4);
    QVERIFY(!overflow->isVisibleTo(w.titleBar));

    // The window's own resize folds them, as far down as the layout goes.
    // Wherever more than the one menu that always stays is shown, the menus
    // shown really fit: the menu bar needs no extension of its own.
    const int narrowest = qMax(w.window->minimumSizeHint().width(), w.window->minimumWidth());
    for (int width = 1400; width >= narrowest; width -= 20) {
        w.window->resize(width, 400);
        QTRY_COMPARE(w.titleBar->width(), width);
        QCoreApplication::processEvents();
        // A single menu stays even when it is too wide for the bar, so the check below would not
        // hold for it.
        if (menuBar->actions().size() < 2)
            continue;
        const QRect last = menuBar->actionGeometry(menuBar->actions().constLast());
        // right() is the last pixel inside the rectangle, hence the strict comparison. In a bar
        // 200 wide, a menu at x 150 and 50 wide has right() 199 and just fits.
        QVERIFY2(last.right() < menuBar->width(),
                 qPrintable(QStringLiteral("width %1: %2 >= %3")
                                .arg(width)
                                .arg(last.right())
                                .arg(menuBar->width())));
    }
    // The loop goes in steps of 20 and can stop short of the limit: with a narrowest width of 305
    // its last step is 320.
    w.window->resize(narrowest, 400);
    QTRY_VERIFY(menuBar->actions().size() < 4);
    QVERIFY(overflow->isVisibleTo(w.titleBar));

    w.window->resize(1400, 400);
    QTRY_COMPARE(menuBar->actions().size(), 4);
    QCOMPARE(texts(menuBar->actions()), menuTexts);
}

void TestTitleBar::startStopDisabledEmitsNothing()
{
    TitledWindow w;
    QVERIFY(w.show());
    auto *button = child<QPushButton>(w.titleBar, "startStopButton");
    QSignalSpy started(w.titleBar, &TitleBar::startClicked);
    QSignalSpy stopped(w.titleBar, &TitleBar::stopClicked);
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Start"));
    QTest::mouseClick(button, Qt::LeftButton);
    // One sum covers both signals, as counts cannot be negative and cancel out.
    QCOMPARE(started.count() + stopped.count(), 0);

    // Disabling while running shows the stopped face.
    w.titleBar->setStartStopEnabled(true);
    w.titleBar->setRunning(true);
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    w.titleBar->setStartStopEnabled(false);
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Start"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(started.count() + stopped.count(), 0);
}

void TestTitleBar::startStopFlipsAndKeepsItsWidth()
{
    TitledWindow w;
    QVERIFY(w.show());
    auto *button = child<QPushButton>(w.titleBar, "startStopButton");
    QSignalSpy started(w.titleBar, &TitleBar::startClicked);
    QSignalSpy stopped(w.titleBar, &TitleBar::stopClicked);
    w.titleBar->setStartStopEnabled(true);
    QVERIFY(button->isEnabled());
    // Taken while the button says Start. The same width must hold for Stop, or the controls beside
    // it would shift with each click; the size hint checks below make sure that neither text needs
    // more room than this.
    const int width = button->width();

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(started.count(), 1);
    // The click alone changes the text: nothing in this test answers startClicked by calling
    // setRunning().
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    QCOMPARE(button->width(), width);
    QVERIFY(button->sizeHint().width() <= width);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(started.count(), 1);
    QCOMPARE(button->text(), QStringLiteral("Start"));
    QCOMPARE(button->width(), width);
    QVERIFY(button->sizeHint().width() <= width);
}

// What a pulled cable and its return do to the button, over and over: its
// faces are drawn from the pixmap cache, which must not gain a set of
// pixmaps with each change, on a program left running for days.
void TestTitleBar::runStateChangesAddNoCachedPixmaps()
{
    TitledWindow w;
    QVERIFY(w.show());
    auto *button = child<QPushButton>(w.titleBar, "startStopButton");
    const auto cycle = [&] {
        // Pulled: no meter, stopped; back: enabled, then measuring.
        w.titleBar->setStartStopEnabled(false);
        w.titleBar->setRunning(false);
        // Grabbing paints the button there and then. Without a grab after each step, the changes
        // could merge into one later paint and the states in between would never reach the pixmap
        // cache.
        button->grab();
        w.titleBar->setStartStopEnabled(true);
        button->grab();
        w.titleBar->setRunning(true);
        button->grab();
    };
    QVERIFY(cyclesAddNoCachedPixmaps(cycle));
}

void TestTitleBar::clientWidgetsCoverTheControls()
{
    TitleBar titleBar;
    QStringList names;
    for (const QWidget *widget : titleBar.clientWidgets())
        names << widget->objectName();
    // Compares the order as well as the names, so a control added to clientWidgets() needs its
    // object name at the same place in this list.
    QCOMPARE(names,
             QStringList({"titleMenuBar", "minimizeButton", "maximizeButton", "closeButton",
                          "presetButton", "startStopButton", "screenshotButton", "minibarButton",
                          "menuToggleButton", "leftArea", "rightArea", "overflowButton"}));
}

void TestTitleBar::dragMovesTheWindow()
{
    TitledWindow w;
    QVERIFY(w.show());
    const QPoint start = w.window->pos();
    const QPoint grip = w.global(w.emptySpot());
    w.pressAt(grip);
    w.moveTo(grip + QPoint(30, 20));
    QTRY_COMPARE(w.window->pos(), start + QPoint(30, 20));
    w.moveTo(grip + QPoint(-40, 70));
    // Measured from where the drag began, not from the previous step: the window follows the
    // pointer's total offset, so steps must not add up to (-10, 90).
    QTRY_COMPARE(w.window->pos(), start + QPoint(-40, 70));
    w.releaseAt(grip + QPoint(-40, 70));
    // After the release the pointer moves freely.
    w.moveTo(grip + QPoint(100, 100));
    QCoreApplication::processEvents();
    QCOMPARE(w.window->pos(), start + QPoint(-40, 70));
}

void TestTitleBar::clickDoesNotMoveTheWindow()
{
    TitledWindow w;
    QVERIFY(w.show());
    const QPoint start = w.window->pos();
    const QPoint grip = w.global(w.emptySpot());
    w.pressAt(grip);
    // A pointer that slips by one pixel while the button is down still counts as a click, not as a
    // drag.
    w.moveTo(grip + QPoint(1, 1));
    w.releaseAt(grip + QPoint(1, 1));
    // Gives a wrongly started move the chance to take effect; comparing at once could pass before
    // it showed.
    QCoreApplication::processEvents();
    QCOMPARE(w.window->pos(), start);
}

void TestTitleBar::doubleClickClosesMenuAndToggles()
{
    TitledWindow w;
    QVERIFY(w.show());
    QMenu *file = w.titleBar->menuBar()->actions().first()->menu();
    file->popup(w.titleBar->mapToGlobal(QPoint(180, 50)));
    QTRY_VERIFY(file->isVisible());

    // The double-click a user makes: the first press closes the menu.
    QTest::mouseDClick(w.titleBar, Qt::LeftButton, {}, w.emptySpot());
    QTRY_VERIFY(!file->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
    // The press that closes the menu may be used up by the popup, so the first double-click may or
    // may not reach the title bar as one. A second is sent only if the window is not maximised
    // yet, as otherwise it would restore it.
    if (!w.window->isMaximized())
        QTest::mouseDClick(w.titleBar, Qt::LeftButton, {}, w.emptySpot());
    QTRY_VERIFY(w.window->isMaximized());

    file->popup(w.titleBar->mapToGlobal(QPoint(180, 50)));
    QTRY_VERIFY(file->isVisible());
    // Sent straight to the title bar with no press before it, so nothing but the title bar's own
    // handling of the double-click can close the menu. sendEvent() returns after delivery, so the
    // menu is checked at once, while the window state may follow later.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, w.emptySpot(),
                            w.titleBar->mapToGlobal(w.emptySpot()), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(w.titleBar, &doubleClick);
    QVERIFY(!file->isVisible());
    QTRY_VERIFY(!w.window->isMaximized());
}

void TestTitleBar::menuOpensOnClickNotOnHover_data()
{
    // What the window went through before the pointer comes to a menu
    // title; each of them closes open menus.
    QTest::addColumn<QString>("before");
    QTest::newRow("just shown") << QString();
    QTest::newRow("resized") << QStringLiteral("resize");
    QTest::newRow("maximised") << QStringLiteral("maximise");
    QTest::newRow("after a menu was open") << QStringLiteral("menu");
}

void TestTitleBar::menuOpensOnClickNotOnHover()
{
    QFETCH(QString, before);
    TitledWindow w;
    // Wide enough for "Device" to stay in the menu bar.
    w.window->setGeometry(0, 0, 900, 500);
    QVERIFY(w.show());
    QMenuBar *menuBar = w.titleBar->menuBar();
    QTRY_VERIFY(menuBar->actions().size() >= 2);
    QAction *device = menuBar->actions().at(1);
    if (before == QLatin1String("resize")) {
        w.window->resize(1000, 450);
        QTRY_COMPARE(w.titleBar->width(), 1000);
    } else if (before == QLatin1String("maximise")) {
        w.window->showMaximized();
        QTRY_VERIFY(w.window->isMaximized());
    } else if (before == QLatin1String("menu")) {
        QMenu *file = menuBar->actions().first()->menu();
        file->popup(w.titleBar->mapToGlobal(QPoint(180, 50)));
        QTRY_VERIFY(file->isVisible());
        w.window->resize(1000, 450);
        QTRY_VERIFY(!file->isVisible());
    }
    QCoreApplication::processEvents();
    QCOMPARE(menuBar->actions().at(1), device);

    const QPoint title = menuBar->mapToGlobal(menuBar->actionGeometry(device).center());
    w.moveTo(title - QPoint(30, 0));
    w.moveTo(title);
    QCoreApplication::processEvents();
    QVERIFY(!device->menu()->isVisible());
    QVERIFY(!QApplication::activePopupWidget());

    w.pressAt(title);
    QTRY_VERIFY(device->menu()->isVisible());
    QMouseEvent release(QEvent::MouseButtonRelease, menuBar->mapFromGlobal(title), title,
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menuBar, &release);
    QCoreApplication::processEvents();
    QVERIFY(device->menu()->isVisible());
    device->menu()->hide();
}

void TestTitleBar::openMenusCloseWhenTheWindowIsResized_data()
{
    // Which menu is open, opened as the user opens it, and the window
    // width it is open at.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("width");
    QTest::newRow("a menu of the menu bar") << QString("Device") << 900;
    QTest::newRow("the overflow menu") << QString("overflow") << 500;
}

void TestTitleBar::openMenusCloseWhenTheWindowIsResized()
{
    QFETCH(QString, menu);
    QFETCH(int, width);
    TitledWindow w;
    w.window->setGeometry(0, 0, width, 400);
    QVERIFY(w.show());
    QMenuBar *menuBar = w.titleBar->menuBar();
    const auto resize = [&] {
        w.window->resize(width + 40, 420);
    };
    if (menu == QLatin1String("overflow")) {
        // The overflow button runs its menu in a loop of its own: the resize
        // comes from inside it.
        auto *overflow = child<QToolButton>(w.titleBar, "overflowButton");
        QTRY_VERIFY(overflow->isVisible());
        QMenu *open = overflow->menu();
        bool closed = false;
        whenShown(open, [&] {
            resize();
            QCoreApplication::processEvents();
            closed = !open->isVisible();
        });
        w.pressAt(overflow->mapToGlobal(overflow->rect().center()));
        QVERIFY(closed);
    } else {
        QTRY_VERIFY(menuBar->actions().size() >= 2);
        QMenu *open = menuBar->actions().at(1)->menu();
        w.pressAt(menuBar->mapToGlobal(menuBar->actionGeometry(menuBar->actions().at(1)).center()));
        QTRY_VERIFY(open->isVisible());
        resize();
        QTRY_VERIFY(!open->isVisible());
    }
    QVERIFY(!QApplication::activePopupWidget());
}

void TestTitleBar::dragFromMaximisedRestoresUnderCursor()
{
    TitledWindow w;
    QVERIFY(w.show());
    w.window->showMaximized();
    QTRY_VERIFY(w.window->isMaximized());
    QTRY_VERIFY(w.window->width() > 600);

    const QPoint spot = w.emptySpot();
    const QPoint grip = w.global(spot);
    const QSize maximised = w.window->size();
    // Every place the window is moved to, with the size it had then.
    QVector<QRect> moves;
    EventWatch watch(w.window.get(), QEvent::Move, [&] { moves << w.window->geometry(); });
    w.pressAt(grip);
    // Only a press: still maximised.
    QVERIFY(w.window->isMaximized());
    const QPoint cursor = grip + QPoint(10, 10);
    w.moveTo(cursor);
    QTRY_VERIFY(!w.window->isMaximized());
    // Restored at its own width, centred under the cursor at the same height
    // in the title bar.
    QTRY_COMPARE(w.window->size(), QSize(600, 400));
    QTRY_COMPARE(w.window->pos(), QPoint(cursor.x() - 300, cursor.y() - spot.y()));
    w.moveTo(cursor + QPoint(-25, 15));
    QTRY_COMPARE(w.window->pos(), QPoint(cursor.x() - 325, cursor.y() + 15 - spot.y()));
    w.releaseAt(cursor + QPoint(-25, 15));
    // Moved only once it had its own size back: a window manager restores
    // it when it gets to it, and a move sent before that takes the window
    // at its maximised size.
    QVERIFY(!moves.isEmpty());
    for (const QRect &place : qAsConst(moves))
        QVERIFY2(place.size() != maximised,
                 qPrintable(QStringLiteral("moved to %1,%2 at %3x%4")
                                .arg(place.x())
                                .arg(place.y())
                                .arg(place.width())
                                .arg(place.height())));
}

void TestTitleBar::dragFromMaximisedAtTheSizeItKeeps()
{
    // A window as large as the screen's area keeps its size when it is
    // restored, as does one that no window manager maximised: no other size
    // comes back to wait for.
    TitledWindow w;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    w.window->setGeometry(area);
    QVERIFY(w.show());
    w.window->showMaximized();
    QTRY_VERIFY(w.window->isMaximized());
    QCOMPARE(w.window->size(), area.size());

    const QPoint spot = w.emptySpot();
    const QPoint grip = w.global(spot);
    w.pressAt(grip);
    const QPoint cursor = grip + QPoint(20, 30);
    w.moveTo(cursor);
    // Centred under the pointer at once, and it follows the pointer.
    QTRY_COMPARE(w.window->pos(), QPoint(cursor.x() - area.width() / 2, cursor.y() - spot.y()));
    w.moveTo(cursor + QPoint(-40, 10));
    QTRY_COMPARE(w.window->pos(),
                 QPoint(cursor.x() - 40 - area.width() / 2, cursor.y() + 10 - spot.y()));
    w.releaseAt(cursor + QPoint(-40, 10));
    QVERIFY(!w.window->isMaximized());

    // A resize that comes later leaves it where the drag put it.
    const QPoint rest = w.window->pos();
    w.window->resize(area.width() - 200, area.height() - 100);
    QTRY_COMPARE(w.window->width(), area.width() - 200);
    QCoreApplication::processEvents();
    QCOMPARE(w.window->pos(), rest);
}

void TestTitleBar::doubleClickOnMaximisedRestores()
{
    TitledWindow w;
    QVERIFY(w.show());
    QTest::mouseDClick(w.titleBar, Qt::LeftButton, {}, w.emptySpot());
    QTRY_VERIFY(w.window->isMaximized());
    QTest::mouseDClick(w.titleBar, Qt::LeftButton, {}, w.emptySpot());
    QTRY_VERIFY(!w.window->isMaximized());
    QTRY_COMPARE(w.window->geometry(), QRect(60, 60, 600, 400));
}

void TestTitleBar::maximizeButtonFollowsState()
{
    TitledWindow w;
    QVERIFY(w.show());
    auto *maximize = child<QPushButton>(w.titleBar, "maximizeButton");
    QCOMPARE(maximize->property("windowMaximized").toBool(), false);
    QTest::mouseClick(maximize, Qt::LeftButton);
    QTRY_VERIFY(w.window->isMaximized());
    // The property is waited for separately, since it may be updated only after the window's state
    // has changed.
    QTRY_COMPARE(maximize->property("windowMaximized").toBool(), true);
    QTest::mouseClick(maximize, Qt::LeftButton);
    QTRY_VERIFY(!w.window->isMaximized());
    QTRY_COMPARE(maximize->property("windowMaximized").toBool(), false);
    QTest::mouseClick(child<QPushButton>(w.titleBar, "minimizeButton"), Qt::LeftButton);
    QTRY_VERIFY(w.window->isMinimized());
    // Brings the window back from its minimised state so that the close button is clicked on a
    // visible window. Closing then only hides the window, and the fixture still owns and deletes
    // it.
    w.window->showNormal();
    QTest::mouseClick(child<QPushButton>(w.titleBar, "closeButton"), Qt::LeftButton);
    QTRY_VERIFY(!w.window->isVisible());
}

void TestTitleBar::themeSwapsIconsAndMenuColour()
{
    TitledWindow w;
    QVERIFY(w.show());
    // Icons cannot be compared with each other, so both sides are drawn at the same size and
    // compared as images, pixel by pixel.
    auto image = [](const QIcon &icon) {
        return icon.pixmap(28, 28).toImage();
    };
    auto *minibar = child<QPushButton>(w.titleBar, "minibarButton");
    auto *screenshot = child<QPushButton>(w.titleBar, "screenshotButton");
    auto *toggle = child<QPushButton>(w.titleBar, "menuToggleButton");
    QCOMPARE(image(minibar->icon()), image(QIcon(":/App/Image/showpanel")));
    QCOMPARE(image(screenshot->icon()), image(QIcon(":/App/Image/screenshot.png")));
    QCOMPARE(image(toggle->icon()), image(QIcon(":/App/Image/hidepanel")));
    QVERIFY(w.titleBar->menuBar()->styleSheet().contains("#adc4d0"));
    // Two null images compare equal, so the comparisons above would also pass if the icons had
    // failed to load.
    QVERIFY(!image(minibar->icon()).isNull());
    QVERIFY(!image(screenshot->icon()).isNull());

    ThemeManager::instance()->setTheme(ThemeManager::Light);
    QCOMPARE(image(minibar->icon()), image(QIcon(":/App/Image/showpanel_light")));
    QCOMPARE(image(screenshot->icon()), image(QIcon(":/App/Image/scrreenshot_light.png")));
    QCOMPARE(image(toggle->icon()), image(QIcon(":/App/Image/hidepanel_light")));
    // Guards against both themes showing the same picture, which the comparison with the light
    // icon alone would not reveal.
    QVERIFY(image(minibar->icon()) != image(QIcon(":/App/Image/showpanel")));
    QVERIFY(w.titleBar->menuBar()->styleSheet().contains("#523b2f"));
}

void TestTitleBar::logoFitsItsLabel()
{
    TitleBar titleBar;
    titleBar.setIcon(QIcon(":/App/Image/logo_dark"));
    const QPixmap logo = child<QLabel>(&titleBar, "iconLabel")->pixmap(Qt::ReturnByValue);
    QVERIFY(!logo.isNull());
    QVERIFY(logo.width() <= 170 && logo.height() <= 30);
    // Touching at least one limit shows that the logo is scaled as large as the box allows with
    // its proportions kept: one of 340 by 40 becomes 170 by 20, a square one 30 by 30.
    QVERIFY(logo.width() == 170 || logo.height() == 30);
}

QTEST_MAIN(TestTitleBar)
#include "tst_titlebar.moc"
