/*
 * Drives the toast notifications through NotificationMessage::show() and then inspects the widget
 * tree, finding the labels, the close button and the timer by object name or type. init() gives
 * each test a new main window registered with GUIContext, and cleanup() unregisters and destroys
 * it. show() builds nothing inside the call, so a test first polls until a toast turns up and then
 * looks at it. The tests share one NotificationMessage singleton, which is why the order of the
 * slots matters: the first one has to be the one that creates it.
 */
#include "configdir.h"
#include "controlsresources.h"
#include "guicontext.h"
#include "notificationmessage.h"

#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using Controls::NotificationMessage;
using Utils::GUIContext;

namespace {

// Looks at direct children only, so a toast on a panel inside the main window is not counted for
// the main window. A toast that is waiting for its deferred deletion is still a child and still
// counted; call flushDeferredDeletes() first where that matters.
QList<QWidget *> toastsIn(QWidget *parent)
{
    return parent->findChildren<QWidget *>(QStringLiteral("NotificationMessage"),
                                           Qt::FindDirectChildrenOnly);
}

// Walks all widgets of the application, whatever their parent. The tests for dropped messages need
// this: a toast built without a parent, or on the wrong one, would escape toastsIn().
QList<QWidget *> allToasts()
{
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == QLatin1String("NotificationMessage"))
            found << widget;
    }
    return found;
}

QString labelText(QWidget *toast, const char *name)
{
    auto *label = toast->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// deleteLater() only posts an event, and plain event processing may leave it pending. Sending the
// posted DeferredDelete events here, with a null receiver for all objects, destroys such widgets
// before the next check.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestNotificationMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Runs first: the singleton is created by a worker thread here.
    void shownFromAWorkerThreadAppearsOnTheGuiThreadAndGoesAway();
    void splitMessage_data();
    void splitMessage();
    void topFor_data();
    void topFor();
    void messageFormsTheToast_data();
    void messageFormsTheToast();
    void titleWithoutIconIsCentred_data();
    void titleWithoutIconIsCentred();
    void slidesInToItsPlace();
    void titledToastShowsItsIcon();
    void newerToastReplacesTheOpenOne();
    void hoverHoldsTheCloseTimer();
    void closeButtonRemovesTheToast();
    void droppedWithoutAMainWindow();
    void droppedWhenItsParentIsGone();

private:
    // Kept as a member because the override set in initTestCase() stays in force for all tests,
    // and the directory is removed together with this object.
    QTemporaryDir m_appDir;
    // Owned by the test object between init() and cleanup(); null outside of them.
    QMainWindow *m_mainWindow = nullptr;
};

void TestNotificationMessage::initTestCase()
{
    // A temporary directory that could not be created has no usable path, so this is checked
    // before the path becomes the override.
    QVERIFY(m_appDir.isValid());
    setApplicationDirOverride(m_appDir.path());
    Controls::initResources();
}

void TestNotificationMessage::init()
{
    m_mainWindow = new QMainWindow;
    // The height of 600 is tied to slidesInToItsPlace(), which expects the toast at 113, the value
    // topFor() gives for 600.
    m_mainWindow->setGeometry(40, 40, 640, 600);
    m_mainWindow->show();
    // The pointer position below is computed with mapToGlobal(), so the window has to be on the
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_mainWindow));
    GUIContext::instance()->setMainWindow(m_mainWindow);
    // Keep the pointer away from where toasts appear.
    QCursor::setPos(m_mainWindow->mapToGlobal(QPoint(630, 590)));
}

void TestNotificationMessage::cleanup()
{
    // Unregistered before it is deleted, so that GUIContext does not hold a pointer to a destroyed
    // window.
    GUIContext::instance()->setMainWindow(nullptr);
    delete m_mainWindow;
    m_mainWindow = nullptr;
    // Toasts in the window die with it. Whatever else is still posted for deletion goes now, or
    // allToasts() could find it in the next test.
    flushDeferredDeletes();
}

