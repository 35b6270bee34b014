// The main window left measuring for a long time on a link that fails, as on
// an unattended bench. Offscreen, against the meter emulator:
//
// 1. Serial: the meter on a pseudo-terminal, listed to the window's scans,
//    is pulled (unlisted, its terminal closed) and plugged back in on a new
//    terminal, once every period; the window finds and connects it by itself.
//    Per cycle: whether readings flowed again, the time from the port's
//    return to the first new reading on the page, the operation log lines the
//    cycle wrote, and the longest gap between two ticks of a 10 ms timer on
//    the GUI thread (a stall) from the pull to the recovery. Resident memory
//    is taken after one warm-up cycle and at the end.
// 2. TCP: the meter stops answering while measured. Per cycle: the time to
//    the error line and to "Disconnected" against the link's time-out, the
//    interruption line, the longest GUI stall, and whether a new Ethernet
//    request measures again (Ethernet is reconnected only when asked).
//
// Exits non-zero when a goal is missed: a cycle not recovered, memory grown
// by 5 MB or more, a heap in use that grows by 2 kB or more per pull (over 20
// cycles or more; fewer are too few to tell), the error line or "Disconnected" later than two
// time-outs, a GUI stall of a second or more, or a new request that does not measure.

#include "eventwait.h"
#include "heapstats.h"
#include "median.h"
#include "objectcensus.h"
#include "processstats.h"
#include "windowtestsupport.h"

#include "continuouswidget.h"
#include "powermeterdevice.h"
#include "settingsmanager.h"
#include "statisticschartwidget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// The link's reply time-out (the meter link's default for both transports).
constexpr int linkTimeoutMs = 1000;
// Longer than this without a reading or a line is a hang, not a slow machine.
constexpr int hangMs = 20000;
constexpr int stallGoalMs = 1000;
constexpr double rssGrowthGoalMb = 5.0;
constexpr double heapGrowthGoalBytes = 2048;
constexpr int heapGrowthMinCycles = 20;
const QString portName = QStringLiteral("ttyUSB0");

// The longest gap between the ticks of a 10 ms timer on the GUI thread since
// the last reset; nested event loops tick it too.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestMs = qMax(m_longestMs, now - m_lastTick);
            m_lastTick = now;
        });
        m_clock.start();
        m_timer.start();
    }

    void reset()
    {
        m_lastTick = m_clock.elapsed();
        m_longestMs = 0;
    }
    // Includes the gap still open.
    qint64 longestMs() const { return qMax(m_longestMs, m_clock.elapsed() - m_lastTick); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longestMs = 0;
};

// Runs the event loop until the clock shows atMs.
void spinUntilTime(const QElapsedTimer &clock, qint64 atMs)
{
    bench::spinFor(int(qMax<qint64>(0, atMs - clock.elapsed())));
}

// A log line with the terminal's name taken out, so that the lines of all
// cycles compare.
QString lineShape(const LogLine &line)
{
    static const QRegularExpression terminal(QStringLiteral("/dev/pts/\\d+"));
    QString text = line.shown();
    text.replace(terminal, QStringLiteral("<pty>"));
    return text;
}

// Every cycle's value differs from the one before.
double readingFor(int cycle)
{
    return -30.0 - 0.25 * (cycle % 40);
}

struct SerialCycle
{
    bool recovered = false;
    double recoveryMs = -1;
    int logLines = 0;
    qint64 stallMs = 0;
};

struct TcpCycle
{
    double errorMs = -1;
    double disconnectedMs = -1;
    double reminderMs = -1;
    bool errorLine = false;
    bool reminderLine = false;
    qint64 stallMs = 0;
    bool measuredAgain = false;
    double reconnectMs = -1;
};

class Soak
{
public:
    Soak()
        : m_meter("KESTRIN,Soak Meter,1,1")
    {
    }

    bool start();
    // What the statistics chart holds by design (its raw samples of the
    // last 10 minutes and its buckets), in MB.
    double chartHistoryMb() const;
    SerialCycle serialCycle(int cycle, int periodMs, int pulledMs);
    bool leaveSerial();
    bool startTcp();
    TcpCycle tcpCycle(int cycle);

