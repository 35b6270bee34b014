// The minibar on a real X server, where the offscreen platform cannot show
// what X11 and a window manager do: the pull back into the screen 500 ms
// after it is shown, and the position stored after the window manager has
// moved it. Each case starts a virtual X server of its own (Xvfb, with openbox
// where a window manager takes part) and runs itself there again as a child
// process on the xcb platform, which drives the real pointer with xdotool.
// Skipped where those programs are not installed.

#include "apptestsupport.h"
#include "minibar.h"
#include "settingsmanager.h"

#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>

namespace {

// Set in the child's environment: run the case's body, not its set-up.
const char childVariable[] = "TST_MINIBARONX11_CHILD";
constexpr int xWaitMs = 20000;

bool inChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

// Runs `program` with `arguments` to its end; its output, or an empty text
// when it failed.
QString runToEnd(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The event loop runs meanwhile: the child's own windows answer the X
    // server while xdotool works on them.
    if (!process.waitForStarted()
        || !QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, xWaitMs)
        || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForStarted()
        && QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, xWaitMs)
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool movePointer(const QPoint &global)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(global.x()), QString::number(global.y())});
}

// Where the X server has the window: its top left corner.
QPoint serverPosition(const QWidget *window)
{
    const QString shell = runToEnd(QStringLiteral("xdotool"),
                                   {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                    QString::number(window->winId())});
    QPoint position(-99999, -99999);
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("X=")))
            position.setX(line.mid(2).toInt());
        else if (line.startsWith(QLatin1String("Y=")))
            position.setY(line.mid(2).toInt());
    }
    return position;
}

QString field(const QPoint &point)
{
    return QStringLiteral("%1,%2").arg(point.x()).arg(point.y());
}

// A virtual X server with a 1280 x 800 screen on a free display, and
// optionally a window manager on it; both end with it.
class XDisplay
{
public:
    ~XDisplay()
    {
        for (QProcess *process : {&m_windowManager, &m_server}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished(xWaitMs);
            }
        }
    }

    // Empty when it runs, else why not.
    QString start(bool withWindowManager)
    {
        QStringList programs {QStringLiteral("Xvfb"), QStringLiteral("xdotool")};
        if (withWindowManager)
            programs << QStringLiteral("openbox") << QStringLiteral("xprop");
        for (const QString &program : qAsConst(programs)) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                return QStringLiteral("%1 is not installed").arg(program);
        }
        // The server writes its display number once it takes clients.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n')) {
            if (!m_server.waitForReadyRead(xWaitMs))
                return QStringLiteral("Xvfb did not start: %1").arg(m_server.errorString());
            number += m_server.readAllStandardOutput();
        }
        m_name = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        if (!withWindowManager)
            return QString();

        m_windowManager.setProcessEnvironment(environment());
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // It has taken the screen once it names itself on the root window.
        const bool managing = QTest::qWaitFor(
            [this] {
                return runToEnd(
                           QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")},
                           environment())
                    .contains(QLatin1String("window id"));
            },
            xWaitMs);
        return managing ? QString() : QStringLiteral("openbox did not start");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("DISPLAY"), m_name);
        return environment;
    }

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
};

} // namespace

class TestMinibarOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void pulledBackIntoTheScreenAfterShowing();
    void positionStoredAfterAWindowManagerMove();

private:
    // Runs the current case in a child process on a display of its own,
    // with the minibar's trace when `traced`.
    void runInChild(bool withWindowManager, bool traced);
};

void TestMinibarOnX11::runInChild(bool withWindowManager, bool traced)
{
    XDisplay display;
    const QString trouble = display.start(withWindowManager);
    if (!trouble.isEmpty())
        QSKIP(qPrintable(trouble));
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("CVL_MINIBAR_VERBOSE_LOG"),
                       traced ? QStringLiteral("1") : QStringLiteral("0"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(QTest::currentTestFunction())});
    QVERIFY(child.waitForFinished(4 * xWaitMs));
    const QString output = QString::fromUtf8(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
}

void TestMinibarOnX11::pulledBackIntoTheScreenAfterShowing()
{
    if (!inChild()) {
        // No window manager: any pull back is the minibar's own.
        runInChild(false, false);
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
        runInChild(true, true);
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
