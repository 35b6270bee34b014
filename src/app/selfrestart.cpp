/*
 * Builds the command line of a second copy of the program, checks its file and launches it
 * detached. Both failure paths come back to the caller, one as a text and one as false, and
 * nothing here ends the running instance.
 */
#include "selfrestart.h"

#include "devicelogmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

QString restartText(const char *text)
{
    return QCoreApplication::translate("Main", text);
}

} // namespace

RestartCommand restartCommandFor(const QString &program)
{
    RestartCommand command;
    command.program = program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
    // The new process gets its own path as first argument anyway, so passing ours on would add it
    // a second time.
    command.arguments = QCoreApplication::arguments().mid(1);
    return command;
}

QString restartProblem(const QString &program)
{
    const QFileInfo info(program);
    const QString shown = QDir::toNativeSeparators(program);
    if (program.isEmpty() || !info.exists())
        return restartText("The program file %1 does not exist.").arg(shown);
    // A folder exists and may carry the execute permission, so being a file is asked separately.
    if (!info.isFile() || !info.isExecutable())
        return restartText("The program file %1 cannot be run.").arg(shown);
    return QString();
}

bool startRestartedInstance(const RestartCommand &command, const DetachedStarter &start)
{
    const bool started = start ? start(command.program, command.arguments)
                               : QProcess::startDetached(command.program, command.arguments);
    if (!started) {
        DeviceLogManager::instance()->logError(
            restartText("System"),
            restartText("The application could not start its new instance (%1). It carries on "
                        "without restarting; the change takes effect the next time the "
                        "application is started.")
                .arg(QDir::toNativeSeparators(command.program)));
    }
    return started;
}
