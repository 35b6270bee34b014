// The program left alone without a meter, as on a bench overnight: while
// nothing is connected it probes every serial port every 200 ms. Measured
// from outside: its CPU share of one core over 60 s (from /proc), then the
// files it opens per second over 10 s (strace, attached for that time only,
// when installed). Offscreen and on an X display of its own (Xvfb), from a
// copy of the program beside a copy of the built configuration.
//
// Usage: bench_idle [--runs N] [--seconds S] [--platform offscreen|xcb|both]

#include "median.h"
#include "processstats.h"
#include "programrun.h"
#include "xvfbdisplay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// The first scans and the window's first paints are over by then.
constexpr int settleMs = 5000;
constexpr int openCountMs = 10000;

struct Sample
{
    double cpuPercent = -1;
    double opensPerSecond = -1;
    double rssMb = -1;
};

// The opens of every thread of the process while strace is attached; -1
// when strace is missing or may not attach.
double opensPerSecond(bench::ProgramRun &run, const QString &summaryFile)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return -1;
    QProcess tracer;
    tracer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tracer.start(strace,
                 {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-e"),
                  QStringLiteral("trace=open,openat,openat2"), QStringLiteral("-o"), summaryFile,
                  QStringLiteral("-p"), QString::number(run.pid())});
    if (!tracer.waitForStarted(5000))
        return -1;
    run.runUntil(run.elapsedMs() + openCountMs);
    // strace detaches and writes its summary when told to stop.
    tracer.terminate();
    if (!tracer.waitForFinished(10000)) {
        tracer.kill();
        return -1;
    }
    QFile file(summaryFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // "% time  seconds  usecs/call  calls  [errors]  syscall"
    qint64 opens = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (columns.size() >= 5 && columns.last().startsWith("open"))
            opens += columns.at(3).toLongLong();
    }
    return opens * 1000.0 / openCountMs;
}

Sample runOnce(const QString &program, const QString &display, int measureMs,
               const QString &summaryFile)
{
    Sample sample;
    bench::ProgramRun run;
    const int exitAfterMs = settleMs + measureMs + openCountMs + 10000;
    if (!run.start(program, bench::programEnvironment(display, exitAfterMs)))
        return sample;

    const qint64 from = qint64(run.shownMs()) + settleMs;
    run.runUntil(from);
    const double cpuBefore = bench::processCpuSeconds(run.pid());
    QElapsedTimer window;
    window.start();
    run.runUntil(from + measureMs);
    const double cpuAfter = bench::processCpuSeconds(run.pid());
    const qint64 wallNs = window.nsecsElapsed();
    if (cpuBefore >= 0 && cpuAfter >= 0)
        sample.cpuPercent = 100.0 * (cpuAfter - cpuBefore) / (wallNs / 1e9);
    const long rssKb = bench::statusKb("VmRSS", run.pid());
    sample.rssMb = rssKb < 0 ? -1 : rssKb / 1024.0;
    sample.opensPerSecond = opensPerSecond(run, summaryFile);
    return sample;
}

QString figure(double value, const char *format)
{
    return value < 0 ? QStringLiteral("-") : QString::asprintf(format, value);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs per platform."), QStringLiteral("n"),
                                        QStringLiteral("1"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of the CPU measurement."),
                                           QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption platformOption(QStringLiteral("platform"),
                                            QStringLiteral("offscreen, xcb or both."),
                                            QStringLiteral("name"), QStringLiteral("both"));
    parser.addOptions({runsOption, secondsOption, platformOption});
    parser.process(app);
    const int runs = qMax(1, parser.value(runsOption).toInt());
    const int measureMs = qMax(1, parser.value(secondsOption).toInt()) * 1000;
    const QString platform = parser.value(platformOption);
    QTextStream out(stdout);

    QTemporaryDir root;
    const QString program = bench::copyBuiltProgram(root.path());
    if (program.isEmpty())
        return 1;
    const QString summaryFile = QDir(root.path()).filePath(QStringLiteral("strace.txt"));

    QStringList platforms;
    if (platform != QLatin1String("xcb"))
        platforms << QStringLiteral("offscreen");
    if (platform != QLatin1String("offscreen"))
        platforms << QStringLiteral("xcb");

    out << "Corvalis idle without a meter, " << runs << " run(s) per platform: CPU over "
        << measureMs / 1000 << " s from " << settleMs / 1000
        << " s after the window is shown, then file opens over " << openCountMs / 1000 << " s"
        << Qt::endl;
    out << "load average before: " << bench::loadAverage() << Qt::endl;
    out << "platform   run  CPU (% of a core)  opens/s  VmRSS (MB)" << Qt::endl;
    for (const QString &name : qAsConst(platforms)) {
        bench::XvfbDisplay xvfb;
        QString display;
        if (name == QLatin1String("xcb")) {
            QString error;
            if (!xvfb.start(&error)) {
                out << "xcb        skipped: " << error << Qt::endl;
                continue;
            }
            display = xvfb.name();
        }
        std::vector<double> cpu, opens, rss;
        for (int i = 1; i <= runs; ++i) {
            const Sample s = runOnce(program, display, measureMs, summaryFile);
            if (s.cpuPercent < 0) {
                std::fprintf(stderr, "%s run %d: the program did not report its window\n",
                             qPrintable(name), i);
                return 1;
            }
            cpu.push_back(s.cpuPercent);
            if (s.opensPerSecond >= 0)
                opens.push_back(s.opensPerSecond);
            rss.push_back(s.rssMb);
            out << QString::asprintf("%-9s  %3d", qPrintable(name), i)
                << QString::asprintf("  %17.2f", s.cpuPercent) << "  "
                << figure(s.opensPerSecond, "%7.0f") << "  " << figure(s.rssMb, "%10.1f")
                << Qt::endl;
        }
        out << QString::asprintf("%-9s  med  %17.2f  ", qPrintable(name), bench::median(cpu))
            << (opens.empty() ? QStringLiteral("      -") : figure(bench::median(opens), "%7.0f"))
            << "  " << figure(bench::median(rss), "%10.1f") << Qt::endl;
    }
    out << "load average after: " << bench::loadAverage() << Qt::endl;
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        out << "strace is not installed: file opens not counted" << Qt::endl;
    out << "goal: at most 1 % of one core" << Qt::endl;
    return 0;
}