    // The lines written, in the order they first appeared, with their counts.
    QStringList lineOrder;
    QMap<QString, int> lineCounts;
    QMap<int, int> cyclesWithLines;
    // The cycles that wrote each sequence of lines.
    QMap<QStringList, QVector<int>> cyclesBySequence;
    void clearCounts()
    {
        lineOrder.clear();
        lineCounts.clear();
        cyclesWithLines.clear();
        cyclesBySequence.clear();
    }

    MainWindow *mainWindow() const { return window(); }

private:
    MainWindow *window() const { return m_bench->window.get(); }
    bool measuring() const { return window()->isMeasuring() && window()->device()->isConnected(); }
    bool showing(double value) const
    {
        return measuring() && window()->continuousWidget()->power() == value;
    }
    void countLines(int cycle)
    {
        const QVector<LogLine> lines = m_log.lines();
        ++cyclesWithLines[lines.size()];
        QStringList sequence;
        for (const LogLine &line : lines) {
            const QString shape = lineShape(line);
            if (!lineCounts.contains(shape))
                lineOrder.append(shape);
            ++lineCounts[shape];
            sequence.append(shape);
        }
        cyclesBySequence[sequence].append(cycle);
    }

    OperationLog m_log;
    PtyMeter m_meter;
    MeterEmulator m_tcpMeter;
    PortBoard m_board;
    std::unique_ptr<WindowBench> m_bench;
    StallMeter m_stall;
    QElapsedTimer m_clock;
};

double Soak::chartHistoryMb() const
{
    using namespace Continuous::Internal;
    const StatisticsSampleStore &store = window()->continuousWidget()->chart()->sampleStore();
    double bytes = double(store.rawSamples().size()) * sizeof(StatisticsSample);
    for (int level = 1; level < statisticsLevelCount; ++level)
        bytes += double(store.buckets(level).size()) * sizeof(StatisticsBucket);
    return bytes / (1024.0 * 1024.0);
}

bool Soak::start()
{
    m_clock.start();
    // The emulators run in this process: their logs of what arrived would
    // count as the window's memory.
    m_meter.emulator.setLogLimits(100, 4096);
    m_tcpMeter.setLogLimits(100, 4096);
    SettingsManager::instance()->setSerialPort(QString());
    SettingsManager::instance()->setPowerOnState(QStringLiteral("Default"));
    m_meter.emulator.setReadings({readingFor(0)}, true);
    m_board.plug(portName, &m_meter);
    m_bench = std::make_unique<WindowBench>(m_board);
    window()->show();
    if (!bench::spinUntil([this] { return showing(readingFor(0)); }, hangMs)) {
        std::fprintf(stderr, "the window did not connect the meter\n");
        return false;
    }
    return true;
}

SerialCycle Soak::serialCycle(int cycle, int periodMs, int pulledMs)
{
    SerialCycle result;
    // Cycle 0 (the warm-up) already differs from the reading at start.
    const double value = readingFor(cycle + 1);
    const qint64 begin = m_clock.elapsed();
    m_log.mark();
    m_stall.reset();

    m_board.unplug(portName);
    m_meter.emulator.dropLinks();
    spinUntilTime(m_clock, begin + pulledMs);
    if (measuring())
        std::fprintf(stderr, "cycle %d: the pulled link is still taken as measuring\n", cycle);

    m_meter.emulator.setReadings({value}, true);
    QElapsedTimer back;
    back.start();
    m_board.plug(portName, &m_meter);
    // The first new reading on the page, as it arrives.
    double recoveredAt = -1;
    const QMetaObject::Connection watch
        = QObject::connect(window()->device(), &PowerMeterDevice::measurementReady, window(), [&] {
              if (recoveredAt < 0 && showing(value))
                  recoveredAt = back.nsecsElapsed() / 1e6;
          });
    result.recovered = bench::spinUntil([&] { return recoveredAt >= 0; }, hangMs);
    QObject::disconnect(watch);
    result.recoveryMs = recoveredAt;
    result.stallMs = m_stall.longestMs();

    // Readings flow for the rest of the period; its lines are all written.
    spinUntilTime(m_clock, begin + periodMs);
    result.logLines = m_log.lines().size();
    countLines(cycle);
    return result;
}

