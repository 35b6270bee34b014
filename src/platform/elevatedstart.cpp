/*
 * Builds the command that starts a program through the hand-over program, runs it as one
 * asynchronous child process and turns the way that child ends into started() or failed(). start()
 * creates the process, whose pointer doubles as the running flag. Whichever of onFinished() and
 * onErrorOccurred() ends the attempt clears that pointer before it emits, so a slot connected to
 * the signal can call start() again at once.
 */
#include "elevatedstart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace Platform {

namespace {

// pkexec's own exit statuses: 127 also stands for a wrong password or no
// authentication agent.
constexpr int pkexecDismissed = 126;
constexpr int pkexecRefused = 127;

QString outputOf(QProcess &process)
{
    // start() merges the channels, so this one read also returns what the child wrote to standard
    // error. Trimming drops the final newline, as the text ends up inside parentheses.
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

} // namespace

bool isProcessElevated()
{
    return ::geteuid() == 0;
}

QString findPkexec()
{
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

QString handOverProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("corvalis-handover"));
}

ElevatedStartSetup ElevatedStartSetup::forThisSystem()
{
    ElevatedStartSetup setup;
    setup.handOverProgram = handOverProgramPath();
    setup.pkexec = findPkexec();
    setup.elevated = isProcessElevated();
    return setup;
}

StartCommand elevatedStartCommand(const QString &program, const QStringList &arguments,
                                  const QString &workingFolder, const QByteArray &sha256,
                                  const ElevatedStartSetup &setup)
{
    // With pkexec set and elevated false, starting /opt/t with -x in /home gives pkexec five
    // arguments: the hand-over program, the hex digest, /home, /opt/t and -x. Otherwise the
    // hand-over program is run directly with the last four.
    const QStringList handOverArguments
        = QStringList {QString::fromLatin1(sha256.toHex()), workingFolder, program} + arguments;
    if (setup.elevated || setup.pkexec.isEmpty())
        return {setup.handOverProgram, handOverArguments};
    return {setup.pkexec, QStringList {setup.handOverProgram} + handOverArguments};
}

ElevatedStart::ElevatedStart(QObject *parent)
    : ElevatedStart(ElevatedStartSetup::forThisSystem(), parent)
{
}

ElevatedStart::ElevatedStart(const ElevatedStartSetup &setup, QObject *parent)
    : QObject(parent)
    , m_setup(setup)
{
}

ElevatedStart::~ElevatedStart()
{
    // A prompt still open is withdrawn; pkexec, still ours until it has
    // the rights, ends at once.
    if (m_process) {
        // Disconnected first, since the kill and the wait would otherwise call the slots of an
        // object being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void ElevatedStart::setSetup(const ElevatedStartSetup &setup)
{
    m_setup = setup;
}

bool ElevatedStart::isRunning() const
{
    return m_process != nullptr;
}

void ElevatedStart::start(const QString &program, const QStringList &arguments,
                          const QString &workingFolder, const QByteArray &sha256)
{
    if (m_process)
        return;
    // The hand-over program rejects a program path that does not begin with "/", and it changes to
    // the working folder before the exec, so a relative path would not do.
    const StartCommand command = elevatedStartCommand(QFileInfo(program).absoluteFilePath(),
                                                      arguments, workingFolder, sha256, m_setup);
    m_program = program;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &ElevatedStart::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &ElevatedStart::onErrorOccurred);
    // Nothing may use m_process after this call: a failed start can be reported from inside it,
    // and onErrorOccurred() then resets the pointer.
    m_process->start(command.program, command.arguments, QIODevice::ReadOnly);
}

void ElevatedStart::onErrorOccurred(QProcess::ProcessError error)
{
    // Anything after a start is reported by finished().
    if (error != QProcess::FailedToStart)
        return;
    const QString reason = QStringLiteral("%1 was not started: %2 could not be run (%3)")
                               .arg(m_program, m_process->program(), m_process->errorString());
    // Deleted later, not here, because this slot runs inside a signal of that very process.
    m_process->deleteLater();
    m_process = nullptr;
    emit failed(reason);
}

void ElevatedStart::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    const QString output = outputOf(*m_process);
    const QString runner = m_process->program();
    m_process->deleteLater();
    m_process = nullptr;
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        emit started();
        return;
    }
    QString reason;
    // Codes 126 and 127 have their special meaning only when pkexec was the runner. pkexec passes
    // on the status of the program it ran, so a 1 from the hand-over program reaches the last
    // branch, with its message added below.
    if (exitStatus != QProcess::NormalExit)
        reason = QStringLiteral("%1 ended abnormally").arg(runner);
    else if (exitCode == pkexecDismissed && runner == m_setup.pkexec)
        reason = QStringLiteral("the password prompt was dismissed");
    else if (exitCode == pkexecRefused && runner == m_setup.pkexec)
        reason = QStringLiteral("pkexec refused the rights or could not run the hand-over");
    else
        reason = QStringLiteral("%1 exited with code %2").arg(runner).arg(exitCode);
    if (!output.isEmpty())
        reason += QStringLiteral(" (%1)").arg(output);
    emit failed(QStringLiteral("%1 was not started: %2").arg(m_program, reason));
}

} // namespace Platform
