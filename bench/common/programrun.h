#pragma once

// The built program run as a user runs it, from a benchmark: a copy of it
// beside a copy of the configuration the build lays out, started offscreen
// or on an X display with its verbose start-up lines, and followed until its
// window is shown.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace bench {

// Copies the program and what the build lays out in its configuration folder
// (not what earlier runs wrote there) into appDir; false when that fails.
inline bool copyProgram(const QString &program, const QString &builtConfig, const QString &appDir)
{
    const QString config = QDir(appDir).filePath(QStringLiteral("configuration"));
    QDir().mkpath(config);
    const QDir built(builtConfig);
    for (const QString &name : built.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".css")) || name == QLatin1String("Language.xlsx")
            || name == QLatin1String("Settings.ini") || name == QLatin1String("device_info.xml")) {
            QFile::copy(built.filePath(name), QDir(config).filePath(name));
        }
    }
    const QString copy = QDir(appDir).filePath(QFileInfo(program).fileName());
    QFile::remove(copy);
    return QFile::copy(program, copy)
        && QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
}

// The built program (CORVALIS_PROGRAM, CORVALIS_CONFIG_DIR, defined by the
// benchmark's build) copied into an
// "app" folder below root; the copy's path, or "" after saying why.
inline QString copyBuiltProgram(const QString &root)
{
    const QString appDir = QDir(root).filePath(QStringLiteral("app"));
    if (!copyProgram(QStringLiteral(CORVALIS_PROGRAM), QStringLiteral(CORVALIS_CONFIG_DIR),
                     appDir)) {
        std::fprintf(stderr, "could not copy the program into %s\n", qPrintable(appDir));
        return QString();
    }
    return QDir(appDir).filePath(QStringLiteral("Corvalis"));
}

// The environment of one run: on the X display given, or offscreen when it
// is empty; the program ends itself after exitAfterMs. Qt's choice of OpenGL
// on X is left to the program, as on a desktop where nobody has set it.
inline QProcessEnvironment programEnvironment(const QString &display, int exitAfterMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    }
    env.insert(QStringLiteral("CVL_STARTUP_VERBOSE_LOG"), QStringLiteral("1"));
    env.insert(QStringLiteral("CVL_EXIT_AFTER_MS"), QString::number(exitAfterMs));
    return env;
}

// One start of the program, from the process start to its window shown.
class ProgramRun
{
public:
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Starts the program and waits for its "window shown" line; false when it
    // does not come within 30 s.
    bool start(const QString &program, const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setWorkingDirectory(QFileInfo(program).absolutePath());
        m_clock.start();
        m_process.start(program, QStringList());
        QByteArray pending;
        while (m_shownMs < 0 && m_process.waitForReadyRead(30000)) {
            pending += m_process.readAll();
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                if (line == "5. MainWindow created")
                    m_createdMs = m_clock.nsecsElapsed() / 1e6;
                if (line == "6. MainWindow shown")
                    m_shownMs = m_clock.nsecsElapsed() / 1e6;
            }
        }
        return m_shownMs >= 0;
    }

    // Lets the program run until dueMs after its start, reading away what it
    // writes meanwhile so that it never blocks on a full pipe.
    void runUntil(qint64 dueMs)
    {
        while (m_clock.elapsed() < dueMs && m_process.state() == QProcess::Running) {
            if (m_process.waitForReadyRead(int(qMax<qint64>(1, dueMs - m_clock.elapsed()))))
                m_process.readAll();
        }
    }

    qint64 pid() const { return m_process.processId(); }
    double createdMs() const { return m_createdMs; }
    double shownMs() const { return m_shownMs; }
    // Milliseconds since the process was started.
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    QProcess m_process;
    QElapsedTimer m_clock;
    double m_createdMs = -1;
    double m_shownMs = -1;
};

} // namespace bench