bool Soak::leaveSerial()
{
    m_board.unplug(portName);
    m_meter.emulator.dropLinks();
    const int scans = m_board.scansStarted();
    return bench::spinUntil([&] { return !measuring() && m_board.scansStarted() >= scans + 2; },
                            hangMs);
}

bool Soak::startTcp()
{
    if (!m_tcpMeter.startTcp()) {
        std::fprintf(stderr, "emulator: %s\n", qPrintable(m_tcpMeter.errorString()));
        return false;
    }
    SettingsManager::instance()->setEthAddress(QStringLiteral("127.0.0.1"));
    SettingsManager::instance()->setEthPort(m_tcpMeter.tcpPort());
    m_tcpMeter.setReadings({readingFor(0)}, true);
    window()->requestEthernet(QStringLiteral("127.0.0.1"), m_tcpMeter.tcpPort());
    return bench::spinUntil([this] { return showing(readingFor(0)); }, hangMs);
}

TcpCycle Soak::tcpCycle(int cycle)
{
    TcpCycle result;
    PowerMeterDevice *device = window()->device();
    m_log.mark();
    m_stall.reset();
    QElapsedTimer silent;
    // After the window's own handlers, which write the lines and the status.
    const QMetaObject::Connection onError
        = QObject::connect(device, &PowerMeterDevice::errorOccurred, window(), [&] {
              if (result.errorMs < 0)
                  result.errorMs = silent.nsecsElapsed() / 1e6;
              if (result.disconnectedMs < 0
                  && window()->continuousWidget()->status() == QLatin1String("Disconnected"))
                  result.disconnectedMs = silent.nsecsElapsed() / 1e6;
          });
    const QMetaObject::Connection onDisconnected
        = QObject::connect(device, &PowerMeterDevice::disconnected, window(), [&] {
              result.reminderMs = silent.nsecsElapsed() / 1e6;
              if (result.disconnectedMs < 0
                  && window()->continuousWidget()->status() == QLatin1String("Disconnected"))
                  result.disconnectedMs = silent.nsecsElapsed() / 1e6;
          });

    silent.start();
    m_tcpMeter.setLinkFault(MeterFault::silent());
    bench::spinUntil([&] { return result.reminderMs >= 0; }, hangMs);
    // Anything more the silent link would still write.
    bench::spinFor(2 * linkTimeoutMs);
    QObject::disconnect(onError);
    QObject::disconnect(onDisconnected);
    result.stallMs = m_stall.longestMs();
    for (const LogLine &line : m_log.lines()) {
        if (line.level == QLatin1String("Error")
            && line.text.contains(QLatin1String("STATUS_ERROR_TIMEOUT (code -6)")))
            result.errorLine = true;
        if (line.level == QLatin1String("Reminder")
            && line.text.contains(QLatin1String("connection was interrupted")))
            result.reminderLine = true;
    }
    countLines(cycle);

    // A new Ethernet request measures again.
    m_tcpMeter.clearFaults();
    const double value = readingFor(cycle + 1);
    m_tcpMeter.setReadings({value}, true);
    QElapsedTimer asked;
    asked.start();
    window()->requestEthernet(QStringLiteral("127.0.0.1"), m_tcpMeter.tcpPort());
    result.measuredAgain = bench::spinUntil([&] { return showing(value); }, hangMs);
    result.reconnectMs = asked.nsecsElapsed() / 1e6;
    return result;
}

// The cycles whose lines differ from those of most cycles, and how.
void printUnusualCycles(const QMap<QStringList, QVector<int>> &cyclesBySequence)
{
    QStringList usual;
    int most = 0;
    for (auto it = cyclesBySequence.cbegin(); it != cyclesBySequence.cend(); ++it) {
        if (it.value().size() > most) {
            most = it.value().size();
            usual = it.key();
        }
    }
    for (auto it = cyclesBySequence.cbegin(); it != cyclesBySequence.cend(); ++it) {
        if (it.key() == usual)
            continue;
        QStringList cycles;
        for (int cycle : it.value())
            cycles.append(QString::number(cycle));
        std::printf("  cycle(s) %s wrote %d lines instead of %d:\n",
                    qPrintable(cycles.join(QStringLiteral(", "))), int(it.key().size()),
                    int(usual.size()));
        for (const QString &line : usual) {
            if (!it.key().contains(line))
                std::printf("    without: %s\n", qPrintable(line));
        }
        for (const QString &line : it.key()) {
            if (!usual.contains(line))
                std::printf("    with:    %s\n", qPrintable(line));
        }
    }
}

