// The graph settings dialog under a window manager, on a real X server
// (xserverfixture.h): dragged by its title, the move is openbox's, which
// holds the keyboard meanwhile and keeps the button's release. The dialog
// stays open through that move and lands where it was dragged, also when Qt
// still believes the place it was wrongly told just after being shown; a
// click elsewhere afterwards closes it unless it is pinned.

#include "graphconfig.h"
#include "graphsettingsdialog.h"
#include "guicontext.h"
#include "xserverfixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QWindow>
#include <QtTest>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

using namespace Continuous::Internal;
using namespace XServerFixture;

namespace {

QString field(const QPoint &point)
{
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
}

// What Qt's xcb platform is left with when a reparenting window manager
// races its report of a window just shown: the window and its widget take
// the screen's corner for their place while the window stays where it is.
void reportStalePlace(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    const QRect corner(QPoint(0, 0), handle->geometry().size());
    handle->handle()->QPlatformWindow::setGeometry(corner);
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
        handle, corner);
}

// The id of the shown window named `name`, once the X server has it.
QString windowNamed(const QString &name)
{
    return runToEnd(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--sync"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     QLatin1Char('^') + name + QLatin1Char('$')})
        .section(QLatin1Char('\n'), 0, 0)
        .trimmed();
}

// Where the pointer last moved over a window, as the window got it.
class PointerTrace : public QObject
{
public:
    QPoint lastMove;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            lastMove = static_cast<QMouseEvent *>(event)->globalPos();
        return QObject::eventFilter(watched, event);
    }
};

bool click()
{
    return xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

class TestGraphSettingsDialogOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void dragByTheTitle_data();
    void dragByTheTitle();
};

void TestGraphSettingsDialogOnX11::dragByTheTitle_data()
{
    QTest::addColumn<bool>("pinned");
    // Waits, the button held, until the window manager has taken the
    // activation for its move.
    QTest::addColumn<bool>("heldLong");
    // After the release the pointer passes over the dialog, as a hand's does
    // on its way elsewhere; else it jumps away.
    QTest::addColumn<bool>("pointerPassesOver");
    QTest::addColumn<bool>("clickIntoAnotherProgram");
    QTest::addColumn<bool>("closes");

    QTest::newRow("held long, then a click into another program")
        << false << true << false << true << true;
    QTest::newRow("quick, past the dialog, then a click into another program")
        << false << false << true << true << true;
    QTest::newRow("quick, then a click into the main window")
        << false << false << false << false << true;
    QTest::newRow("pinned, held long, then a click into the main window")
        << true << true << false << false << false;
}

void TestGraphSettingsDialogOnX11::dragByTheTitle()
{
    QFETCH(bool, pinned);
    QFETCH(bool, heldLong);
    QFETCH(bool, pointerPassesOver);
    QFETCH(bool, clickIntoAnotherProgram);
    QFETCH(bool, closes);
    if (!inChild()) {
        runInChild(true,
                   clickIntoAnotherProgram ? QStringList {QStringLiteral("xmessage")}
                                           : QStringList());
        return;
    }

    // Up before the program's windows, which then take the activation.
    QProcess anotherProgram;
    if (clickIntoAnotherProgram) {
        anotherProgram.start(QStringLiteral("xmessage"),
                             {QStringLiteral("-geometry"), QStringLiteral("200x100+1000+600"),
                              QStringLiteral("-title"), QStringLiteral("another program"),
                              QStringLiteral("another program")});
        QVERIFY(!windowNamed(QStringLiteral("another program")).isEmpty());
    }
    const auto endAnotherProgram = qScopeGuard([&anotherProgram] {
        anotherProgram.kill();
        anotherProgram.waitForFinished(xWaitMs);
    });

    QMainWindow mainWindow;
    mainWindow.setCentralWidget(new QWidget);
    mainWindow.setGeometry(60, 60, 700, 500);
    Utils::GUIContext::instance()->setMainWindow(&mainWindow);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    GraphConfig config;
    QPointer<GraphSettingsDialog> dialog = new GraphSettingsDialog(mainWindow.centralWidget());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGraphConfig(&config, [] {});
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    if (pinned)
        dialog->findChild<QPushButton *>(QStringLiteral("graphPinBtn"))->setChecked(true);
    const QPoint start = serverPosition(dialog);
    QVERIFY2(start != QPoint(0, 0), qPrintable(field(start)));
    reportStalePlace(dialog);
    QCOMPARE(dialog->pos(), QPoint(0, 0));

    // Pressed on the title and pulled a pixel at a time, each step seen by
    // the dialog, up to the drag distance: there the window manager takes
    // the move.
    PointerTrace trace;
    dialog->windowHandle()->installEventFilter(&trace);
    auto *title = dialog->findChild<QWidget *>(QStringLiteral("graphSettingsTitle"));
    const QPoint grip = start + title->mapTo(dialog, title->rect().center());
    const int distance = QApplication::startDragDistance();
    QVERIFY(movePointer(grip));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::mouseButtons().testFlag(Qt::LeftButton), xWaitMs);
    QPoint pointer = grip;
    while ((pointer - grip).manhattanLength() < distance) {
        pointer += QPoint(1, 1);
        QVERIFY(movePointer(pointer));
        QTRY_COMPARE_WITH_TIMEOUT(trace.lastMove, pointer, xWaitMs);
    }
    const QPoint delta(150, 120);
    QStringList steps;
    for (int step = 1; step <= 5; ++step) {
        const QPoint at = pointer + (grip + delta - pointer) * step / 5;
        steps << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y());
    }
    if (heldLong) {
        QVERIFY(xdotool(steps));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isActiveWindow(), xWaitMs);
        QVERIFY2(dialog && dialog->isVisible(), "closed while the window manager moved it");
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    } else {
        // Released at once, before Qt gives up the activation for the
        // window manager's hold.
        QVERIFY(xdotool(steps << QStringLiteral("mouseup") << QStringLiteral("1")));
    }

    // Where it was dragged, trailing by no more than the pointer had moved
    // when the window manager took over.
    QVERIFY2(dialog, "closed by its own move");
    const QPoint target = start + delta;
    // Waited for by the clock: each look at the server takes a while.
    QPoint landed;
    const bool near = QTest::qWaitFor(
        [&] {
            landed = serverPosition(dialog);
            return (landed - target).manhattanLength() <= 2 * distance;
        },
        xWaitMs);
    QVERIFY2(near,
             qPrintable(QStringLiteral("at %1, not near %2").arg(field(landed), field(target))));
    QVERIFY(QTest::qWaitFor([&] { return dialog->pos() == serverPosition(dialog); }, xWaitMs));
    if (heldLong)
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isActiveWindow(), xWaitMs);
    QVERIFY(dialog->isVisible());

    if (pointerPassesOver)
        QVERIFY(movePointer(dialog->mapToGlobal(dialog->rect().center())));
    if (clickIntoAnotherProgram) {
        QVERIFY(movePointer(QPoint(1100, 640)));
    } else {
        QVERIFY(movePointer(mainWindow.mapToGlobal(QPoint(40, 40))));
        QVERIFY(!dialog->geometry().contains(mainWindow.mapToGlobal(QPoint(40, 40))));
    }
    QVERIFY(click());
    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, xWaitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow.isActiveWindow(), xWaitMs);
        QVERIFY(dialog && dialog->isVisible());
        delete dialog;
    }
}

QTEST_MAIN(TestGraphSettingsDialogOnX11)
#include "tst_graphsettingsdialogonx11.moc"
