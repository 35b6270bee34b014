#pragma once

// Y axis ticker of the statistics chart: ticks every step counted from an
// anchor (the display offset at the top of the axis), so the top of the axis
// is always a tick, whatever the range.

#include <qcustomplot.h>

namespace Continuous {
namespace Internal {

class OffsetAnchoredTicker : public QCPAxisTickerFixed
{
public:
    explicit OffsetAnchoredTicker(double anchor = 0.0);

    double anchor() const { return m_anchor; }

protected:
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;

private:
    double m_anchor;
};

} // namespace Internal
} // namespace Continuous
