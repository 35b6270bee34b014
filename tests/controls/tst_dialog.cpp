/*
 * Runs Dialog against a live main window and checks its parts, its modal blocker, its size and
 * place on show, and the ways to close or drag it. init() shows a fresh main window before each
 * test and registers it with GUIContext, from which a dialog made without a parent takes its
 * parent; cleanup() undoes both. SizedContent fixes the size a dialog asks for, and
 * RecordingDialog logs how it closes. The helpers find the dialog's parts by object name, so
 * renaming a part there breaks the tests here.
 */
#include "dialog.h"
#include "guicontext.h"
#include "modaldriver.h"
#include "touchevents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

using Controls::Dialog;
using Utils::GUIContext;

namespace {

// Content that asks for a size without insisting on it, so the dialog may be
// shrunk below it.
class SizedContent : public QWidget
{
public:
    SizedContent(const QSize &hint, QWidget *parent)
        : QWidget(parent)
        , m_hint(hint)
    {
    }
    // The dialog takes its size from this hint plus the 30 pixel title bar: a hint of 520 by 150
    // gives a dialog of 520 by 180.
    QSize sizeHint() const override { return m_hint; }
    // Kept tiny so that the layout lets the dialog become smaller than the hint, which the rows
    // with a small main window rely on.
    QSize minimumSizeHint() const override { return QSize(10, 10); }

private:
    QSize m_hint;
};

// Records the order in which the close signal and reject() happen.
class RecordingDialog : public Dialog
{
public:
    explicit RecordingDialog(QWidget *parent = nullptr)
        : Dialog(parent)
    {
        connect(this, &Dialog::titleBarCloseBtnClick, this, [this] { log << "signal"; });
    }
    // Logs first and then lets the base class close the dialog, so the entry stands for the call
    // itself.
    void reject() override
    {
        log << "reject";
        Dialog::reject();
    }
    // Stays empty as long as nothing tried to close the dialog. One proper close leaves exactly
    // "signal", "reject"; closing twice for one click would leave more entries and fail the
    // comparison.
    QStringList log;
};

void giveContentSize(Dialog *dialog, const QSize &hint)
{
    // Needs a content widget without a layout, since Qt refuses to install a second one;
    // builtWithTheNamedParts() checks that there is none. The margins are zeroed because they
    // would otherwise add to the expected sizes.
    auto *layout = new QHBoxLayout(dialog->contentWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SizedContent(hint, dialog->contentWidget()));
}

QWidget *header(Dialog *dialog)
{
    return dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
}

QPushButton *closeButton(Dialog *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("m_pCloseButton"));
}

QList<QWidget *> blockers(QWidget *parent)
{
    // Looks at direct children only, as a blocker has to lie straight on the window it covers.
    // More than one entry means that an old blocker was left behind.
    return parent->findChildren<QWidget *>(QStringLiteral("dialogModalBlocker"),
                                           Qt::FindDirectChildrenOnly);
}

void flushDeferredDeletes()
{
    // Objects given to deleteLater() wait for the event loop, to which a running test function
    // does not return. Sending these events by hand lets the test check at once that such objects
    // are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void builtWithTheNamedParts();
    void blockerCoversTheParentWhileOpenAndGoesWhenClosed();
    void blockerIsRebuiltForTheParentsCurrentSize();
    void withoutParentThereIsNoBlockerAndNoCentring();
    void showSizesAndCentresAgainstTheMainWindow_data();
    void showSizesAndCentresAgainstTheMainWindow();
    void escapeLeavesTheDialogOpen();
    void mouseOnCloseButton_data();
    void mouseOnCloseButton();
    void touchOnCloseButton_data();
    void touchOnCloseButton();
    void dragByTheHeaderMovesTheDialog_data();
    void dragByTheHeaderMovesTheDialog();
    void dragStartsWhereTheDialogIsWhenItsReportedPlaceIsStale();
    void headerClosePressNeedsAVisibleCloseButton_data();
    void headerClosePressNeedsAVisibleCloseButton();

private:
    // Made by init() and deleted by cleanup(), so it is null between tests.
    QMainWindow *m_mainWindow = nullptr;
};

