#pragma once

// Milliseconds since the epoch that never go back. Readings of the wall
// clock pass through, but when the wall clock is set back (by hand, or by a
// time service correcting it) time goes on from the latest reading at the
// wall clock's pace, instead of standing still until the wall clock is back
// where it was. Forward steps pass through.

#include <QMutex>
#include <QtGlobal>

namespace Continuous {
namespace Internal {

class SteadyEpochClock
{
public:
    // The time for a reading of the wall clock; safe from any thread.
    qint64 timeFor(qint64 wallMs);

private:
    QMutex m_mutex;
    // Added to the wall clock: the sum of every step back seen.
    qint64 m_shift = 0;
    qint64 m_last = 0;
};

} // namespace Internal
} // namespace Continuous
