// Readings per second that reach the GUI thread as measurementReady, with the
// meter emulator answering at once, over TCP and a pseudo-terminal, at gate
// times of 5 ms and 1 ms; next to the poll ticks that fell due in the same
// time (1000 / gate per second). Beside them, the rate of an empty QTimer of
// the same interval on a thread of its own: the most the poll timer can give.

#include "emulatordevice.h"
#include "meteremulator.h"
#include "powermeterdevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

struct Result
{
    bool ok = false;
    qint64 readings = 0;
    qint64 errors = 0;
    double seconds = 0;
};

Result measure(MeterEmulator &emulator, bool tcp, int gateMs, int warmUpMs, int measureMs)
{
    Result result;
    PowerMeterDevice device;
    qint64 readings = 0;
    qint64 errors = 0;
    QObject::connect(&device, &PowerMeterDevice::measurementReady, [&] { ++readings; });
    bench::countErrors(device, &errors);

    if (!bench::connectToEmulator(device, emulator, tcp))
        return result;
    device.setGate(gateMs);
    device.startMeasurement();
    bench::spinFor(warmUpMs);

    readings = 0;
    errors = 0;
    QElapsedTimer timer;
    timer.start();
    bench::spinFor(measureMs);
    result.readings = readings;
    result.errors = errors;
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.ok = true;

    bench::closeOnEmulator(device, emulator);
    return result;
}

// Ticks per second of a timer that does nothing, under the same kind of
// event loop as the device thread's.
double bareTimerRate(int intervalMs, int warmUpMs, int measureMs)
{
    QThread thread;
    std::atomic<qint64> ticks {0};
    auto *timer = new QTimer;
    timer->setInterval(intervalMs);
    timer->moveToThread(&thread);
    QObject::connect(
        timer, &QTimer::timeout, timer, [&ticks] { ++ticks; }, Qt::DirectConnection);
    QObject::connect(&thread, &QThread::started, timer, qOverload<>(&QTimer::start));
    QObject::connect(&thread, &QThread::finished, timer, &QObject::deleteLater);
    thread.start();
    bench::spinFor(warmUpMs);
    ticks = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    bench::spinFor(measureMs);
    const double rate = ticks / (elapsed.nsecsElapsed() / 1e9);
    thread.quit();
    thread.wait();
    return rate;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Readings per second delivered by PowerMeterDevice against the meter "
                       "emulator, against the poll ticks that fell due."));
    parser.addHelpOption();
    const QCommandLineOption timeOption(QStringLiteral("ms"),
                                        QStringLiteral("Measuring time per case (default 5000)."),
                                        QStringLiteral("ms"), QStringLiteral("5000"));
    const QCommandLineOption warmUpOption(QStringLiteral("warm-up"),
                                          QStringLiteral("Time before measuring (default 500)."),
                                          QStringLiteral("ms"), QStringLiteral("500"));
    const QCommandLineOption debugOption(
        QStringLiteral("debug-lines"),
        QStringLiteral("Show the link's debug line per exchange (off by default)."));
    parser.addOptions({timeOption, warmUpOption, debugOption});
    parser.process(app);
    const int measureMs = qMax(100, parser.value(timeOption).toInt());
    const int warmUpMs = qMax(0, parser.value(warmUpOption).toInt());
    if (parser.isSet(debugOption))
        QLoggingCategory::setFilterRules(QStringLiteral("corvalis.meterlink.debug=true"));

    MeterEmulator emulator;
    if (!emulator.startTcp(0) || !emulator.startPty()) {
        std::fprintf(stderr, "emulator: %s\n", qPrintable(emulator.errorString()));
        return 1;
    }

    std::printf("%-5s %7s %11s %9s %6s %6s %13s\n", "link", "gate/ms", "readings/s", "ticks/s",
                "ratio", "errors", "bare timer/s");
    bool failed = false;
    for (bool tcp : {true, false}) {
        for (int gateMs : {5, 1}) {
            const Result r = measure(emulator, tcp, gateMs, warmUpMs, measureMs);
            if (!r.ok) {
                failed = true;
                continue;
            }
            const double perSecond = r.readings / r.seconds;
            const double ticks = 1000.0 / gateMs;
            const double bare = bareTimerRate(gateMs, warmUpMs, measureMs);
            std::printf("%-5s %7d %11.1f %9.1f %6.3f %6lld %13.1f\n", tcp ? "tcp" : "pty", gateMs,
                        perSecond, ticks, perSecond / ticks, static_cast<long long>(r.errors),
                        bare);
            std::fflush(stdout);
        }
    }
    return failed ? 1 : 0;
}