void TestDialog::init()
{
    m_mainWindow = new QMainWindow;
    m_mainWindow->setGeometry(100, 100, 600, 400);
    m_mainWindow->show();
    // Later steps compare positions and sizes with this window, so it has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_mainWindow));
    GUIContext::instance()->setMainWindow(m_mainWindow);
}

void TestDialog::cleanup()
{
    // Unregistered before it is deleted, so that GUIContext is not left holding a dangling
    // pointer.
    GUIContext::instance()->setMainWindow(nullptr);
    delete m_mainWindow;
    m_mainWindow = nullptr;
    flushDeferredDeletes();
}

void TestDialog::builtWithTheNamedParts()
{
    Dialog dialog;
    // No parent was passed, so this one can only have come from the registered main window.
    QCOMPARE(dialog.parentWidget(), m_mainWindow);
    QCOMPARE(dialog.objectName(), QStringLiteral("background"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(dialog.isHidden());

    QWidget *bar = header(&dialog);
    QVERIFY(bar);
    QCOMPARE(bar->height(), 30);
    QVERIFY(qobject_cast<QHBoxLayout *>(bar->layout()));
    QPushButton *close = closeButton(&dialog);
    QVERIFY(close);
    QCOMPARE(close->size(), QSize(20, 20));
    QCOMPARE(close->focusPolicy(), Qt::NoFocus);
    QVERIFY(close->text().isEmpty());
    QVERIFY(close->icon().isNull());

    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("contentWidgetContainer")));
    QVERIFY(dialog.contentWidget());
    // The content area is handed over bare: whoever fills it installs the layout, as
    // giveContentSize() does.
    QVERIFY(!dialog.contentWidget()->layout());

    dialog.setWindowTitle(QStringLiteral("Ethernet"));
    auto *title = bar->findChild<QLabel *>();
    QCOMPARE(title->text(), QStringLiteral("Ethernet"));
    QCOMPARE(title->toolTip(), QStringLiteral("Ethernet"));
}

void TestDialog::blockerCoversTheParentWhileOpenAndGoesWhenClosed()
{
    Dialog dialog;
    giveContentSize(&dialog, QSize(200, 100));
    bool gaveUp = false;
    bool probed = false;
    // Queued before the dialog opens, because execWithBlocker() returns only once the dialog is
    // closed. The step runs from the modal loop inside that call.
    ModalDriver::whenModal<Dialog>(
        [&](Dialog *open) {
            // Set before the checks: a failed check leaves only this lambda, and the flag then
            // still shows that the step was reached.
            probed = true;
            const QList<QWidget *> found = blockers(m_mainWindow);
            QCOMPARE(found.size(), 1);
            QVERIFY(found.first()->isVisible());
            // A child's geometry is relative to its parent, so covering the window means matching
            // its rect(), which starts at 0, 0, and not its place on the screen.
            QCOMPARE(found.first()->geometry(), m_mainWindow->rect());
            QCOMPARE(found.first()->styleSheet(), QStringLiteral("background: transparent;"));
            QCOMPARE(found.first()->focusPolicy(), Qt::StrongFocus);
            // Ends the modal loop with QDialog::Rejected, the 0 expected from execWithBlocker()
            // below.
            open->reject();
        },
        &gaveUp);
    QCOMPARE(dialog.execWithBlocker(), 0);
    QVERIFY(!gaveUp);
    QVERIFY(probed);
    flushDeferredDeletes();
    QVERIFY(blockers(m_mainWindow).isEmpty());
}

