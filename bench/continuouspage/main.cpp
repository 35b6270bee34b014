// The whole continuous page at 1600 x 900 with statistics on, fed by a real
// PowerMeterDevice against the meter emulator at gate times of 5 ms (200
// readings a second) and 1 ms: readings that reach the page per second
// against the readings due, whether every one reached the chart, and how busy
// the GUI thread was: the share of the time it did not wait in the event
// loop, taken from the event dispatcher's aboutToBlock and awake signals,
// with the thread's CPU time beside it as a check; and how often the
// read-out's value was painted, which is how often what it shows changed.
// The meter may be told to repeat a list of readings (--readings), and the
// page to show watts (--unit Watt): readings that alternate between two
// units, or between a number and none, must not make the value flicker.
//
// Runs on Qt's own Unix event dispatcher: the GLib one emits awake only when
// it delivers posted events, so its signal pairs do not bracket the wait.

#include "configdir.h"
#include "continuoussettingswidget.h"
#include "continuouswidget.h"
#include "emulatordevice.h"
#include "meteremulator.h"
#include "powermeterdevice.h"
#include "processstats.h"
#include "settingsmanager.h"
#include "statisticschartwidget.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdio>

using Continuous::Internal::ContinuousWidget;

namespace {

// Time the GUI thread spends waiting for events, between the dispatcher's
// aboutToBlock and the awake that ends it.
class IdleMeter
{
public:
    IdleMeter()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            m_blockedSince = m_clock.nsecsElapsed();
            m_blocked = true;
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] {
            if (m_blocked)
                m_idleNs += m_clock.nsecsElapsed() - m_blockedSince;
            m_blocked = false;
        });
        m_clock.start();
    }

    void reset()
    {
        m_idleNs = 0;
        m_blocked = false;
        m_start = m_clock.nsecsElapsed();
    }

    // Busy share since reset, 0..1.
    double busyFraction() const
    {
        const qint64 total = m_clock.nsecsElapsed() - m_start;
        return total > 0 ? 1.0 - double(m_idleNs) / double(total) : 0.0;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_idleNs = 0;
    qint64 m_blockedSince = 0;
    qint64 m_start = 0;
    bool m_blocked = false;
};

// CPU time of the calling thread, in seconds.
double threadCpuSeconds()
{
    return bench::threadCpuNanoseconds() / 1e9;
}

// Counts the paints of one widget: how often what it shows changed.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
    qint64 paints = 0;
};

QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns of every window hint it cannot pass on.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

struct Result
{
    bool ok = false;
    double seconds = 0;
    qint64 readings = 0;
    qint64 charted = 0;
    qint64 errors = 0;
    double busy = 0;
    double cpu = 0;
    double pageMicros = 0;
    qint64 valuePaints = 0;
};

