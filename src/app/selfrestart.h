#pragma once

// The program's restart of itself after a theme or language change: the
// command line of the new instance, the check that it can be started at all
// (made before the running instance lets anything go), and the start, made
// once the running instance has released the meter and the log.

#include <QString>
#include <QStringList>

#include <functional>

struct RestartCommand
{
    QString program;
    QStringList arguments;
};

// `program` (this program when empty) with this program's arguments
// without the first (its own path).
RestartCommand restartCommandFor(const QString &program = QString());

// Empty when `program` is an executable file; otherwise the reason,
// in the user's language.
QString restartProblem(const QString &program);

// Starts a process independent of this one; false when it could not be
// started.
using DetachedStarter = std::function<bool(const QString &program, const QStringList &arguments)>;

// Starts the new instance through `start` (QProcess::startDetached when
// empty). A failure is written to the operation log as an Error with the
// program's path; returns whether it started.
bool startRestartedInstance(const RestartCommand &command,
                            const DetachedStarter &start = DetachedStarter());
