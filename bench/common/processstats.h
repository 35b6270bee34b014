#pragma once

// What the kernel tells of the running processes and threads: the calling
// thread's CPU time, memory figures of a process and the load average.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ctime>

namespace bench {

// CPU time of the calling thread, in nanoseconds.
inline qint64 threadCpuNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A field of the process's /proc status in kB ("VmHWM", "VmRSS"); pid 0 is
// this process. -1 when missing.
inline long statusKb(const char *key, qint64 pid = 0)
{
    QFile file(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid)
                       : QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The load averages over 1, 5 and 15 minutes, as the kernel writes them;
// "?" when they cannot be read.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

} // namespace bench
