// The program's start-up: the time from starting the process to the main
// window shown (its verbose start-up line), and its resident memory five
// seconds later while it sits idle. Offscreen, from a copy of the program
// beside a copy of the built configuration, five runs; medians.
//
// Usage: bench_startup [runs]

#include "median.h"
#include "processstats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

// Used twice: as the wait before memory is read and, with a margin added, as the run time handed
// to the program.
constexpr int idleMs = 5000;

// A field stays at -1 while its value has not been obtained, and main stops when shownMs or rssMb
// is still negative.
struct Sample
{
    double createdMs = -1;
    double shownMs = -1;
    double rssMb = -1;
    double peakRssMb = -1;
};

// A field of /proc/<pid>/status in MB (the kernel gives kB).
double statusMb(qint64 pid, const char *field)
{
    const long kb = bench::statusKb(field, pid);
    // A negative result is passed on as -1 instead of being scaled; 81920 kB gives 80.0 MB.
    return kb < 0 ? -1 : kb / 1024.0;
}

// QFile::copy does not overwrite, so appDir must not hold an earlier copy; main calls this once,
// in a fresh temporary directory.
bool prepare(const QString &appDir)
{
    const QString config = QDir(appDir).filePath(QStringLiteral("configuration"));
    QDir().mkpath(config);
    const QDir built(QStringLiteral(CORVALIS_CONFIG_DIR));
    for (const QString &name : built.entryList(QDir::Files)) {
        // Only what the build lays out, not what earlier runs wrote there.
        if (name.endsWith(QLatin1String(".css")) || name == QLatin1String("Language.xlsx")
            || name == QLatin1String("Settings.ini") || name == QLatin1String("device_info.xml")) {
            QFile::copy(built.filePath(name), QDir(config).filePath(name));
        }
    }
    const QString program = QDir(appDir).filePath(QStringLiteral("Corvalis"));
    return QFile::copy(QStringLiteral(CORVALIS_PROGRAM), program)
        && QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                         | QFileDevice::ExeOwner);
}

Sample runOnce(const QString &appDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CVL_STARTUP_VERBOSE_LOG"), QStringLiteral("1"));
    // Gives 6500, so that the process outlives the memory reading, which comes 5000 ms after the
    // window's line.
    env.insert(QStringLiteral("CVL_EXIT_AFTER_MS"), QString::number(idleMs + 1500));
    QProcess process;
    process.setProcessEnvironment(env);
    // waitForReadyRead watches a single channel; merging finds the lines on standard output and
    // standard error alike.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(appDir);

    Sample sample;
    QElapsedTimer clock;
    // Started before the process, so that launching it counts in both times.
    clock.start();
    process.start(QDir(appDir).filePath(QStringLiteral("Corvalis")), QStringList());
    QByteArray pending;
    // The 30 s limit each wait for output, not the whole start-up; a program that ends early also
    // leaves the loop, with shownMs still -1.
    while (sample.shownMs < 0 && process.waitForReadyRead(30000)) {
        pending += process.readAll();
        int end;
        // A read may end in the middle of a line; the unfinished rest stays in pending until its
        // newline arrives.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "5. MainWindow created")
                sample.createdMs = clock.nsecsElapsed() / 1e6;
            if (line == "6. MainWindow shown")
                sample.shownMs = clock.nsecsElapsed() / 1e6;
        }
    }
    if (sample.shownMs >= 0) {
        // Idle: nothing is read from it until the memory is measured.
        const qint64 due = qint64(sample.shownMs) + idleMs;
        // With the window shown at 312.6 ms, due is 5312; at 5290 the last sleep is 22 ms. The
        // lower bound of 1 matters when the clock passes due after the loop's check: a negative
        // value would become a huge unsigned sleep.
        while (clock.elapsed() < due)
            QThread::msleep(qMax<qint64>(1, qMin<qint64>(50, due - clock.elapsed())));
        // Both must be read before the wait for the exit, since the /proc entry goes away with the
        // process.
        sample.rssMb = statusMb(process.processId(), "VmRSS");
        sample.peakRssMb = statusMb(process.processId(), "VmHWM");
    }
    if (!process.waitForFinished(30000))
        process.kill();
    return sample;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi, and so one run.
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTextStream out(stdout);

    // Removes the copied program when it goes out of scope, so it has to outlive all runs.
    QTemporaryDir root;
    const QString appDir = QDir(root.path()).filePath(QStringLiteral("app"));
    if (!prepare(appDir)) {
        std::fprintf(stderr, "could not copy the program into %s\n", qPrintable(appDir));
        return 1;
    }

    out << "Corvalis start-up, offscreen, " << runs << " runs; memory " << idleMs / 1000
        << " s after the window is shown" << Qt::endl;
    out << "run  window created (ms)  window shown (ms)  VmRSS (MB)  VmHWM (MB)" << Qt::endl;
    std::vector<double> created, shown, rss, peak;
    for (int i = 1; i <= runs; ++i) {
        const Sample s = runOnce(appDir);
        if (s.shownMs < 0 || s.rssMb < 0) {
            std::fprintf(stderr, "run %d: the program did not report its window\n", i);
            return 1;
        }
        created.push_back(s.createdMs);
        shown.push_back(s.shownMs);
        rss.push_back(s.rssMb);
        peak.push_back(s.peakRssMb);
        out << QString::asprintf("%3d  %19.1f  %17.1f  %10.1f  %10.1f", i, s.createdMs, s.shownMs,
                                 s.rssMb, s.peakRssMb)
            << Qt::endl;
    }
    // Each column has its own median, so this row may mix values of different runs.
    out << QString::asprintf("med  %19.1f  %17.1f  %10.1f  %10.1f", bench::median(created),
                             bench::median(shown), bench::median(rss), bench::median(peak))
        << Qt::endl;
    // Only printed for comparison; the exit status does not depend on it.
    out << "goal: window shown within 400 ms, at most 80 MB resident" << Qt::endl;
    return 0;
}
