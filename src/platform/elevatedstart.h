#pragma once

// Starting a program with administrator rights: the elevation test of the
// running process, and the detached start that asks for rights through
// pkexec when this process lacks them and pkexec is installed.

#include <QString>
#include <QStringList>

namespace Platform {

// True when this process already runs with administrator rights (effective
// user id 0).
bool isProcessElevated();

struct StartCommand
{
    QString program;
    QStringList arguments;
};

// What to start for `program` with `arguments`: the program itself when
// already elevated or when no pkexec is given, else pkexec with the program
// and its arguments as separate arguments (never a command line).
StartCommand elevatedStartCommand(const QString &program, const QStringList &arguments,
                                  bool elevated, const QString &pkexecPath);

// The installed pkexec, or empty.
QString findPkexec();

// Starts the program detached, elevated where the system allows it; false
// when it could not be started.
bool startElevatedDetached(const QString &program, const QStringList &arguments,
                           const QString &workingFolder);

} // namespace Platform
