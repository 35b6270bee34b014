// The frameless window support driven by real pointer events on a real
// window. Offscreen the window system refuses every system move and resize,
// so these run the hand-made fallbacks.

#include "framelesshelper.h"
#include "nativewindowhelper.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {

// A frameless window laid out like the main window: a title band of 40
// pixels whose left part is a registered title bar with a button, the
// window showing through on its right; content filling the rest.
struct FramelessWindow
{
    // The numbers the cases build on: a 400 x 300 window at (100, 100), not smaller than 300 x
    // 200. In the 40 pixel band, (50, 20) is the title bar, (140, 20) the button and (350, 20) the
    // bare window. Only the bar and the button are registered; the content is not. Everything made
    // with new is a child of the window and goes with it.
    FramelessWindow()
    {
        window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window->setMinimumSize(300, 200);
        window->setGeometry(100, 100, 400, 300);
        titleBar = new QWidget(window.get());
        titleBar->setGeometry(0, 0, 300, 40);
        button = new QPushButton(QStringLiteral("Start"), titleBar);
        button->setGeometry(100, 5, 80, 30);
        content = new QWidget(window.get());
        content->setGeometry(0, 40, 400, 260);
        helper = new FramelessHelper(window.get());
        helper->setTitleBarHeight(40);
        helper->addClientWidget(titleBar);
        helper->addClientWidget(button);
    }

    // Returns false if the window is not exposed in time. It must succeed before a pointer event
    // is sent, because handle() is null until the native window exists.
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    QWindow *handle() const { return window->windowHandle(); }

    // Pointer events at screen positions, mapped when they are sent: the
    // window may have moved in between.
    void press(const QPoint &global)
    {
        // A drag can shift the window's origin, so a local position worked out earlier would point
        // elsewhere on the screen. Cases therefore keep screen positions and leave the mapping to
        // this moment.
        QTest::mousePress(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }
    void moveTo(const QPoint &global)
    {
        QTest::mouseMove(handle(), handle()->mapFromGlobal(global));
    }
    void release(const QPoint &global)
    {
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, handle()->mapFromGlobal(global));
    }
    // Takes a local position, unlike the three above: a double-click is no drag, so the window
    // does not move under it.
    void doubleClick(const QPoint &local)
    {
        QTest::mouseDClick(handle(), Qt::LeftButton, {}, local);
    }
    QPoint global(const QPoint &local) const { return handle()->mapToGlobal(local); }

    std::unique_ptr<QWidget> window;
    QWidget *titleBar = nullptr;
    QPushButton *button = nullptr;
    QWidget *content = nullptr;
    FramelessHelper *helper = nullptr;
};

// Qt returns null when no override is set. That is reported as the arrow, so a case can compare
// one value for both.
Qt::CursorShape overrideShape()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace

class TestFramelessHelper : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void rightEdgeResizesByHandNotBelowMinimum();
    void cornerResizeKeepsOppositeEdges();
    void hoverShowsResizeCursor_data();
    void hoverShowsResizeCursor();
    void resizeCursorGoesWithThePointer_data();
    void resizeCursorGoesWithThePointer();
    void dragEndsWhenTheButtonIsNoLongerHeld_data();
    void dragEndsWhenTheButtonIsNoLongerHeld();
    void fixedSizeWindowHasNoResizeEdges();
    void maximisedWindowHasNoResizeEdges();
    void captionDragMovesWindow();
    void pressOnClientWidgetLeavesWindow();
    void captionDoubleClickMaximisesAndRestores();
    void captionDoubleClickOnFixedWindowDoesNothing();
    void titleBarHeightSignalsChangesOnly();
    void windowButtonsActions();
    void noCaptionBeforeNativeWindow();
};

