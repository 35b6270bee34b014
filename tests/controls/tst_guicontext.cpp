/*
 * Checks which window the GUIContext singleton reports as the main window, that adjustedPosition()
 * hands back the point it was given, and that GuiOptions is one shared record with label detection
 * on. The registered window is process-wide state that outlasts a test, so cleanup() clears it
 * each time. The fallback to the active window can be seen only while nothing is registered.
 */
#include "guicontext.h"
#include "guioptions.h"

#include <QDialog>
#include <QMainWindow>
#include <QtTest>

using Utils::GUIContext;

class TestGuiContext : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void nothingRegisteredAndNoActiveWindowGivesNull();
    void activeMainWindowIsTheFallback();
    void activeDialogIsNotAMainWindow();
    void registeredWindowWinsOverTheActiveOne();
    void destroyedRegisteredWindowReadsAsNull();
    void adjustedPositionIsTheIdentity_data();
    void adjustedPositionIsTheIdentity();
    void guiOptionsIsOneRecordWithDetectLabelsOn();
};

void TestGuiContext::cleanup()
{
    // Runs after every test and every data row. The window registered last may be a local that is
    // already destroyed.
    GUIContext::instance()->setMainWindow(nullptr);
}

void TestGuiContext::nothingRegisteredAndNoActiveWindowGivesNull()
{
    QVERIFY(GUIContext::instance() == GUIContext::instance());
    // An active window left by an earlier test could be picked up by the fallback and spoil the
    // null check.
    QVERIFY(!QApplication::activeWindow());
    QCOMPARE(GUIContext::instance()->mainWindow(), nullptr);
}

void TestGuiContext::activeMainWindowIsTheFallback()
{
    QMainWindow window;
    window.show();
    window.activateWindow();
    // Activation is asynchronous, and the fallback sees the window only once it is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(GUIContext::instance()->mainWindow(), &window);
}

void TestGuiContext::activeDialogIsNotAMainWindow()
{
    QDialog dialog;
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(GUIContext::instance()->mainWindow(), nullptr);
}

void TestGuiContext::registeredWindowWinsOverTheActiveOne()
{
    // Never shown and not a QMainWindow: registration needs neither.
    QWidget registered;
    QMainWindow active;
    active.show();
    active.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&active));
    GUIContext::instance()->setMainWindow(&registered);
    QCOMPARE(GUIContext::instance()->mainWindow(), &registered);
}

void TestGuiContext::destroyedRegisteredWindowReadsAsNull()
{
    auto *window = new QWidget;
    GUIContext::instance()->setMainWindow(window);
    // Deleted while still registered, so the context itself must notice.
    delete window;
    QCOMPARE(GUIContext::instance()->mainWindow(), nullptr);
}

void TestGuiContext::adjustedPositionIsTheIdentity_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("withReference");
    QTest::newRow("origin, no reference") << QPoint(0, 0) << false;
    QTest::newRow("negative, no reference") << QPoint(-40, -7) << false;
    QTest::newRow("on screen, with reference") << QPoint(240, 310) << true;
    QTest::newRow("far off, with reference") << QPoint(100000, -100000) << true;
}

void TestGuiContext::adjustedPositionIsTheIdentity()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, withReference);
    QWidget widget;
    QWidget reference;
    // The row (100000, -100000) must come back unclamped, though it is far off any usual screen.
    QCOMPARE(adjustedPosition(&widget, pos, withReference ? &reference : nullptr), pos);
}

void TestGuiContext::guiOptionsIsOneRecordWithDetectLabelsOn()
{
    QCOMPARE(&GuiOptions::instance(), &GuiOptions::instance());
    QVERIFY(GuiOptions::instance().detectLabelsEnabled());
}

QTEST_MAIN(TestGuiContext)
#include "tst_guicontext.moc"
