// The program's start-up: the time from starting the process to the main
// window shown (its verbose start-up line), and its resident memory five
// seconds later while it sits idle, with whether an OpenGL driver was loaded.
// Offscreen and on an X display of its own (Xvfb), from a copy of the
// program beside a copy of the built configuration, five runs each; medians.
//
// Usage: bench_startup [runs]

#include "median.h"
#include "processstats.h"
#include "programrun.h"
#include "xvfbdisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

// Used twice: as the wait before memory is read and, with a margin added, as the run time handed
// to the program.
constexpr int idleMs = 5000;

struct Sample
{
    double createdMs = -1;
    double shownMs = -1;
    double rssMb = -1;
    double peakRssMb = -1;
    bool openGl = false;
};

// A field of /proc/<pid>/status in MB (the kernel gives kB).
double statusMb(qint64 pid, const char *field)
{
    const long kb = bench::statusKb(field, pid);
    // A negative result is passed on as -1 instead of being scaled; 81920 kB gives 80.0 MB.
    return kb < 0 ? -1 : kb / 1024.0;
}

Sample runOnce(const QString &program, const QString &display)
{
    Sample sample;
    bench::ProgramRun run;
    if (!run.start(program, bench::programEnvironment(display, idleMs + 1500)))
        return sample;
    sample.createdMs = run.createdMs();
    sample.shownMs = run.shownMs();
    run.runUntil(qint64(sample.shownMs) + idleMs);
    sample.rssMb = statusMb(run.pid(), "VmRSS");
    sample.peakRssMb = statusMb(run.pid(), "VmHWM");
    // Mesa's drivers, which the program has no use for.
    sample.openGl = bench::mapsLibrary(run.pid(), "_dri.so");
    return sample;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTextStream out(stdout);

    QTemporaryDir root;
    const QString program = bench::copyBuiltProgram(root.path());
    if (program.isEmpty())
        return 1;

    out << "Corvalis start-up, " << runs << " runs offscreen and on Xvfb; memory " << idleMs / 1000
        << " s after the window is shown" << Qt::endl;
    out << "platform   run  window created (ms)  window shown (ms)  VmRSS (MB)  VmHWM (MB)  "
           "OpenGL loaded"
        << Qt::endl;
    for (const QString &platform : {QStringLiteral("offscreen"), QStringLiteral("xcb")}) {
        bench::XvfbDisplay xvfb;
        QString display;
        if (platform == QLatin1String("xcb")) {
            QString error;
            if (!xvfb.start(&error)) {
                out << "xcb        skipped: " << error << Qt::endl;
                continue;
            }
            display = xvfb.name();
        }
        std::vector<double> created, shown, rss, peak;
        for (int i = 1; i <= runs; ++i) {
            const Sample s = runOnce(program, display);
            if (s.shownMs < 0 || s.rssMb < 0) {
                std::fprintf(stderr, "%s run %d: the program did not report its window\n",
                             qPrintable(platform), i);
                return 1;
            }
            created.push_back(s.createdMs);
            shown.push_back(s.shownMs);
            rss.push_back(s.rssMb);
            peak.push_back(s.peakRssMb);
            out << QString::asprintf("%-9s  %3d  %19.1f  %17.1f  %10.1f  %10.1f  %s",
                                     qPrintable(platform), i, s.createdMs, s.shownMs, s.rssMb,
                                     s.peakRssMb, s.openGl ? "yes" : "no")
                << Qt::endl;
        }
        out << QString::asprintf("%-9s  med  %19.1f  %17.1f  %10.1f  %10.1f", qPrintable(platform),
                                 bench::median(created), bench::median(shown), bench::median(rss),
                                 bench::median(peak))
            << Qt::endl;
    }
    out << "goal: window shown within 400 ms, at most 80 MB resident" << Qt::endl;
    return 0;
}