double rssMb()
{
    return bench::statusKb("VmRSS") / 1024.0;
}

constexpr double mb = 1024.0 * 1024.0;

// The memory and object figures at one moment.
struct Figures
{
    double rssMb = 0;
    double trimmedRssMb = 0;
    // Of it, what no file backs (the heap, stacks, the backing store).
    double trimmedAnonMb = 0;
    double heapMb = 0;
    // Freed and kept by malloc for reuse, before the trim.
    double heapFreeMb = 0;
    int objects = 0;
    int windowObjects = 0;
    long threads = 0;
    std::map<QString, int> classes;
};

// Resident memory is read before the trim, which lowers it.
Figures takeFigures(const QObject *window, bool withClasses)
{
    Figures figures;
    figures.rssMb = rssMb();
    figures.heapFreeMb = bench::heapFreeBytes() / mb;
    figures.trimmedRssMb = bench::trimmedRssMb();
    figures.trimmedAnonMb = bench::statusKb("RssAnon") / 1024.0;
    figures.heapMb = bench::heapInUseBytes() / mb;
    figures.objects = bench::ObjectCensus::alive();
    figures.windowObjects = window->findChildren<QObject *>().size();
    figures.threads = bench::statusKb("Threads");
    if (withClasses)
        figures.classes = bench::ObjectCensus::byClass();
    return figures;
}

// The growth per cycle of a figure taken every cycle (least squares).
double slopePerCycle(const std::vector<double> &values)
{
    const double n = double(values.size());
    if (n < 2)
        return 0;
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = double(i);
        sumX += x;
        sumY += values[i];
        sumXX += x * x;
        sumXY += x * values[i];
    }
    return (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
}

