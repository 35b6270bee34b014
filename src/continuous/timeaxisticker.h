#pragma once

// X axis ticker of the statistics chart: eleven ticks from 1 to the window
// (ms), labelled with the elapsed time at every second tick. The right end is
// left unlabelled; the chart shows it in a label of its own.

#include <qcustomplot.h>

#include <QString>

namespace Continuous {
namespace Internal {

// A time on an axis of rangeMs: in h, min, s or ms by the range, with at most
// one decimal and no trailing zeros ("0 s", "0.2 min", "40.8 ms").
QString formatTimeTickLabel(int rangeMs, double valueMs);

class TimeAxisTicker : public QCPAxisTickerFixed
{
public:
    explicit TimeAxisTicker(int windowMs = 60000);

    int window() const { return m_window; }

protected:
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                         int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;

private:
    int m_window;
};

} // namespace Internal
} // namespace Continuous
