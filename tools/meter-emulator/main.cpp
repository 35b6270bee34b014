// The meter emulator as a program: serves one emulated power meter over TCP
// and/or a pseudo-terminal until it is interrupted.

#include "meteremulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("meter-emulator"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Emulates a power meter speaking the line protocol of the application."));
    parser.addHelpOption();
    const QCommandLineOption tcpOption(
        QStringLiteral("tcp"), QStringLiteral("Serve TCP on 127.0.0.1:<port> (0: any free port)."),
        QStringLiteral("port"));
    const QCommandLineOption ptyOption(QStringLiteral("pty"),
                                       QStringLiteral("Serve a pseudo-terminal."));
    const QCommandLineOption identityOption(QStringLiteral("identity"),
                                            QStringLiteral("Answer *IDN? with <text>."),
                                            QStringLiteral("text"));
    const QCommandLineOption powerOption(QStringLiteral("power"),
                                         QStringLiteral("Simulated input power in dBm."),
                                         QStringLiteral("dBm"));
    const QCommandLineOption noiseOption(QStringLiteral("noise"),
                                         QStringLiteral("Noise of the readings, +- dB."),
                                         QStringLiteral("dB"));
    const QCommandLineOption zeroOption(QStringLiteral("zero-ms"),
                                        QStringLiteral("Duration of CAL:ZERO in ms."),
                                        QStringLiteral("ms"));
    const QCommandLineOption calOption(
        QStringLiteral("cal-ms"), QStringLiteral("Duration of CAL in ms."), QStringLiteral("ms"));
    const QCommandLineOption traceOption(QStringLiteral("verbose"),
                                         QStringLiteral("Print every command and reply."));
    parser.addOptions({tcpOption, ptyOption, identityOption, powerOption, noiseOption, zeroOption,
                       calOption, traceOption});
    parser.process(app);

    // Block the stop signals before the serving thread exists, so that only
    // sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    MeterEmulator emulator;
    emulator.setTrace(parser.isSet(traceOption));
    emulator.updateState([&](MeterState &state) {
        if (parser.isSet(identityOption))
            state.identity = parser.value(identityOption).toUtf8();
        if (parser.isSet(powerOption))
            state.powerDbm = parser.value(powerOption).toDouble();
        if (parser.isSet(noiseOption))
            state.noiseDb = parser.value(noiseOption).toDouble();
        if (parser.isSet(zeroOption))
            state.zeroDurationMs = parser.value(zeroOption).toInt();
        if (parser.isSet(calOption))
            state.calibrationDurationMs = parser.value(calOption).toInt();
    });

    const bool serveTcp = parser.isSet(tcpOption) || !parser.isSet(ptyOption);
    if (serveTcp) {
        bool ok = true;
        const uint port = parser.isSet(tcpOption) ? parser.value(tcpOption).toUInt(&ok) : 0;
        if (!ok || port > 65535) {
            std::fprintf(stderr, "meter-emulator: invalid TCP port %s\n",
                         qPrintable(parser.value(tcpOption)));
            return 2;
        }
        if (!emulator.startTcp(quint16(port))) {
            std::fprintf(stderr, "meter-emulator: %s\n", qPrintable(emulator.errorString()));
            return 1;
        }
        std::printf("Serving a power meter on TCP 127.0.0.1:%u\n", emulator.tcpPort());
    }
    if (parser.isSet(ptyOption)) {
        if (!emulator.startPty()) {
            std::fprintf(stderr, "meter-emulator: %s\n", qPrintable(emulator.errorString()));
            return 1;
        }
        std::printf("Serving a power meter on the pseudo-terminal %s\n",
                    qPrintable(emulator.ptyPath()));
    }
    std::printf("Press Ctrl+C to stop.\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    emulator.stop();
    return 0;
}