Result measure(MeterEmulator &emulator, bool tcp, int gateMs, int warmUpMs, int measureMs,
               const QVector<double> &script)
{
    Result result;
    SettingsManager::instance()->setGate(gateMs);

    QMainWindow window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto *central = new QWidget;
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *page = new ContinuousWidget;
    row->addWidget(page, 1);
    row->addWidget(page->settingsPanel());
    window.setCentralWidget(central);
    window.resize(1600, 900);
    window.show();
    page->setStatus(QStringLiteral("MEASURING"));

    PowerMeterDevice device;
    bool measuring = false;
    qint64 readings = 0;
    qint64 errors = 0;
    qint64 pageNs = 0;
    QElapsedTimer pageClock;
    pageClock.start();
    bench::countErrors(device, &errors);
    // As the main window routes readings: only while measuring.
    QObject::connect(&device, &PowerMeterDevice::measurementReady, page,
                     [&](double power, double peak, double average) {
                         if (!measuring)
                             return;
                         ++readings;
                         const qint64 before = pageClock.nsecsElapsed();
                         page->setMeasurement(power, peak, average);
                         pageNs += pageClock.nsecsElapsed() - before;
                     });

    if (!bench::connectToEmulator(device, emulator, tcp))
        return result;
    if (!script.isEmpty())
        emulator.setReadings(script, true);
    device.setGate(gateMs);
    device.setAvgCount(SettingsManager::instance()->avgCount());
    measuring = true;
    device.startMeasurement();
    page->resetStatistics();
    bench::spinFor(warmUpMs);

    PaintCounter valuePaints;
    if (QWidget *value = page->findChild<QWidget *>(QStringLiteral("valueLabel")))
        value->installEventFilter(&valuePaints);
    IdleMeter idle;
    const qint64 chartedBefore = qint64(page->chart()->sampleStore().rawSamples().size());
    readings = 0;
    errors = 0;
    pageNs = 0;
    QElapsedTimer timer;
    timer.start();
    idle.reset();
    const double cpuBefore = threadCpuSeconds();
    bench::spinFor(measureMs);
    result.busy = idle.busyFraction();
    result.valuePaints = valuePaints.paints;
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpu = (threadCpuSeconds() - cpuBefore) / result.seconds;
    result.readings = readings;
    result.errors = errors;
    measuring = false;
    result.charted = qint64(page->chart()->sampleStore().rawSamples().size()) - chartedBefore;
    result.pageMicros = readings > 0 ? pageNs / 1e3 / readings : 0;
    result.ok = true;

    bench::closeOnEmulator(device, emulator);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_NO_GLIB", "1");
    previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The continuous page fed by PowerMeterDevice against the meter emulator: "
                       "readings per second, readings charted and the GUI thread's busy share."));
    parser.addHelpOption();
    const QCommandLineOption timeOption(QStringLiteral("ms"),
                                        QStringLiteral("Measuring time per case (default 10000)."),
                                        QStringLiteral("ms"), QStringLiteral("10000"));
    const QCommandLineOption warmUpOption(QStringLiteral("warm-up"),
                                          QStringLiteral("Time before measuring (default 1000)."),
                                          QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption linkOption(QStringLiteral("link"),
                                        QStringLiteral("tcp, pty or both (default both)."),
                                        QStringLiteral("link"), QStringLiteral("both"));
    const QCommandLineOption gateOption(QStringLiteral("gate"),
                                        QStringLiteral("One gate time in ms (default 5 and 1)."),
                                        QStringLiteral("ms"));
    const QCommandLineOption readingsOption(
        QStringLiteral("readings"),
        QStringLiteral("Readings the meter repeats, in dBm, comma-separated (default: its "
                       "simulated signal); 9.91e37 is the reading SCPI meters send for no "
                       "number."),
        QStringLiteral("list"));
    const QCommandLineOption unitOption(QStringLiteral("unit"),
                                        QStringLiteral("Power unit shown: dBm or Watt (default "
                                                       "dBm)."),
                                        QStringLiteral("unit"), QStringLiteral("dBm"));
    parser.addOptions(
        {timeOption, warmUpOption, linkOption, gateOption, readingsOption, unitOption});
    parser.process(app);
    const int measureMs = qMax(100, parser.value(timeOption).toInt());
    const int warmUpMs = qMax(0, parser.value(warmUpOption).toInt());
    const QString link = parser.value(linkOption);
    QList<int> gates = {5, 1};
    if (parser.isSet(gateOption))
        gates = {qMax(1, parser.value(gateOption).toInt())};
    QVector<double> script;
    for (const QString &reading :
         parser.value(readingsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        script << reading.toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "not a reading: %s\n", qPrintable(reading));
            return 2;
        }
    }

    // The settings hub writes its files into a folder of its own.
    QTemporaryDir appDir;
    QDir().mkpath(QDir(appDir.path()).filePath(QStringLiteral("configuration")));
    setApplicationDirOverride(appDir.path());
    SettingsManager::instance()->setStatistics(true);
    SettingsManager::instance()->setUnit(parser.value(unitOption));

    MeterEmulator emulator;
    if (!emulator.startTcp(0) || !emulator.startPty()) {
        std::fprintf(stderr, "emulator: %s\n", qPrintable(emulator.errorString()));
        return 1;
    }

    std::printf("load average before: %s\n", qPrintable(bench::loadAverage()));
    std::printf("readings/s reached the page, due/s the poll ticks, charted the samples the chart\n"
                "took in, busy the GUI thread's time outside the event loop's wait, cpu its CPU\n"
                "time, page/us the page's own work per reading, value/s the paints of the\n"
                "read-out's value a second\n");
    std::printf("%-5s %7s %11s %9s %6s %9s %6s %7s %6s %9s %8s\n", "link", "gate/ms", "readings/s",
                "due/s", "ratio", "charted", "missed", "busy/%", "cpu/%", "page/us", "value/s");
    bool failed = false;
    QList<bool> links;
    if (link != QLatin1String("pty"))
        links << true;
    if (link != QLatin1String("tcp"))
        links << false;
    for (bool tcp : links) {
        for (int gateMs : gates) {
            const Result r = measure(emulator, tcp, gateMs, warmUpMs, measureMs, script);
            if (!r.ok) {
                failed = true;
                continue;
            }
            const double perSecond = r.readings / r.seconds;
            const double due = 1000.0 / gateMs;
            std::printf("%-5s %7d %11.1f %9.1f %6.3f %9lld %6lld %7.2f %6.2f %9.1f %8.1f\n",
                        tcp ? "tcp" : "pty", gateMs, perSecond, due, perSecond / due,
                        static_cast<long long>(r.charted),
                        static_cast<long long>(r.readings - r.charted), r.busy * 100.0,
                        r.cpu * 100.0, r.pageMicros, r.valuePaints / r.seconds);
            std::fflush(stdout);
            if (r.errors > 0)
                std::printf("      %lld device errors\n", static_cast<long long>(r.errors));
        }
    }
    std::printf("load average after: %s\n", qPrintable(bench::loadAverage()));
    return failed ? 1 : 0;
}