void TestDialog::blockerIsRebuiltForTheParentsCurrentSize()
{
    Dialog dialog;
    dialog.showWithBlocker();
    QCOMPARE(blockers(m_mainWindow).size(), 1);
    dialog.hide();
    flushDeferredDeletes();
    QVERIFY(blockers(m_mainWindow).isEmpty());

    // Resized between two showings: a blocker kept from the first one would still measure 600 by
    // 400.
    m_mainWindow->resize(700, 500);
    dialog.showWithBlocker();
    const QList<QWidget *> found = blockers(m_mainWindow);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->geometry(), QRect(0, 0, 700, 500));

    // Destroying an open dialog takes its blocker away too.
    QPointer<QWidget> blocker(found.first());
    {
        // A second dialog is shown while the first is open, and goes out of scope without being
        // hidden, so its destructor has to remove its blocker.
        Dialog other;
        other.showWithBlocker();
    }
    dialog.hide();
    flushDeferredDeletes();
    // QPointer turns null by itself when the widget is deleted, which proves that the first
    // blocker was destroyed and not merely hidden.
    QVERIFY(!blocker);
    // Covers the second dialog's blocker as well, which no pointer follows.
    QVERIFY(blockers(m_mainWindow).isEmpty());
}

void TestDialog::withoutParentThereIsNoBlockerAndNoCentring()
{
    // With neither a registered main window nor an active window, the dialog finds nothing to take
    // as its parent.
    GUIContext::instance()->setMainWindow(nullptr);
    QApplication::setActiveWindow(nullptr);
    Dialog dialog;
    QVERIFY(!dialog.parentWidget());
    giveContentSize(&dialog, QSize(200, 100));
    // An unlikely spot, so that a dialog still there after being shown cannot have been centred or
    // placed by chance.
    dialog.move(13, 17);
    dialog.showWithBlocker();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.pos(), QPoint(13, 17));
    // There is no parent to search under, so the widgets of the whole application are checked.
    for (QWidget *widget : QApplication::allWidgets())
        QVERIFY(widget->objectName() != QStringLiteral("dialogModalBlocker"));
}

void TestDialog::showSizesAndCentresAgainstTheMainWindow_data()
{
    QTest::addColumn<QRect>("mainGeometry");
    QTest::addColumn<QSize>("contentHint");
    // In the first row the 520 by 150 content makes a dialog of 520 by 180. Its left edge is 100 +
    // (800 - 520) / 2 = 240 and its top 100 + (600 - 180) / 2 = 310.
    QTest::addColumn<QRect>("expected");
    // The content sits under the 30 pixel title bar.
    QTest::newRow("fits: centred on the parent")
        << QRect(100, 100, 800, 600) << QSize(520, 150) << QRect(240, 310, 520, 180);
    QTest::newRow("odd sizes truncate")
        << QRect(10, 10, 601, 401) << QSize(201, 71) << QRect(210, 160, 201, 101);
    // The dialog would be 400 by 300 with its title bar. Both sides exceed 300 by 200, so it takes
    // the main window's size and thereby its corner.
    QTest::newRow("wider and taller: shrunk to the main window")
        << QRect(40, 40, 300, 200) << QSize(400, 270) << QRect(40, 40, 300, 200);
    // Only the height of 270 + 30 = 300 is cut, to 250. The width still fits and is centred: 20 +
    // (500 - 400) / 2 = 70.
    QTest::newRow("taller only: height shrunk")
        << QRect(20, 30, 500, 250) << QSize(400, 270) << QRect(70, 30, 400, 250);
}

void TestDialog::showSizesAndCentresAgainstTheMainWindow()
{
    QFETCH(QRect, mainGeometry);
    QFETCH(QSize, contentHint);
    QFETCH(QRect, expected);
    // Set before the dialog is shown, since showing it is what sizes and centres it.
    m_mainWindow->setGeometry(mainGeometry);
    Dialog dialog;
    giveContentSize(&dialog, contentHint);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.geometry(), expected);
}

void TestDialog::escapeLeavesTheDialogOpen()
{
    RecordingDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A plain QDialog answers Escape with reject(); this dialog must not.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    // Tells more than visibility does: reject() was not even called.
    QVERIFY(dialog.log.isEmpty());
}

