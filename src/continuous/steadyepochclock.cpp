/*
 * Turns wall readings into times that never decrease, under a mutex: after 1000, a reading of 400
 * gives 1000, then 450 gives 1050.
 */
#include "steadyepochclock.h"

#include <QMutexLocker>

namespace Continuous {
namespace Internal {

qint64 SteadyEpochClock::timeFor(qint64 wallMs)
{
    QMutexLocker lock(&m_mutex);
    qint64 time = wallMs + m_shift;
    if (time < m_last) {
        m_shift += m_last - time;
        time = m_last;
    }
    m_last = time;
    return time;
}

} // namespace Internal
} // namespace Continuous
