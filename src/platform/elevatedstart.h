#pragma once

// Starting a program with administrator rights for the update hand-over.
// When this process is not root and pkexec is installed, pkexec runs the
// small hand-over program "corvalis-handover" as root, which checks the
// program's digest, starts it in a session of its own and tells, by its exit
// status, whether it runs. pkexec stays a child of this process while it asks for the password
// (it refuses an orphaned caller), and the program outlives this process.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Platform {

// True when this process already runs with administrator rights (effective
// user id 0).
bool isProcessElevated();

// The installed pkexec, or empty.
QString findPkexec();

// The hand-over program installed beside this program.
QString handOverProgramPath();

struct StartCommand
{
    QString program;
    QStringList arguments;
};

// What the elevated start runs.
struct ElevatedStartSetup
{
    QString handOverProgram;
    // Empty: none installed, and the program starts without extra rights.
    QString pkexec;
    bool elevated = false;

    // This system's: the hand-over program beside this one, the pkexec on
    // the PATH, and whether this process is root.
    static ElevatedStartSetup forThisSystem();
};

// The command for `program` with `arguments` in `workingFolder`: the
// hand-over program with the program's SHA-256 in hex, the folder, the
// program and its arguments as separate arguments (never a command line),
// run through pkexec unless already elevated or no pkexec is given.
StartCommand elevatedStartCommand(const QString &program, const QStringList &arguments,
                                  const QString &workingFolder, const QByteArray &sha256,
                                  const ElevatedStartSetup &setup);

// One elevated start at a time, reported once through started() or failed().
class ElevatedStart : public QObject
{
    Q_OBJECT

public:
    explicit ElevatedStart(QObject *parent = nullptr);
    explicit ElevatedStart(const ElevatedStartSetup &setup, QObject *parent = nullptr);
    ~ElevatedStart() override;

    void setSetup(const ElevatedStartSetup &setup);

    // Starts `program` only if it is still a regular file whose SHA-256 is
    // `sha256` once the rights are given: the hand-over program checks it,
    // as root, right before the start. Does nothing while a start is under
    // way.
    void start(const QString &program, const QStringList &arguments, const QString &workingFolder,
               const QByteArray &sha256);
    bool isRunning() const;

signals:
    // The program runs, detached from this process.
    void started();
    // It does not: the rights were refused, or it could not be started.
    void failed(const QString &reason);

private:
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onErrorOccurred(QProcess::ProcessError error);

    ElevatedStartSetup m_setup;
    QProcess *m_process = nullptr;
    QString m_program;
};

} // namespace Platform
