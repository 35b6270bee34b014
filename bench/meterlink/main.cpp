// Exchanges per second of meterTransact against the meter emulator, over TCP
// and over a pseudo-terminal, side by side with a minimal client that does the
// same exchange with plain system calls against the same emulator.

#include "meteremulator.h"
#include "meterlink.h"
#include "processstats.h"
#include "rawclients.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const QByteArray command = QByteArrayLiteral("READ?");

// Exchanges and time spent by one client over all its slices.
struct Tally
{
    qint64 exchanges = 0;
    qint64 nanoseconds = 0;
    // Processor time of the client's own thread.
    qint64 cpuNanoseconds = 0;
    bool failed = false;

    double rate() const { return nanoseconds > 0 ? exchanges * 1e9 / double(nanoseconds) : 0; }
    double cpuMicrosecondsPerExchange() const
    {
        return exchanges > 0 ? cpuNanoseconds / 1e3 / double(exchanges) : 0;
    }
};

// Runs exchange() for one slice of time.
void runSlice(const std::function<bool()> &exchange, int milliseconds, Tally *tally)
{
    const qint64 cpuStart = bench::threadCpuNanoseconds();
    QElapsedTimer timer;
    timer.start();
    qint64 count = 0;
    while (timer.elapsed() < milliseconds) {
        if (!exchange()) {
            tally->failed = true;
            break;
        }
        ++count;
    }
    tally->exchanges += count;
    tally->nanoseconds += timer.nsecsElapsed();
    tally->cpuNanoseconds += bench::threadCpuNanoseconds() - cpuStart;
}

// One command line out, one reply line in, as plainly as it can be done.
bool rawExchange(int fd)
{
    static const char line[] = "READ?\n";
    if (write(fd, line, sizeof line - 1) != ssize_t(sizeof line - 1))
        return false;
    char buffer[256];
    for (;;) {
        pollfd ready {fd, POLLIN, 0};
        if (poll(&ready, 1, 1000) != 1)
            return false;
        const ssize_t size = read(fd, buffer, sizeof buffer);
        if (size <= 0)
            return false;
        if (memchr(buffer, '\n', size_t(size)))
            return true;
    }
}

// The terminal in raw mode, without what an earlier client left in it.
int rawPtyClient(const QString &path)
{
    const int fd = bench::openRawTerminal(path);
    if (fd >= 0)
        tcflush(fd, TCIOFLUSH);
    return fd;
}

bool linkExchange(MeterHandle *handle)
{
    QByteArray reply;
    QMutexLocker locker(&handle->lock);
    return meterTransact(handle, command, &reply) == STATUS_NOERROR;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Compares meterTransact with a plain client against the meter emulator."));
    parser.addHelpOption();
    const QCommandLineOption timeOption(
        QStringLiteral("ms"), QStringLiteral("Time per client and transport (default 3000)."),
        QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption sliceOption(
        QStringLiteral("slice"),
        QStringLiteral("The clients take turns in slices of this time (default 100)."),
        QStringLiteral("ms"), QStringLiteral("100"));
    parser.addOptions({timeOption, sliceOption});
    parser.process(app);
    const int slice = qMax(10, parser.value(sliceOption).toInt());
    const int slices = qMax(1, parser.value(timeOption).toInt() / slice);

    MeterEmulator emulator;
    if (!emulator.startTcp(0) || !emulator.startPty()) {
        std::fprintf(stderr, "emulator: %s\n", qPrintable(emulator.errorString()));
        return 1;
    }

    // TCP: both clients stay connected and take turns, so that both see the
    // same load of the machine.
    Tally tcpLink;
    Tally tcpRaw;
    MeterHandle *handle = nullptr;
    if (meterOpenEth(&handle, QHostAddress(QHostAddress::LocalHost).toIPv4Address(),
                     emulator.tcpPort())
        != STATUS_NOERROR) {
        std::fprintf(stderr, "meterOpenEth failed\n");
        return 1;
    }
    const int tcpFd = bench::connectTcp(emulator.tcpPort());
    if (tcpFd < 0) {
        std::fprintf(stderr, "raw TCP client: no connection\n");
        return 1;
    }
    for (int i = 0; i < slices && !tcpLink.failed && !tcpRaw.failed; ++i) {
        runSlice([&] { return linkExchange(handle); }, slice, &tcpLink);
        runSlice([&] { return rawExchange(tcpFd); }, slice, &tcpRaw);
    }
    close(tcpFd);
    meterClose(&handle);

    // The terminal has one client at a time; opening is not timed.
    Tally ptyLink;
    Tally ptyRaw;
    const QByteArray path = emulator.ptyPath().toUtf8();
    MeterSerialParams params;
    params.portName = path.constData();
    for (int i = 0; i < slices && !ptyLink.failed && !ptyRaw.failed; ++i) {
        if (meterOpenSerial(&handle, &params) != STATUS_NOERROR) {
            std::fprintf(stderr, "meterOpenSerial failed\n");
            return 1;
        }
        runSlice([&] { return linkExchange(handle); }, slice, &ptyLink);
        meterClose(&handle);
        const int ptyFd = rawPtyClient(emulator.ptyPath());
        if (ptyFd < 0) {
            std::fprintf(stderr, "raw terminal client: cannot open\n");
            return 1;
        }
        runSlice([&] { return rawExchange(ptyFd); }, slice, &ptyRaw);
        close(ptyFd);
    }

    if (tcpLink.failed || tcpRaw.failed || ptyLink.failed || ptyRaw.failed) {
        std::fprintf(stderr, "an exchange failed\n");
        return 1;
    }
    std::printf("%-10s %18s %18s %8s %22s\n", "transport", "meterTransact/s", "raw client/s",
                "ratio", "client CPU us/exchange");
    auto row = [](const char *name, const Tally &link, const Tally &raw) {
        std::printf("%-10s %18.0f %18.0f %8.2f %11.1f / %-8.1f\n", name, link.rate(), raw.rate(),
                    link.rate() / raw.rate(), link.cpuMicrosecondsPerExchange(),
                    raw.cpuMicrosecondsPerExchange());
    };
    row("tcp", tcpLink, tcpRaw);
    row("pty", ptyLink, ptyRaw);
    std::printf("(command \"READ?\"; each client %d slices of %d ms per transport, taking turns)\n",
                slices, slice);
    return 0;
}
