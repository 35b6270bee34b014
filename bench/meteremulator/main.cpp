// How fast the meter emulator takes its input apart into command lines: many
// short lines in one burst, and one long line that arrives in small pieces.
// Both must cost time in proportion to the bytes, however they arrive.

#include "meteremulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace {

int connectTo(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return -1;
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

int openTerminal(const QString &path)
{
    const int fd = open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios settings;
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size_t(size));
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

enum class Transport { Tcp, Terminal };

// Sends bytes in pieces of pieceBytes and returns the milliseconds until the
// emulator has logged lines commands, or -1. A terminal hands the emulator
// its input a few KiB at a time, however it was written.
qint64 timeLines(Transport transport, const QByteArray &bytes, int pieceBytes, int lines)
{
    MeterEmulator emulator;
    // Empty lines and a silent unknown command: nothing is answered, so the
    // emulator only reads.
    emulator.updateState([](MeterState &state) { state.unknownCommandReply.clear(); });
    const bool tcp = transport == Transport::Tcp;
    if (tcp ? !emulator.startTcp(0) : !emulator.startPty())
        return -1;
    const int fd = tcp ? connectTo(emulator.tcpPort()) : openTerminal(emulator.ptyPath());
    if (fd < 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (qint64 at = 0; at < bytes.size(); at += pieceBytes) {
        if (!writeAll(fd, bytes.constData() + at, qMin<qint64>(pieceBytes, bytes.size() - at)))
            return -1;
    }
    const bool done = emulator.waitForCommands(lines, 600000);
    const qint64 elapsed = timer.elapsed();
    close(fd);
    return done ? elapsed : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times how the meter emulator splits its input into lines."));
    parser.addHelpOption();
    const QCommandLineOption sizeOption(QStringLiteral("mib"),
                                        QStringLiteral("Bytes sent per case in MiB (default 4)."),
                                        QStringLiteral("MiB"), QStringLiteral("4"));
    parser.addOption(sizeOption);
    parser.process(app);
    const int bytes = qBound(1, parser.value(sizeOption).toInt(), 256) << 20;

    const QByteArray shortLines(bytes, '\n');
    const qint64 burstMs = timeLines(Transport::Tcp, shortLines, bytes, bytes);
    std::printf("TCP, %d empty lines in one burst: %lld ms\n", bytes,
                static_cast<long long>(burstMs));

    const QByteArray longLine = QByteArray(bytes - 1, 'X') + '\n';
    const qint64 piecesMs = timeLines(Transport::Terminal, longLine, 4096, 1);
    std::printf("terminal, one line of %d bytes: %lld ms\n", bytes,
                static_cast<long long>(piecesMs));
    return burstMs < 0 || piecesMs < 0 ? 1 : 0;
}
