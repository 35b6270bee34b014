/*
 * Adds the monotonic time elapsed since the first reading to the wall time taken then. setReadings
 * and now share one mutex, and the first now after a change of clocks takes a new pair of starting
 * values.
 */
#include "steadyepochclock.h"

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace Continuous {
namespace Internal {

SteadyEpochClock::SteadyEpochClock()
{
    m_monotonic.start();
    m_wallReading = [] {
        return QDateTime::currentMSecsSinceEpoch();
    };
    m_monotonicReading = [this] {
        return m_monotonic.elapsed();
    };
}

void SteadyEpochClock::setReadings(Reading wallMs, Reading monotonicMs)
{
    QMutexLocker lock(&m_mutex);
    m_wallReading = std::move(wallMs);
    m_monotonicReading = std::move(monotonicMs);
    m_started = false;
    // Without this, a new clock that starts lower would stay stuck at the old maximum.
    m_last = 0;
}

qint64 SteadyEpochClock::now()
{
    QMutexLocker lock(&m_mutex);
    // Runs under the mutex, so a reading must not call back into this clock.
    const qint64 monotonic = m_monotonicReading();
    if (!m_started) {
        m_wallStart = m_wallReading();
        m_monotonicStart = monotonic;
        m_started = true;
    }
    // A monotonic clock does not go back; a reading handed in might.
    m_last = std::max(m_last, m_wallStart + (monotonic - m_monotonicStart));
    return m_last;
}

} // namespace Internal
} // namespace Continuous
