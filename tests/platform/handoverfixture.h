#pragma once

// The pieces of a real hand-over for tests: the stand-in pkexec put first on
// PATH, the built hand-over program, and a maintenance tool (a shell script)
// that notes where it runs, with which arguments and in which session.

#include "elevatedstart.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

namespace HandOverFixture {

// The script of a maintenance tool. It writes "ran.txt" beside itself: its
// working folder, each argument in brackets, then "session <id> pid <id>".
// When "wait-for-go" lies beside it, it then waits (up to a minute) for
// "go", writes to its standard streams and notes "survived.txt".
inline QByteArray recordingToolScript()
{
    return "#!/bin/sh\n"
           "here=$(dirname \"$0\")\n"
           "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
           "  echo \"session $(cut -d' ' -f6 /proc/$$/stat) pid $$\"; } > \"$here/ran.tmp\"\n"
           "mv \"$here/ran.tmp\" \"$here/ran.txt\"\n"
           "[ -e \"$here/wait-for-go\" ] || exit 0\n"
           "n=0\n"
           "while [ ! -e \"$here/go\" ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n + 1)); done\n"
           "[ -e \"$here/go\" ] || exit 1\n"
           "echo still running; echo still running >&2\n"
           "echo survived > \"$here/survived.tmp\" && mv \"$here/survived.tmp\" "
           "\"$here/survived.txt\"\n";
}

inline bool writeTool(const QString &path, const QByteArray &script = recordingToolScript())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The stand-in pkexec first on PATH, as a user's system would have pkexec.
inline void putStandInPkexecOnPath()
{
    const QByteArray folder = QFile::encodeName(QStringLiteral(STANDIN_PKEXEC_DIR));
    const QByteArray path = qgetenv("PATH");
    if (!path.startsWith(folder + ':'))
        qputenv("PATH", folder + ':' + path);
}

// A user who is not root and has (the stand-in) pkexec.
inline Platform::ElevatedStartSetup unprivilegedSetup()
{
    putStandInPkexecOnPath();
    Platform::ElevatedStartSetup setup = Platform::ElevatedStartSetup::forThisSystem();
    setup.handOverProgram = QStringLiteral(CORVALIS_HANDOVER_PROGRAM);
    setup.elevated = false;
    return setup;
}

} // namespace HandOverFixture