void TestFramelessHelper::cleanup()
{
    // Override cursors form a stack that belongs to the application, so a case that fails halfway
    // could leave shapes for the next one. The loop empties the stack.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void TestFramelessHelper::rightEdgeResizesByHandNotBelowMinimum()
{
    FramelessWindow w;
    QVERIFY(w.show());
    const QRect start = w.window->geometry();
    // Two pixels inside the right edge of the 400 pixel wide window, at mid-height and so away
    // from the corners.
    const QPoint grip = w.global(QPoint(398, 150));

    w.press(grip);
    w.moveTo(grip + QPoint(60, 9));
    // 400 + 60 gives 460. The 9 pixels downwards must have no effect, as a side edge changes the
    // width only.
    QTRY_COMPARE(w.window->width(), 460);
    QCOMPARE(w.window->x(), start.x());
    QCOMPARE(w.window->height(), start.height());

    // Far past the minimum, in steps: never narrower than the minimum.
    for (const int dx : {-40, -90, -150, -400}) {
        // Offsets count from the grip, so the widths asked for are 360, 310, 250 and 0. The last
        // two lie below the minimum of 300 and have to stop there.
        w.moveTo(grip + QPoint(dx, 0));
        QCoreApplication::processEvents();
        QVERIFY2(w.window->width() >= 300, qPrintable(QString::number(w.window->width())));
    }
    QTRY_COMPARE(w.window->width(), 300);
    QCOMPARE(w.window->x(), start.x());
    w.release(grip + QPoint(-400, 0));

    // Released: moving on resizes nothing.
    w.moveTo(grip + QPoint(80, 0));
    // That nothing happens cannot be waited for, so pending events are run once to give a wrong
    // resize the chance to show.
    QCoreApplication::processEvents();
    QCOMPARE(w.window->width(), 300);
}

void TestFramelessHelper::cornerResizeKeepsOppositeEdges()
{
    FramelessWindow w;
    QVERIFY(w.show());
    const QPoint grip = w.global(QPoint(1, 1));
    w.press(grip);
    w.moveTo(grip + QPoint(-20, -30));
    // The top left corner follows the pointer from (100, 100) to (80, 70), and the size grows by
    // the same 20 and 30 to 420 x 330.
    QTRY_COMPARE(w.window->geometry(), QRect(80, 70, 420, 330));
    w.moveTo(grip + QPoint(300, 300));
    // The pointer asks for 100 x 0, and the minimum makes it 300 x 200. The right and bottom edges
    // stay at 500 and 400, which puts the corner at (200, 200) and not under the pointer.
    QTRY_COMPARE(w.window->geometry(), QRect(200, 200, 300, 200));
    w.release(grip + QPoint(300, 300));
}

void TestFramelessHelper::hoverShowsResizeCursor_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("shape");

    QTest::newRow("right edge over content") << QPoint(398, 150) << int(Qt::SizeHorCursor);
    QTest::newRow("bottom edge") << QPoint(200, 298) << int(Qt::SizeVerCursor);
    // This point lies on the registered title bar as well, and the resize edge has to win over it.
    QTest::newRow("top edge over the title bar") << QPoint(50, 1) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom right corner") << QPoint(398, 298) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top right corner") << QPoint(398, 1) << int(Qt::SizeBDiagCursor);
    QTest::newRow("inside") << QPoint(200, 150) << int(Qt::ArrowCursor);
    // The caption can be dragged but shows no shape of its own.
    QTest::newRow("caption") << QPoint(350, 20) << int(Qt::ArrowCursor);
}

