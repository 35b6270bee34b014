#pragma once

// Milliseconds since the epoch that follow a monotonic clock: the wall clock
// is read once, at the first reading, and from then on time goes on at the
// monotonic clock's pace. A wall clock set back or forward (by hand, or by a
// time service correcting it) neither stops the time nor makes it leap, so
// a history ordered and pruned by it loses nothing.

#include <QElapsedTimer>
#include <QMutex>
#include <QtGlobal>

#include <functional>

namespace Continuous {
namespace Internal {

class SteadyEpochClock
{
public:
    // Milliseconds; the wall clock's since the epoch, above 0.
    using Reading = std::function<qint64()>;

    // Reads the system's wall clock and a monotonic clock.
    SteadyEpochClock();

    // Reads these clocks instead; time starts afresh from the next reading.
    // Not while other threads read the clock.
    void setReadings(Reading wallMs, Reading monotonicMs);

    // The time now, never earlier than an earlier answer; safe from any
    // thread.
    qint64 now();

private:
    QMutex m_mutex;
    QElapsedTimer m_monotonic;
    Reading m_wallReading;
    Reading m_monotonicReading;
    bool m_started = false;
    qint64 m_wallStart = 0;
    qint64 m_monotonicStart = 0;
    qint64 m_last = 0;
};

} // namespace Internal
} // namespace Continuous