void TestNotificationMessage::shownFromAWorkerThreadAppearsOnTheGuiThreadAndGoesAway()
{
    // The GUI thread blocks in wait() and runs no event loop meanwhile, so the thread check that
    // follows sees the singleton just as the worker left it.
    QScopedPointer<QThread> worker(QThread::create(
        [] { NotificationMessage::show(QStringLiteral("Screenshot completed.;;;Local/a.png")); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QCOMPARE(NotificationMessage::instance()->thread(), qApp->thread());

    QTRY_COMPARE(toastsIn(m_mainWindow).size(), 1);
    // A QPointer turns null when the widget is destroyed, which is how the end of this test
    // notices that the toast has gone.
    QPointer<QWidget> toast = toastsIn(m_mainWindow).first();
    QCOMPARE(toast->thread(), qApp->thread());
    QVERIFY(toast->isVisible());
    QCOMPARE(labelText(toast, "titleLabel"), QStringLiteral("Screenshot completed."));
    // Three seconds, then it removes itself.
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 15000);
}

// A message is split only if it holds the separator exactly once. With none, or with two as in
// "a;;;b;;;c", the title is empty and the whole text, separators included, is the content.
void TestNotificationMessage::splitMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::newRow("screenshot") << "Screenshot completed.;;;Local/x.png"
                                << "Screenshot completed."
                                << "Local/x.png";
    QTest::newRow("no separator") << "Insufficient Disk Capacity!"
                                  << ""
                                  << "Insufficient Disk Capacity!";
    QTest::newRow("separator first") << ";;;abc"
                                     << ""
                                     << "abc";
    QTest::newRow("trailing separator") << "abc;;;"
                                        << "abc"
                                        << "";
    QTest::newRow("two separators") << "a;;;b;;;c"
                                    << ""
                                    << "a;;;b;;;c";
    QTest::newRow("separator alone") << ";;;"
                                     << ""
                                     << "";
}

void TestNotificationMessage::splitMessage()
{
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, content);
    // Starts with a text of its own to show that splitMessage() overwrites the title with an empty
    // string, rather than leaving it alone, when there is none.
    QString gotTitle = QStringLiteral("stale");
    QString gotContent;
    NotificationMessage::splitMessage(message, &gotTitle, &gotContent);
    QCOMPARE(gotTitle, title);
    QCOMPARE(gotContent, content);
}

// The top is not monotonic in the height: 800 gives 150 but 801 gives only 121. Up to 800 it is
// close to 0.188 of the height (113 of 600), above that close to 0.151 (151 of 1000), so both
// sides of the border have a row.
void TestNotificationMessage::topFor_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("top");
    QTest::newRow("600") << 600 << 113;
    QTest::newRow("800") << 800 << 150;
    QTest::newRow("801") << 801 << 121;
    QTest::newRow("1000") << 1000 << 151;
    QTest::newRow("0") << 0 << 0;
}

void TestNotificationMessage::topFor()
{
    QFETCH(int, height);
    QFETCH(int, top);
    QCOMPARE(NotificationMessage::topFor(height), top);
}

// The form is the object name of a widget inside the toast. A title that is not empty selects the
// titled form even if the content is empty; an empty title selects the other one, which has no
// title label.
void TestNotificationMessage::messageFormsTheToast_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::newRow("titled") << "Screenshot completed.;;;Local/x.png"
                            << "NotificationMsgWithTitle"
                            << "Screenshot completed."
                            << "Local/x.png";
    QTest::newRow("titled, empty content") << "abc;;;"
                                           << "NotificationMsgWithTitle"
                                           << "abc"
                                           << "";
    QTest::newRow("separator first") << ";;;abc"
                                     << "NotificationMsgWithoutTitle"
                                     << "<none>"
                                     << "abc";
    QTest::newRow("two separators") << "a;;;b;;;c"
                                    << "NotificationMsgWithoutTitle"
                                    << "<none>"
                                    << "a;;;b;;;c";
}

