#include "offsetanchoredticker.h"

#include <cmath>

namespace Continuous {
namespace Internal {

OffsetAnchoredTicker::OffsetAnchoredTicker(double anchor)
    : m_anchor(anchor)
{
}

QVector<double> OffsetAnchoredTicker::createTickVector(double tickStep, const QCPRange &range)
{
    QVector<double> ticks;
    if (!(tickStep > 0.0))
        return ticks;
    const qint64 first = qint64(std::ceil((range.lower - m_anchor) / tickStep));
    const qint64 last = qint64(std::floor((range.upper - m_anchor) / tickStep));
    if (last >= first)
        ticks.reserve(int(last - first + 2));
    for (qint64 i = first; i <= last; ++i)
        ticks.append(m_anchor + double(i) * tickStep);
    // The top of the axis carries a tick even when it is off the step; the
    // offset by one keeps the comparison meaningful around zero.
    if (ticks.isEmpty() || !qFuzzyCompare(ticks.last() + 1.0, range.upper + 1.0))
        ticks.append(range.upper);
    return ticks;
}

} // namespace Internal
} // namespace Continuous
