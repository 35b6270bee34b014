// The minibar on a real X server, where the offscreen platform cannot show
// what X11 and a window manager do: the pull back into the screen 500 ms
// after it is shown, and the position stored after the window manager has
// moved it. Each case runs again as a child on an X server of its own
// (xserverfixture.h).

#include "apptestsupport.h"
#include "minibar.h"
#include "settingsmanager.h"
#include "xserverfixture.h"

#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <algorithm>

using namespace XServerFixture;

namespace {

QString field(const QPoint &point)
{
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
}

} // namespace

class TestMinibarOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void pulledBackIntoTheScreenAfterShowing();
    void positionStoredAfterAWindowManagerMove();

private:
    // Runs the current case on a display of its own, with the minibar's
    // trace when `traced`.
    static void runTraced(bool withWindowManager, bool traced);
};

void TestMinibarOnX11::runTraced(bool withWindowManager, bool traced)
{
    QProcessEnvironment variables;
    variables.insert(QStringLiteral("CVL_MINIBAR_VERBOSE_LOG"),
                     traced ? QStringLiteral("1") : QStringLiteral("0"));
    runInChild(withWindowManager, {}, variables);
}

void TestMinibarOnX11::pulledBackIntoTheScreenAfterShowing()
{
    if (!inChild()) {
        // No window manager: any pull back is the minibar's own.
        runTraced(false, false);
        return;
    }
    ShellAppFolder folder;
    MessageRecorder messages;
    Minibar minibar;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Mostly below and right of the screen, as a place on a screen that is
    // no longer there leaves it.
    const QPoint start = screen.bottomRight() - QPoint(50, 20);
    minibar.move(start);
    minibar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&minibar));
    const QPoint inside(screen.right() + 1 - minibar.width(),
                        screen.bottom() + 1 - minibar.height());
    QTRY_COMPARE_WITH_TIMEOUT(minibar.pos(), inside, xWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(serverPosition(&minibar), inside, xWaitMs);
    // Written even without the trace switch.
    QCOMPARE(messages.count(QStringLiteral("[MINIBAR-MOVE] clamped XWayland position from=%1 to=%2")
                                .arg(field(start), field(inside))),
             1);
}

void TestMinibarOnX11::positionStoredAfterAWindowManagerMove()
{
    if (!inChild()) {
        // An accepted system move shows only in the trace.
        runTraced(true, true);
        return;
    }
    ShellAppFolder folder;
    MessageRecorder messages;
    SettingsManager *settings = SettingsManager::instance();
    settings->setMinibarX(-1);
    settings->setMinibarY(-1);
    // As in the program, the minibar is not the first window the process
    // shows: one shown and raised at once after start-up may be told a
    // wrong place of its own by openbox, which it then believes.
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 200, 100);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    Minibar minibar;
    const QPoint start(400, 200);
    minibar.move(start);
    minibar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&minibar));
    QTRY_COMPARE_WITH_TIMEOUT(serverPosition(&minibar), start, xWaitMs);
    QCOMPARE(minibar.pos(), start);

    // Pressed on the read-out and pulled a pixel at a time: past the drag
    // distance the window manager takes the move, and the minibar sees no
    // release.
    const QPoint grip = minibar.mapToGlobal(QPoint(80, 20));
    QVERIFY(movePointer(grip));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::mouseButtons().testFlag(Qt::LeftButton), xWaitMs);
    const QString systemMove = QStringLiteral("[MINIBAR-MOVE] startSystemMove platform=xcb");
    QPoint pointer = grip;
    while (messages.count(systemMove) == 0 && (pointer - grip).manhattanLength() < 100) {
        pointer += QPoint(-1, 1);
        QVERIFY(movePointer(pointer));
        QCoreApplication::processEvents();
    }
    const QStringList lines = messages.all();
    const auto moveLine = std::find_if(lines.cbegin(), lines.cend(), [&](const QString &line) {
        return line.startsWith(systemMove);
    });
    QVERIFY2(moveLine != lines.cend(), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(moveLine->endsWith(QLatin1String("result=1")), qPrintable(*moveLine));

    // The window manager moves the window, and tells the minibar where to
    // only at the end.
    const QPoint delta(-250, 180);
    for (int step = 1; step <= 5; ++step)
        QVERIFY(movePointer(pointer + (grip + delta - pointer) * step / 5));
    const QPoint target = start + delta - (pointer - grip);
    QTRY_VERIFY2_WITH_TIMEOUT((serverPosition(&minibar) - target).manhattanLength() <= 4,
                              qPrintable(QStringLiteral("at %1, not near %2")
                                             .arg(field(serverPosition(&minibar)), field(target))),
                              xWaitMs);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(minibar.pos(), serverPosition(&minibar), xWaitMs);

    // Once it has come to rest, where it is is stored.
    QTRY_COMPARE_WITH_TIMEOUT(QPoint(settings->minibarX(), settings->minibarY()), minibar.pos(),
                              xWaitMs);
    QVERIFY((minibar.pos() - target).manhattanLength() <= 4);
    QSettings ini(folder.configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat);
    QCOMPARE(QPoint(ini.value(QStringLiteral("APP/MinibarX")).toInt(),
                    ini.value(QStringLiteral("APP/MinibarY")).toInt()),
             minibar.pos());
    QVERIFY(messages.count(QStringLiteral("[MINIBAR-MOVE] system move finished")) >= 1);
}

QTEST_MAIN(TestMinibarOnX11)
#include "tst_minibaronx11.moc"