void TestDialog::mouseOnCloseButton_data()
{
    QTest::addColumn<int>("buttonValue");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<QStringList>("expected");
    // The signal comes first, so its receivers run before reject() closes the dialog.
    const QStringList closes {"signal", "reject"};
    QTest::newRow("left, released inside") << int(Qt::LeftButton) << true << closes;
    QTest::newRow("left, released outside") << int(Qt::LeftButton) << false << QStringList();
    // Once only, although the button leaves such presses to the title bar.
    QTest::newRow("right, released inside") << int(Qt::RightButton) << true << closes;
}

void TestDialog::mouseOnCloseButton()
{
    QFETCH(int, buttonValue);
    const auto button = Qt::MouseButton(buttonValue);
    QFETCH(bool, releaseInside);
    QFETCH(QStringList, expected);
    RecordingDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton *close = closeButton(&dialog);
    const QPoint inside = close->rect().center();
    // In the button's own coordinates, left of and below its 20 by 20 area.
    const QPoint outside(-30, 40);
    // The events sent below carry their own positions, but code that asks QCursor sees the real
    // pointer. It is placed where the release will happen, so that both agree.
    QCursor::setPos(close->mapToGlobal(releaseInside ? inside : outside));
    QTest::mousePress(close, button, Qt::NoModifier, inside);
    QTest::mouseRelease(close, button, Qt::NoModifier, releaseInside ? inside : outside);
    QCOMPARE(dialog.log, expected);
    QCOMPARE(dialog.isVisible(), expected.isEmpty());
}

void TestDialog::touchOnCloseButton_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("closes");
    QTest::newRow("ends inside") << "inside" << true;
    QTest::newRow("moves out and ends outside") << "outside" << false;
    // A touch may end without reporting a point. This one began on the button and was not seen to
    // leave it, so it still counts as a click.
    QTest::newRow("ends without points") << "nopoints" << true;
    QTest::newRow("cancelled") << "cancel" << false;
}

void TestDialog::touchOnCloseButton()
{
    QFETCH(QString, gesture);
    QFETCH(bool, closes);
    RecordingDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QPushButton *close = closeButton(&dialog);
    const QPoint inside = close->rect().center();
    const QPoint outside(-30, 40);

    sendTouch(close, QEvent::TouchBegin, {touchPoint(inside, Qt::TouchPointPressed)});
    // The touch has to press the button as a mouse would; the later checks for a raised button
    // mean nothing without this.
    QVERIFY(close->isDown());
    if (gesture == QLatin1String("inside")) {
        sendTouch(close, QEvent::TouchEnd, {touchPoint(inside, Qt::TouchPointReleased)});
    } else if (gesture == QLatin1String("outside")) {
        sendTouch(close, QEvent::TouchUpdate, {touchPoint(outside, Qt::TouchPointMoved)});
        // Leaving the button raises it during the gesture, before the finger lifts.
        QVERIFY(!close->isDown());
        sendTouch(close, QEvent::TouchEnd, {touchPoint(outside, Qt::TouchPointReleased)});
    } else if (gesture == QLatin1String("nopoints")) {
        sendTouch(close, QEvent::TouchEnd, {});
    } else {
        sendTouch(close, QEvent::TouchCancel, {});
    }
    // However the gesture ends, the button must not stay pressed. It can still be asked after a
    // close, because the dialog lives on the stack and is only hidden.
    QVERIFY(!close->isDown());
    QCOMPARE(dialog.log, closes ? QStringList({"signal", "reject"}) : QStringList());
}

void TestDialog::dragByTheHeaderMovesTheDialog_data()
{
    QTest::addColumn<int>("buttonValue");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left button drags") << int(Qt::LeftButton) << true;
    QTest::newRow("right button does not") << int(Qt::RightButton) << false;
}