void TestNotificationMessage::messageFormsTheToast()
{
    QFETCH(QString, message);
    QFETCH(QString, form);
    QFETCH(QString, title);
    QFETCH(QString, content);
    // A null parent puts the toast into the main window registered in init(). The empty icon path
    // is why the icon label is expected to be hidden further down.
    NotificationMessage::show(message, 4, nullptr, QString());
    // Never built inside the call.
    QVERIFY(toastsIn(m_mainWindow).isEmpty());
    QTRY_COMPARE(toastsIn(m_mainWindow).size(), 1);
    QWidget *toast = toastsIn(m_mainWindow).first();
    QVERIFY(!toast->isWindow());
    QVERIFY(toast->findChild<QWidget *>(form));
    QCOMPARE(labelText(toast, "titleLabel"), title);
    QCOMPARE(labelText(toast, "contentLabel"), content);
    auto *close = toast->findChild<QPushButton *>(QStringLiteral("m_pCloseButtonNotification"));
    QVERIFY(close);
    const bool titled = form == QLatin1String("NotificationMsgWithTitle");
    QCOMPARE(close->size(), titled ? QSize(20, 20) : QSize(30, 30));
    QCOMPARE(close->iconSize(), titled ? QSize(16, 16) : QSize(25, 25));
    QVERIFY(!close->icon().isNull());
    if (titled) {
        auto *icon = toast->findChild<QLabel *>(QStringLiteral("iconLabel"));
        // The titled form keeps its icon label even without an icon; it is hidden, not missing.
        QVERIFY(icon && !icon->isVisible());
        auto *titleLabel = toast->findChild<QLabel *>(QStringLiteral("titleLabel"));
        QCOMPARE(titleLabel->font().pixelSize(), 18);
        QVERIFY(titleLabel->font().bold());
    }
}

void TestNotificationMessage::titleWithoutIconIsCentred_data()
{
    QTest::addColumn<QString>("iconPath");
    QTest::newRow("no icon") << QString();
    // Its slot would push the title off centre, next to nothing.
    QTest::newRow("icon that cannot be loaded") << QStringLiteral(":/App/Image/no_such_icon.png");
}

// Compares the free space left of the title with the space between the title and the close button.
// As QRect::right() is left + width - 1, a title at 100 that is 80 wide ends at 179; with the
// button at 280 the gaps are 100 and 101, well within the 12 pixels allowed.
void TestNotificationMessage::titleWithoutIconIsCentred()
{
    QFETCH(QString, iconPath);
    // The expected warning has to be announced before show(). It is also a check: QtTest fails the
    // test if an announced message never comes.
    if (!iconPath.isEmpty())
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("Toast icon could not be loaded: ") + iconPath));
    // Content wider than the title leaves room on both sides of it.
    NotificationMessage::show(QStringLiteral("Done;;;")
                                  + QStringLiteral("wide content ").repeated(4),
                              4, nullptr, iconPath);
    QTRY_COMPARE(toastsIn(m_mainWindow).size(), 1);
    QWidget *toast = toastsIn(m_mainWindow).first();
    auto *title = toast->findChild<QLabel *>(QStringLiteral("titleLabel"));
    auto *close = toast->findChild<QPushButton *>(QStringLiteral("m_pCloseButtonNotification"));
    QVERIFY(!toast->findChild<QLabel *>(QStringLiteral("iconLabel"))->isVisible());
    const int before = title->geometry().left();
    const int after = close->geometry().left() - title->geometry().right();
    // Without a minimum gap the comparison below would also pass for a title that fills the whole
    // row and has no space on either side.
    QVERIFY2(before > 40, qPrintable(QString::number(before)));
    QVERIFY2(qAbs(before - after) <= 12,
             qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
}

void TestNotificationMessage::slidesInToItsPlace()
{
    NotificationMessage::show(QStringLiteral("Screenshot completed.;;;Local/x.png"));
    QTRY_COMPARE(toastsIn(m_mainWindow).size(), 1);
    QWidget *toast = toastsIn(m_mainWindow).first();
    // In the main window the toast keeps clear of its layout's left margin.
    const int x = m_mainWindow->layout()->contentsMargins().left();
    // The toast is found while it is still sliding, so its position is polled until it comes to
    // rest.
    QTRY_COMPARE(toast->pos(), QPoint(x, 113));
    QVERIFY(toast->isVisible());
    auto *timer = toast->findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 3000);
}

