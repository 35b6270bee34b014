/*
 * Starts a program detached, through pkexec where this process is not root and pkexec was found.
 * startElevatedDetached gathers both facts and elevatedStartCommand decides from its arguments
 * alone.
 */
#include "elevatedstart.h"

#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace Platform {

bool isProcessElevated()
{
    return ::geteuid() == 0;
}

StartCommand elevatedStartCommand(const QString &program, const QStringList &arguments,
                                  bool elevated, const QString &pkexecPath)
{
    if (elevated || pkexecPath.isEmpty())
        return {program, arguments};
    // The program becomes pkexec's first argument: "/opt/x" with "-a" gives pkexec the list
    // "/opt/x", "-a".
    return {pkexecPath, QStringList {program} + arguments};
}

QString findPkexec()
{
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

bool startElevatedDetached(const QString &program, const QStringList &arguments,
                           const QString &workingFolder)
{
    const StartCommand command
        = elevatedStartCommand(program, arguments, isProcessElevated(), findPkexec());
    return QProcess::startDetached(command.program, command.arguments, workingFolder);
}

} // namespace Platform
