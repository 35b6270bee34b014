// The meter emulator as a program: serves one emulated power meter over TCP
// and/or a pseudo-terminal until it is interrupted.

#include "meteremulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>

namespace {

// Returns false in every case, so a reader can print the message and fail in one statement. It
// names the option by its first name; the options here have just one.
bool refuse(const QCommandLineParser &parser, const QCommandLineOption &option,
            const char *expected)
{
    std::fprintf(stderr, "meter-emulator: invalid value \"%s\" for --%s: expected %s\n",
                 qPrintable(parser.value(option)), qPrintable(option.names().constFirst()),
                 expected);
    return false;
}

// Writes the value only on success, so a refused option leaves the default in the state. Without a
// given minimum every finite number passes; with 0.0, as for the noise, "-1" is refused.
bool readNumber(const QCommandLineParser &parser, const QCommandLineOption &option,
                const char *expected, double *value,
                double minimum = -std::numeric_limits<double>::max())
{
    bool ok = false;
    const double number = parser.value(option).toDouble(&ok);
    // The conversion also accepts "inf" and "nan", which are no usable level, hence the separate
    // test for a finite number.
    if (!ok || !std::isfinite(number) || number < minimum)
        return refuse(parser, option, expected);
    *value = number;
    return true;
}

// Fractions such as "1.5" and numbers too large for an int already fail the conversion; only the
// sign is left to check.
bool readMilliseconds(const QCommandLineParser &parser, const QCommandLineOption &option,
                      int *value)
{
    bool ok = false;
    const int number = parser.value(option).toInt(&ok);
    if (!ok || number < 0)
        return refuse(parser, option, "a whole number of milliseconds, 0 or more");
    *value = number;
    return true;
}

} // namespace

// Exits with 2 for a bad option value and with 1 when serving cannot start.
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
    // Ends the program by itself for --help and for unknown options.
    parser.process(app);

    // Every value is checked before anything is served: a typing error must
    // not quietly become a meter reading 0 dBm.
    MeterState state;
    if (parser.isSet(identityOption))
        state.identity = parser.value(identityOption).toUtf8();
    if (parser.isSet(powerOption)
        && !readNumber(parser, powerOption, "a number of dBm", &state.powerDbm))
        return 2;
    if (parser.isSet(noiseOption)
        && !readNumber(parser, noiseOption, "a number of dB, 0 or more", &state.noiseDb, 0.0))
        return 2;
    if (parser.isSet(zeroOption) && !readMilliseconds(parser, zeroOption, &state.zeroDurationMs))
        return 2;
    if (parser.isSet(calOption)
        && !readMilliseconds(parser, calOption, &state.calibrationDurationMs))
        return 2;
    // Stays 0 without --tcp. As TCP is also served when no option asks for anything, that default
    // run gets any free port.
    uint port = 0;
    if (parser.isSet(tcpOption)) {
        bool ok = false;
        port = parser.value(tcpOption).toUInt(&ok);
        // The range must be checked before the cast to 16 bits further down, where 65536 would
        // turn into 0 and quietly mean any free port.
        if (!ok || port > 65535) {
            refuse(parser, tcpOption, "a port number from 0 to 65535");
            return 2;
        }
    }

    // Block the stop signals before the serving thread exists, so that only
    // sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // A new thread inherits the mask of the thread that creates it, so this has to come before the
    // start calls, which launch the worker.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    MeterEmulator emulator;
    emulator.setTrace(parser.isSet(traceOption));
    // Set before serving starts, so the first client already meets the requested meter.
    emulator.setState(state);

    // TCP is the default: no option serves TCP, --pty alone serves only the pseudo-terminal, and
    // both options together serve both.
    const bool serveTcp = parser.isSet(tcpOption) || !parser.isSet(ptyOption);
    if (serveTcp) {
        if (!emulator.startTcp(quint16(port))) {
            std::fprintf(stderr, "meter-emulator: %s\n", qPrintable(emulator.errorString()));
            return 1;
        }
        // Asks the emulator for the port instead of printing the option, which may have been 0.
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
    // Output to a pipe is buffered in full, so a script waiting for the port or the terminal path
    // would otherwise see nothing until the program ends.
    std::fflush(stdout);

    int signal = 0;
    // The main thread only waits here; the clients are served by the emulator's own thread, which
    // stop() then joins.
    sigwait(&stopSignals, &signal);
    emulator.stop();
    return 0;
}