void TestNotificationMessage::titledToastShowsItsIcon()
{
    // Destroyed at the end of this function, before cleanup() deletes the main window, and so not
    // deleted a second time as its child. Its height of 1000 gives the top of 151, and having no
    // layout it adds no left margin.
    QWidget panel(m_mainWindow);
    panel.setGeometry(0, 0, 500, 1000);
    panel.show();
    NotificationMessage::show(QStringLiteral("Done;;;All files written"), 4, &panel,
                              QStringLiteral(":/App/Image/close_hover"));
    QTRY_COMPARE(toastsIn(&panel).size(), 1);
    QWidget *toast = toastsIn(&panel).first();
    auto *icon = toast->findChild<QLabel *>(QStringLiteral("iconLabel"));
    QVERIFY(icon && icon->isVisible());
    QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
    auto *title = toast->findChild<QLabel *>(QStringLiteral("titleLabel"));
    // Icon and title sit at the left.
    QVERIFY(icon->geometry().left() < 30);
    QVERIFY(title->geometry().left() < icon->geometry().right() + 20);
    QTRY_COMPARE(toast->pos(), QPoint(0, 151));
}

void TestNotificationMessage::newerToastReplacesTheOpenOne()
{
    // Both calls are made before the event loop runs again, so the second message arrives while
    // the first may not have been built yet.
    NotificationMessage::show(QStringLiteral("first"));
    NotificationMessage::show(QStringLiteral("second"));
    QTRY_COMPARE(labelText(toastsIn(m_mainWindow).value(0, m_mainWindow), "contentLabel"),
                 QStringLiteral("second"));
    // The replaced toast may still be waiting for its deletion and would be counted as a second
    // one.
    flushDeferredDeletes();
    const QList<QWidget *> left = toastsIn(m_mainWindow);
    QCOMPARE(left.size(), 1);
    QCOMPARE(labelText(left.first(), "contentLabel"), QStringLiteral("second"));
}

void TestNotificationMessage::hoverHoldsTheCloseTimer()
{
    NotificationMessage::show(QStringLiteral("hover me"));
    QTRY_COMPARE(toastsIn(m_mainWindow).size(), 1);
    QWidget *toast = toastsIn(m_mainWindow).first();
    auto *timer = toast->findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());

    // The events are sent straight to the toast and handled before sendEvent() returns, so the
    // timer can be checked at once and the real pointer plays no part.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(toast, &enter);
    QVERIFY(!timer->isActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(toast, &leave);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 3000);
    // More than 2000 of the 3000 ms must be left: leaving starts the full time again. The margin
    // of one second allows for a slow machine.
    QVERIFY(timer->remainingTime() > 2000);
}

void TestNotificationMessage::closeButtonRemovesTheToast()
{
    NotificationMessage::show(QStringLiteral("close me"));
    QTRY_COMPARE(toastsIn(m_mainWindow).size(), 1);
    QPointer<QWidget> toast = toastsIn(m_mainWindow).first();
    auto *close = toast->findChild<QPushButton *>(QStringLiteral("m_pCloseButtonNotification"));
    QTest::mouseClick(close, Qt::LeftButton);
    // A click that only hid the toast would not pass: the pointer turns null only once the widget
    // is really destroyed.
    flushDeferredDeletes();
    QVERIFY(toast.isNull());
}

void TestNotificationMessage::droppedWithoutAMainWindow()
{
    GUIContext::instance()->setMainWindow(nullptr);
    QApplication::setActiveWindow(nullptr);
    // Checked after both calls above, so the test goes on only if the context truly has no window
    // to offer.
    QVERIFY(!GUIContext::instance()->mainWindow());
    NotificationMessage::show(QStringLiteral("nobody sees this"));
    // That nothing appears cannot be polled for, so the event loop simply gets some time to
    // deliver what show() left for it.
    QTest::qWait(50);
    QVERIFY(allToasts().isEmpty());
}

void TestNotificationMessage::droppedWhenItsParentIsGone()
{
    // Deleted after show() but before the event loop runs, so the message finds its parent gone
    // when its turn comes. Looking through all widgets afterwards also shows that it did not fall
    // back to the main window.
    auto *panel = new QWidget(m_mainWindow);
    panel->show();
    NotificationMessage::show(QStringLiteral("too late"), 4, panel);
    delete panel;
    QTest::qWait(50);
    QVERIFY(allToasts().isEmpty());
}

// Creates a full QApplication, which widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestNotificationMessage)
#include "tst_notificationmessage.moc"
