// How fast the meter emulator takes its input apart into command lines: many
// short lines in one burst, and one long line that arrives in small pieces.
// Both must cost time in proportion to the bytes, however they arrive.

#include "meteremulator.h"
#include "rawclients.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <cstdio>

namespace {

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
    const int fd
        = tcp ? bench::connectTcp(emulator.tcpPort()) : bench::openRawTerminal(emulator.ptyPath());
    if (fd < 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    for (qint64 at = 0; at < bytes.size(); at += pieceBytes) {
        if (!bench::writeAll(fd, bytes.constData() + at,
                             qMin<qint64>(pieceBytes, bytes.size() - at)))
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