void TestDialog::dragByTheHeaderMovesTheDialog()
{
    QFETCH(int, buttonValue);
    const auto button = Qt::MouseButton(buttonValue);
    QFETCH(bool, moves);
    Dialog dialog;
    giveContentSize(&dialog, QSize(200, 100));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.pos();
    QWidget *bar = header(&dialog);
    const QPoint grip(60, 15);
    QTest::mousePress(bar, button, Qt::NoModifier, grip);
    // The two parts differ in size and sign, so swapped axes or a wrong direction would show.
    const QPoint delta(37, -21);
    QMouseEvent move(QEvent::MouseMove, grip + delta, bar->mapToGlobal(grip) + delta, Qt::NoButton,
                     button, Qt::NoModifier);
    // The event is built by hand to state which button is held and the exact global position,
    // taken before the dialog moves.
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, button, Qt::NoModifier, grip + delta);
    QCOMPARE(dialog.pos(), moves ? start + delta : start);

    // After the release, moving no longer drags.
    QMouseEvent later(QEvent::MouseMove, grip, bar->mapToGlobal(grip) + delta * 3, Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    // Points well away from where the dialog now is, so a drag still in progress would change its
    // position.
    QApplication::sendEvent(bar, &later);
    QCOMPARE(dialog.pos(), moves ? start + delta : start);
    QVERIFY(dialog.isVisible());
}

void TestDialog::dragStartsWhereTheDialogIsWhenItsReportedPlaceIsStale()
{
    Dialog dialog;
    giveContentSize(&dialog, QSize(200, 100));
    dialog.move(300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Noted before the false report below, as pos() gives the wrong answer from then on.
    const QPoint real = dialog.pos();
    // What a reparenting window manager can leave Qt with just after a
    // window is shown: a last report that puts it at the screen's corner
    // while it stays where it was shown.
    QWindow *window = dialog.windowHandle();
    // Synchronous delivery handles the report before the call returns, so the next line already
    // sees its effect.
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
        window, QRect(QPoint(0, 0), dialog.size()));
    // Makes sure that the stale position has taken hold; otherwise the drag below would prove
    // nothing.
    QCOMPARE(dialog.pos(), QPoint(0, 0));

    // The pointer as the window system delivers it: at a point of the
    // header, and at the screen position where that point really is.
    const QPoint grip = header(&dialog)->mapTo(&dialog, QPoint(60, 15));
    const QPoint delta(-30, 25);
    // Builds the global position from the place noted earlier and not from pos(), which would
    // carry the stale corner into the events.
    auto send = [&](QEvent::Type type, const QPoint &local, Qt::MouseButtons buttons) {
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
            window, local, real + local, buttons, Qt::LeftButton, type);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // A drag reckoned from the stale corner would end at (-30, 25), which is the delta alone.
    send(QEvent::MouseMove, grip + delta, Qt::LeftButton);
    // Moved from where it is, not from where the stale report put it.
    QCOMPARE(dialog.pos(), real + delta);
    // The buttons argument lists what is still held after the event, hence none.
    send(QEvent::MouseButtonRelease, grip + delta, Qt::NoButton);
    QVERIFY(dialog.isVisible());
}

void TestDialog::headerClosePressNeedsAVisibleCloseButton_data()
{
    QTest::addColumn<bool>("buttonVisible");
    QTest::newRow("visible close button") << true;
    QTest::newRow("hidden close button") << false;
}

void TestDialog::headerClosePressNeedsAVisibleCloseButton()
{
    QFETCH(bool, buttonVisible);
    RecordingDialog dialog;
    QPushButton *close = closeButton(&dialog);
    // A child hidden explicitly stays hidden when its parent is shown, so this holds through
    // show().
    if (!buttonVisible)
        close->hide();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *bar = header(&dialog);
    // A press the button itself left alone, as the title bar receives it.
    const QPoint onButton = close->geometry().center();
    QCursor::setPos(bar->mapToGlobal(onButton));
    // Sent straight to the title bar, so only the bar's own handling can close the dialog. With
    // the button hidden, the same press must do nothing.
    QTest::mousePress(bar, Qt::MiddleButton, Qt::NoModifier, onButton);
    QTest::mouseRelease(bar, Qt::MiddleButton, Qt::NoModifier, onButton);
    QCOMPARE(dialog.log, buttonVisible ? QStringList({"signal", "reject"}) : QStringList());
    QCOMPARE(dialog.isVisible(), !buttonVisible);
}

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