void TestFramelessHelper::hoverShowsResizeCursor()
{
    QFETCH(QPoint, pos);
    QFETCH(int, shape);
    FramelessWindow w;
    QVERIFY(w.show());
    // From a spot of its own: a move to where the pointer already is reports
    // nothing.
    QTest::mouseMove(w.handle(), QPoint(150, 200));
    QTest::mouseMove(w.handle(), pos);
    QCOMPARE(int(overrideShape()), shape);
    // Back inside, the widgets' own shapes apply again.
    QTest::mouseMove(w.handle(), QPoint(200, 150));
    // Checks that no override is left, which is stricter than comparing shapes: overrideShape()
    // would also give the arrow for an arrow left on the stack.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestFramelessHelper::resizeCursorGoesWithThePointer_data()
{
    // What happens while the pointer shows the resize shape at the right
    // edge, and whether the shape is still shown afterwards.
    QTest::addColumn<QString>("then");
    // During a resize the pointer may run ahead of the edge and out of the window, so the shape
    // has to stay until the button is released.
    QTest::addColumn<bool>("shapeKept");

    QTest::newRow("the pointer leaves the window") << QString("leave") << false;
    QTest::newRow("the window hides") << QString("hide") << false;
    QTest::newRow("it leaves during a resize") << QString("leave while resizing") << true;
}

void TestFramelessHelper::resizeCursorGoesWithThePointer()
{
    QFETCH(QString, then);
    QFETCH(bool, shapeKept);
    FramelessWindow w;
    QVERIFY(w.show());
    const QPoint edge(398, 150);
    // From a spot of its own: a move to where the pointer already is reports
    // nothing.
    QTest::mouseMove(w.handle(), QPoint(150, 200));
    QTest::mouseMove(w.handle(), edge);
    QCOMPARE(int(overrideShape()), int(Qt::SizeHorCursor));

    if (then == QLatin1String("hide")) {
        w.window->hide();
    } else {
        // The press at the edge starts the resize, so the leave event below falls in the middle of
        // it.
        if (then == QLatin1String("leave while resizing"))
            w.press(w.global(edge));
        // Synchronous delivery means the event has been handled when the call returns, so the
        // shape can be compared directly.
        QWindowSystemInterface::handleLeaveEvent<QWindowSystemInterface::SynchronousDelivery>(
            w.handle());
    }
    QCOMPARE(int(overrideShape()), int(shapeKept ? Qt::SizeHorCursor : Qt::ArrowCursor));
    // Ends the resize begun above, so that no drag is open when the window is destroyed.
    if (shapeKept)
        w.release(w.global(edge));
}

void TestFramelessHelper::dragEndsWhenTheButtonIsNoLongerHeld_data()
{
    // Where the press starts a drag: its release then goes elsewhere (to the
    // window manager's move, another window), and the next move arrives
    // with no button held.
    QTest::addColumn<QPoint>("grip");
    QTest::newRow("right edge") << QPoint(398, 150);
    QTest::newRow("caption") << QPoint(350, 20);
}

void TestFramelessHelper::dragEndsWhenTheButtonIsNoLongerHeld()
{
    QFETCH(QPoint, grip);
    FramelessWindow w;
    QVERIFY(w.show());
    const QRect start = w.window->geometry();
    const QPoint global = w.global(grip);
    w.press(global);
    for (const QPoint &step : {QPoint(40, 30), QPoint(80, 60)}) {
        // Sent at this level so that the event itself says no button is held, although no release
        // was delivered. The second step shows that the drag is over for good and not just skipped
        // for one move.
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            w.handle(), grip + step, global + step, Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
    }
    QCoreApplication::processEvents();
    QCOMPARE(w.window->geometry(), start);
}

void TestFramelessHelper::fixedSizeWindowHasNoResizeEdges()
{
    FramelessWindow w;
    // Set before showing, with minimum and maximum both at 400 x 300, so there is no direction
    // left to resize in.
    w.window->setFixedSize(400, 300);
    QVERIFY(w.show());
    // The same point counts as a resize edge in a window of variable size. Here it falls to the
    // content.
    QCOMPARE(w.helper->nativeWindowHelper()->zoneAt(QPoint(398, 150)),
             Platform::WindowZone::Client);
    const QPoint grip = w.global(QPoint(398, 150));
    w.press(grip);
    w.moveTo(grip + QPoint(60, 0));
    QCoreApplication::processEvents();
    w.release(grip + QPoint(60, 0));
    QCOMPARE(w.window->size(), QSize(400, 300));
}

void TestFramelessHelper::maximisedWindowHasNoResizeEdges()
{
    FramelessWindow w;
    QVERIFY(w.show());
    w.window->showMaximized();
    QTRY_VERIFY(w.window->isMaximized());
    // The maximised state can be reported before the new size arrives, and the edge below is
    // computed from that size.
    QTRY_VERIFY(w.window->width() > 400);
    const QRect maximised = w.window->geometry();
    const QPoint edge(w.window->width() - 2, w.window->height() / 2);
    QCOMPARE(w.helper->nativeWindowHelper()->zoneAt(edge), Platform::WindowZone::Client);
    w.press(w.global(edge));
    // Pulls inwards by 100 pixels, which would narrow the window if the edge were still live.
    w.moveTo(w.global(edge) + QPoint(-100, 0));
    QCoreApplication::processEvents();
    w.release(w.global(edge) + QPoint(-100, 0));
    QCOMPARE(w.window->geometry(), maximised);
}

void TestFramelessHelper::captionDragMovesWindow()
{
    FramelessWindow w;
    QVERIFY(w.show());
    const QPoint start = w.window->pos();
    const QPoint grip = w.global(QPoint(350, 20));
    QCOMPARE(w.helper->nativeWindowHelper()->zoneAt(QPoint(350, 20)),
             Platform::WindowZone::Caption);

    w.press(grip);
    // Within the drag distance the window stays put.
    w.moveTo(grip + QPoint(1, 1));
    QCoreApplication::processEvents();
    QCOMPARE(w.window->pos(), start);

    w.moveTo(grip + QPoint(40, 25));
    QTRY_COMPARE(w.window->pos(), start + QPoint(40, 25));
    w.moveTo(grip + QPoint(-30, 60));
    // Measured from where the press began and not from the last step: after (40, 25) the window
    // goes to (-30, 60) from its start. Adding the steps up would give (10, 85).
    QTRY_COMPARE(w.window->pos(), start + QPoint(-30, 60));
    w.release(grip + QPoint(-30, 60));
    QCOMPARE(w.window->size(), QSize(400, 300));
}

void TestFramelessHelper::pressOnClientWidgetLeavesWindow()
{
    FramelessWindow w;
    QVERIFY(w.show());
    const QPoint start = w.window->pos();
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    // The middle of the button, which covers 100 to 180 across and 5 to 35 down.
    const QPoint onButton = w.global(QPoint(140, 20));
    w.press(onButton);
    // The press has reached the button itself and was not taken as the start of a window drag.
    QVERIFY(w.button->isDown());
    w.moveTo(onButton + QPoint(3, 0));
    w.release(onButton + QPoint(3, 0));
    // Three pixels to the side is still on the button, so the release completes the click.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(w.window->pos(), start);
}

void TestFramelessHelper::captionDoubleClickMaximisesAndRestores()
{
    FramelessWindow w;
    // Attached before the window is shown, so the count of 1 further down also proves that showing
    // it reports no change.
    QSignalSpy maximized(w.helper, &FramelessHelper::maximizedChanged);
    QVERIFY(w.show());
    w.doubleClick(QPoint(350, 20));
    QTRY_VERIFY(w.window->isMaximized());
    QTRY_COMPARE(maximized.count(), 1);
    QCOMPARE(maximized.last().at(0).toBool(), true);

    // Local (350, 20) is still caption when maximised: the title bar keeps its 300 pixels and the
    // band its height of 40.
    w.doubleClick(QPoint(350, 20));
    QTRY_VERIFY(!w.window->isMaximized());
    QTRY_COMPARE(maximized.count(), 2);
    QCOMPARE(maximized.last().at(0).toBool(), false);

    // On the registered title bar the double-click is the title bar's own.
    w.doubleClick(QPoint(50, 20));
    QCoreApplication::processEvents();
    QVERIFY(!w.window->isMaximized());
}

void TestFramelessHelper::captionDoubleClickOnFixedWindowDoesNothing()
{
    FramelessWindow w;
    w.window->setFixedSize(400, 300);
    QVERIFY(w.show());
    w.doubleClick(QPoint(350, 20));
    QCoreApplication::processEvents();
    QVERIFY(!w.window->isMaximized());
    QCOMPARE(w.window->size(), QSize(400, 300));
}

void TestFramelessHelper::titleBarHeightSignalsChangesOnly()
{
    FramelessWindow w;
    QSignalSpy changed(w.helper, &FramelessHelper::titleBarHeightChanged);
    // The constructor of FramelessWindow has already set 40, so this repeats the current value and
    // must stay silent.
    w.helper->setTitleBarHeight(40);
    QCOMPARE(changed.count(), 0);
    w.helper->setTitleBarHeight(50);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 50);
    QCOMPARE(w.helper->titleBarHeight(), 50);
}

