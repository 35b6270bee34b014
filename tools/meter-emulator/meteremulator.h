#pragma once

// A power meter on its own thread, served over TCP on 127.0.0.1 and/or over a
// raw pseudo-terminal, for tests and for trying the program without hardware.
// Every member function is thread-safe and may be called while it serves.

#include "meterfault.h"
#include "meterstate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

struct ReceivedCommand
{
    // The line as it arrived, without its line feed (a carriage return the
    // sender added stays in it).
    QByteArray line;
    // Milliseconds since the emulator was created.
    qint64 atMs = 0;
    // Which connection it came over; a new number for every TCP client and
    // every pseudo-terminal.
    int link = 0;
};

// The line settings a client has given the pseudo-terminal.
struct TerminalSettings
{
    // False when no terminal is served or its settings cannot be read.
    bool valid = false;
    // Output speed in bit/s; 0 for a speed without a number here.
    int baudRate = 0;
    int dataBits = 0;
    // 'N', 'E' or 'O'.
    char parity = 'N';
    int stopBits = 0;
    bool hardwareFlowControl = false;
    bool softwareFlowControl = false;
};

class MeterEmulator
{
public:
    MeterEmulator();
    ~MeterEmulator();

    MeterEmulator(const MeterEmulator &) = delete;
    MeterEmulator &operator=(const MeterEmulator &) = delete;

    // Listens on 127.0.0.1; port 0 takes any free port (see tcpPort).
    bool startTcp(quint16 port = 0);
    // Creates a pseudo-terminal in raw mode (see ptyPath).
    bool startPty();
    void stop();

    quint16 tcpPort() const;
    // A dropped pseudo-terminal link (dropLinks, Drop) is a pulled cable: the
    // terminal is closed and a new one is served, which may get a new name.
    QString ptyPath() const;
    // What the terminal's client set (a terminal keeps them while it is
    // open).
    TerminalSettings terminalSettings() const;
    QString errorString() const;

    // The meter's state.
    MeterState state() const;
    void setState(const MeterState &state);
    void updateState(const std::function<void(MeterState &)> &change);
    void setReadings(const QVector<double> &values, bool repeat = false);

    // Misbehaviour. A rule matches a command case-insensitively, exactly, or
    // by prefix when its pattern ends in "*" ("*" alone matches all). The first
    // rule that matches decides; it lets the first skip matches pass and then
    // applies times times (-1: for good). Without a matching rule the link
    // fault applies.
    void setFault(const QByteArray &pattern, const MeterFault &fault, int times = -1, int skip = 0);
    void setLinkFault(const MeterFault &fault);
    // Removes all rules, the link fault and a pending dropAfterCommands.
    void clearFaults();
    // Line end of every reply whose fault does not name one (LF at first).
    void setLineEnd(MeterFault::LineEnd lineEnd);
    // The count-th command from now closes its link, before or after its
    // reply.
    void dropAfterCommands(int count, bool replyFirst = false);
    // Closes every open link at once.
    void dropLinks();
    // Sends bytes that no command asked for, on every open link.
    void sendUnsolicited(const QByteArray &bytes);
    // While paused nothing is read, so the sender's buffers fill up.
    void setReadingPaused(bool paused);
    // Accepted TCP clients are closed again at once.
    void setCloseOnAccept(bool close);
    // Writes every command and reply to standard error.
    void setTrace(bool trace);

    // What arrived. The logs keep only the newest commands and bytes (see
    // setLogLimits), so that a long run stays small; the count covers every
    // command since the last clearReceived.
    QByteArray receivedBytes() const;
    QList<QByteArray> receivedCommands() const;
    QVector<ReceivedCommand> commandLog() const;
    int commandCount() const;
    void clearReceived();
    bool waitForCommands(int count, int timeoutMs) const;
    // How many commands and bytes the logs keep at most (at least 1 each).
    void setLogLimits(int commands, int bytes);

    // Replies written completely since the start.
    int repliesSent() const;
    // Bytes queued on the open links (replies, unsolicited bytes) that have
    // not been handed to the system yet.
    qint64 unsentBytes() const;
    bool waitForRepliesSent(int count, int timeoutMs) const;

    // TCP clients accepted and pseudo-terminal openings seen, and their ends.
    int connectionCount() const;
    int disconnectionCount() const;
    bool isClientConnected() const;
    bool waitForConnections(int count, int timeoutMs) const;
    bool waitForDisconnections(int count, int timeoutMs) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
