#pragma once

// Tests on a real X server, where the offscreen platform cannot show what X11
// and a window manager do. Each case starts a virtual X server of its own
// (Xvfb, with openbox where a window manager takes part) and runs itself there
// again as a child process on the xcb platform, which drives the real pointer
// with xdotool. The case is skipped where those programs are not installed.

#include <QCoreApplication>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>
#include <QtTest>

namespace XServerFixture {

constexpr int xWaitMs = 20000;

// Runs `program` with `arguments` to its end; its output, or an empty text
// when it failed.
inline QString runToEnd(const QString &program, const QStringList &arguments,
                        const QProcessEnvironment &environment
                        = QProcessEnvironment::systemEnvironment())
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

inline bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForStarted()
        && QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, xWaitMs)
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline bool movePointer(const QPoint &global)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(global.x()), QString::number(global.y())});
}

// Where the X server has the window `id`: its top left corner.
inline QPoint serverPosition(WId id)
{
    const QString shell = runToEnd(
        QStringLiteral("xdotool"),
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
    QPoint position(-99999, -99999);
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("X=")))
            position.setX(line.mid(2).toInt());
        else if (line.startsWith(QLatin1String("Y=")))
            position.setY(line.mid(2).toInt());
    }
    return position;
}

inline QPoint serverPosition(const QWidget *window)
{
    return serverPosition(window->winId());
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

    // Empty when it runs, else why not. `programs` are further programs the
    // case needs.
    QString start(bool withWindowManager, QStringList programs = {})
    {
        programs << QStringLiteral("Xvfb") << QStringLiteral("xdotool");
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

// Set in the child's environment: run the case's body, not its set-up.
constexpr char childVariable[] = "CORVALIS_TEST_ON_X_SERVER";

inline bool inChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

// Runs the current case, and its current row if it has rows, in a child
// process on a display of its own, with `variables` added to its
// environment. Skips when the display cannot be had; fails with the child's
// output when the child fails.
inline void runInChild(bool withWindowManager, const QStringList &programs = {},
                       const QProcessEnvironment &variables = {})
{
    XDisplay display;
    const QString trouble = display.start(withWindowManager, programs);
    if (!trouble.isEmpty())
        QSKIP(qPrintable(trouble));
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
    environment.insert(variables);
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromLocal8Bit(QTest::currentDataTag());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testCase});
    const bool finished = child.waitForFinished(4 * xWaitMs);
    if (!finished) {
        child.kill();
        child.waitForFinished(xWaitMs);
    }
    const QString output = QString::fromUtf8(child.readAll());
    QVERIFY2(finished, qPrintable(output));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(output));
}

} // namespace XServerFixture