void TestFramelessHelper::windowButtonsActions()
{
    FramelessWindow w;
    QVERIFY(w.show());
    w.helper->triggerMaximizeButtonAction();
    QTRY_VERIFY(w.window->isMaximized());
    // The same action goes both ways, depending on the state the window is in.
    w.helper->triggerMaximizeButtonAction();
    QTRY_VERIFY(!w.window->isMaximized());
    w.helper->triggerMinimizeButtonAction();
    QTRY_VERIFY(w.window->isMinimized());
    // Restored by the widget itself, since the helper's minimise action is only used for going
    // down.
    w.window->showNormal();
    QTRY_VERIFY(!w.window->isMinimized());
    w.helper->triggerCloseButtonAction();
    // Closing only hides the widget here. FramelessWindow still owns it and deletes it at the end
    // of the case.
    QTRY_VERIFY(!w.window->isVisible());
}

void TestFramelessHelper::noCaptionBeforeNativeWindow()
{
    FramelessWindow w;
    QVERIFY(!w.window->windowHandle());
    // The point that is caption once the window is shown, as checked below. Asked this early it
    // must give a plain no and not trip over the missing native window.
    QVERIFY(!w.helper->hitTest(QPoint(350, 20)));
    QVERIFY(w.show());
    QVERIFY(w.helper->hitTest(QPoint(350, 20)));
    QVERIFY(!w.helper->hitTest(QPoint(140, 20)));
    // At 60 pixels down the point is below the 40 pixel band, so it belongs to the content.
    QVERIFY(!w.helper->hitTest(QPoint(350, 60)));
}

// Widgets need the full application object, unlike the other tests of this folder, which run
// without one.
QTEST_MAIN(TestFramelessHelper)
#include "tst_framelesshelper.moc"