// The classes with more or fewer objects alive at the end than at the start.
void printClassChanges(const std::map<QString, int> &before, const std::map<QString, int> &after)
{
    std::map<QString, int> all = before;
    all.insert(after.begin(), after.end());
    bool any = false;
    for (const auto &entry : all) {
        const auto was = before.find(entry.first);
        const auto is = after.find(entry.first);
        const int from = was == before.end() ? 0 : was->second;
        const int to = is == after.end() ? 0 : is->second;
        if (from == to)
            continue;
        std::printf("    %-40s %5d -> %5d (%+d)\n", qPrintable(entry.first), from, to, to - from);
        any = true;
    }
    if (!any)
        std::printf("    none\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the first QObject, so that every one is counted.
    bench::ObjectCensus::install();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The main window measuring while its serial link is pulled and comes back, "
                       "then while its TCP meter goes silent."));
    parser.addHelpOption();
    const QCommandLineOption cyclesOption(QStringLiteral("cycles"),
                                          QStringLiteral("Serial cycles (default 100)."),
                                          QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption tcpOption(QStringLiteral("tcp-cycles"),
                                       QStringLiteral("TCP cycles (default 20)."),
                                       QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption periodOption(QStringLiteral("period"),
                                          QStringLiteral("Serial cycle in ms (default 2000)."),
                                          QStringLiteral("ms"), QStringLiteral("2000"));
    parser.addOptions({cyclesOption, tcpOption, periodOption});
    parser.process(app);
    const int cycles = qMax(0, parser.value(cyclesOption).toInt());
    const int tcpCycles = qMax(0, parser.value(tcpOption).toInt());
    const int periodMs = qMax(200, parser.value(periodOption).toInt());
    const int pulledMs = periodMs / 2;

    ShellAppFolder folder;
    Soak soak;
    std::printf("load average before: %s\n", qPrintable(bench::loadAverage()));
    if (!soak.start())
        return 1;

    bool failed = false;
    // Serial. The first cycle warms up and is not counted.
    std::vector<double> recoveries;
    int recovered = 0;
    int minLines = INT_MAX;
    int maxLines = 0;
    qint64 serialStall = 0;
    // Each is read before its own trim; the trims every ten cycles give
    // back what the allocator kept, so the resident memory of later cycles
    // shows less of it.
    Figures start;
    Figures end;
    double chartStart = 0;
    std::vector<double> heapPerCycle;
    std::printf("serial: %d cycles of %d ms, pulled %d ms, back %d ms, after a warm-up cycle\n",
                cycles, periodMs, pulledMs, periodMs - pulledMs);
    for (int cycle = 0; cycle <= cycles; ++cycle) {
        const SerialCycle r = soak.serialCycle(cycle, periodMs, pulledMs);
        if (cycle == 0) {
            start = takeFigures(soak.mainWindow(), true);
            heapPerCycle.push_back(start.heapMb);
            chartStart = soak.chartHistoryMb();
            soak.clearCounts();
            if (!r.recovered) {
                std::fprintf(stderr, "the warm-up cycle did not recover\n");
                return 1;
            }
            continue;
        }
        if (r.recovered) {
            ++recovered;
            recoveries.push_back(r.recoveryMs);
        } else {
            std::printf("  cycle %d: no readings %d ms after the port came back\n", cycle, hangMs);
        }
        minLines = qMin(minLines, r.logLines);
        maxLines = qMax(maxLines, r.logLines);
        serialStall = qMax(serialStall, r.stallMs);
        heapPerCycle.push_back(bench::heapInUseBytes() / mb);
        if (cycle % 10 == 0 || cycle == cycles) {
            const Figures now = takeFigures(soak.mainWindow(), cycle == cycles);
            if (cycle == cycles)
                end = now;
            std::printf("  cycle %3d: recovered %d/%d, VmRSS %.1f MB (trimmed %.1f MB), heap in "
                        "use %.2f MB, QObjects %d (window's %d), threads %ld\n",
                        cycle, recovered, cycle, now.rssMb, now.trimmedRssMb, now.heapMb,
                        now.objects, now.windowObjects, now.threads);
            std::fflush(stdout);
        }
    }
    const double rssStart = start.rssMb;
    const double rssEnd = end.rssMb;
    const double chartEnd = soak.chartHistoryMb();
    if (cycles > 0) {
        const double longest
            = recoveries.empty() ? -1 : *std::max_element(recoveries.begin(), recoveries.end());
        std::printf("cycles recovered: %d / %d (goal: all)\n", recovered, cycles);
        std::printf("port back to readings flowing: longest %.1f ms, median %.1f ms\n", longest,
                    bench::median(recoveries));
        std::printf("VmRSS: %.1f MB after warm-up, %.1f MB at the end, growth %.2f MB "
                    "(goal: under %.0f MB)\n",
                    rssStart, rssEnd, rssEnd - rssStart, rssGrowthGoalMb);
        std::printf("  of which the chart's history (raw samples of 10 min, buckets for hours, "
                    "kept by design): %.2f MB -> %.2f MB, %.2f MB; the rest %.2f MB\n",
                    chartStart, chartEnd, chartEnd - chartStart,
                    rssEnd - rssStart - (chartEnd - chartStart));
        std::printf("VmRSS after malloc_trim: %.1f MB -> %.1f MB, growth %.2f MB; of it "
                    "anonymous (RssAnon): %.1f MB -> %.1f MB, growth %.2f MB\n",
                    start.trimmedRssMb, end.trimmedRssMb, end.trimmedRssMb - start.trimmedRssMb,
                    start.trimmedAnonMb, end.trimmedAnonMb,
                    end.trimmedAnonMb - start.trimmedAnonMb);
        const double heapPerPull = slopePerCycle(heapPerCycle) * mb;
        const bool heapJudged = cycles >= heapGrowthMinCycles;
        std::printf("heap in use (malloc's, all arenas): %.2f MB -> %.2f MB, growth %.2f MB "
                    "(%.2f MB of it the chart's); per pull %.0f bytes (least squares over "
                    "every cycle; goal: under %.0f%s), the chart's %.0f bytes\n",
                    start.heapMb, end.heapMb, end.heapMb - start.heapMb, chartEnd - chartStart,
                    heapPerPull, heapGrowthGoalBytes,
                    heapJudged ? "" : ", not judged: too few cycles",
                    (chartEnd - chartStart) * mb / cycles);
        failed = failed || (heapJudged && heapPerPull >= heapGrowthGoalBytes);
        std::printf(
            "heap freed and kept by malloc for reuse (before the trim): %.2f MB -> %.2f MB\n",
            start.heapFreeMb, end.heapFreeMb);
        std::printf("QObjects alive: %d -> %d (window's %d -> %d); threads %ld -> %ld; classes "
                    "whose count changed:\n",
                    start.objects, end.objects, start.windowObjects, end.windowObjects,
                    start.threads, end.threads);
        printClassChanges(start.classes, end.classes);
        std::printf("log lines per pull: min %d, max %d; cycles by lines:", minLines, maxLines);
        for (auto it = soak.cyclesWithLines.cbegin(); it != soak.cyclesWithLines.cend(); ++it)
            std::printf(" %d lines x%d", it.key(), it.value());
        std::printf("\nlines written (times, over all counted cycles):\n");
        for (const QString &shape : qAsConst(soak.lineOrder))
            std::printf("  %4d  %s\n", soak.lineCounts.value(shape), qPrintable(shape));
        printUnusualCycles(soak.cyclesBySequence);
        std::printf("GUI stall (longest gap between 10 ms ticks) from pull to recovery: %lld ms\n",
                    static_cast<long long>(serialStall));
        failed = failed || recovered < cycles || rssEnd - rssStart >= rssGrowthGoalMb
            || serialStall >= stallGoalMs;
    }

    // TCP, with no serial meter left to find.
    if (tcpCycles > 0) {
        if (!soak.leaveSerial() || !soak.startTcp()) {
            std::fprintf(stderr, "the window did not measure over TCP\n");
            return 1;
        }
        soak.clearCounts();
        std::printf("tcp: %d cycles of a silent meter, link time-out %d ms (goal: error line and "
                    "\"Disconnected\" within %d ms)\n",
                    tcpCycles, linkTimeoutMs, 2 * linkTimeoutMs);
        std::printf("%5s %9s %16s %16s %7s %9s %10s %14s\n", "cycle", "error/ms", "Disconnected/ms",
                    "interrupted/ms", "lines", "stall/ms", "measures", "request/ms");
        qint64 tcpStall = 0;
        int measuredAgain = 0;
        int inTime = 0;
        for (int cycle = 1; cycle <= tcpCycles; ++cycle) {
            const TcpCycle r = soak.tcpCycle(cycle);
            const bool timely = r.errorLine && r.reminderLine && r.errorMs >= 0
                && r.errorMs <= 2 * linkTimeoutMs && r.disconnectedMs >= 0
                && r.disconnectedMs <= 2 * linkTimeoutMs;
            inTime += timely ? 1 : 0;
            measuredAgain += r.measuredAgain ? 1 : 0;
            tcpStall = qMax(tcpStall, r.stallMs);
            std::printf(
                "%5d %9.1f %16.1f %16.1f %7s %9lld %10s %14.1f\n", cycle, r.errorMs,
                r.disconnectedMs, r.reminderMs, r.errorLine && r.reminderLine ? "both" : "MISSING",
                static_cast<long long>(r.stallMs), r.measuredAgain ? "yes" : "NO", r.reconnectMs);
            std::fflush(stdout);
        }
        std::printf("tcp: error line and \"Disconnected\" within two time-outs: %d / %d; "
                    "measured again after a new request: %d / %d; longest GUI stall %lld ms\n",
                    inTime, tcpCycles, measuredAgain, tcpCycles, static_cast<long long>(tcpStall));
        std::printf("lines written per silence (times):\n");
        for (const QString &shape : qAsConst(soak.lineOrder))
            std::printf("  %4d  %s\n", soak.lineCounts.value(shape), qPrintable(shape));
        failed
            = failed || inTime < tcpCycles || measuredAgain < tcpCycles || tcpStall >= stallGoalMs;
    }

    std::printf("load average after: %s\n", qPrintable(bench::loadAverage()));
    std::printf("%s\n", failed ? "GOAL MISSED" : "all goals met");
    return failed ? 1 : 0;
}
