/*
 * Places eleven evenly spaced ticks across the window and labels them with elapsed time. The label
 * code derives the same spacing again to recover a tick's index, so both calculations must change
 * together.
 */
#include "timeaxisticker.h"

#include <QtMath>

namespace Continuous {
namespace Internal {

QString formatTimeTickLabel(int rangeMs, double valueMs)
{
    double divisor = 1.0;
    QString unit = QStringLiteral("ms");
    if (rangeMs >= 3600000) {
        divisor = 3600000.0;
        unit = QStringLiteral("h");
    } else if (rangeMs >= 60000) {
        divisor = 60000.0;
        unit = QStringLiteral("min");
    } else if (rangeMs >= 1000) {
        divisor = 1000.0;
        unit = QStringLiteral("s");
    }
    // One decimal is printed first, so the stripping ends at the point: 10.0 becomes 10, not 1.
    QString text = QString::number(valueMs / divisor, 'f', 1);
    while (text.contains(QLatin1Char('.'))
           && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text + QLatin1Char(' ') + unit;
}

TimeAxisTicker::TimeAxisTicker(int windowMs)
    : m_window(windowMs)
{
}

QString TimeAxisTicker::getTickLabel(double tick, const QLocale &, QChar, int)
{
    const double step = (m_window - 1) / 10.0;
    const double tolerance = qMax(step * 0.01, 0.5);
    // The axis starts at 1, not 0, yet its first tick stands for zero elapsed time.
    if (qAbs(tick - 1.0) < tolerance)
        return formatTimeTickLabel(m_window, 0.0);
    // For a window of 60000 the step is 5999.9, so tick 12000.8 has index 2 and reads "0.2 min";
    // odd indexes stay blank.
    const int index = step > 0.0 ? qRound((tick - 1.0) / step) : 0;
    if (qAbs(tick - m_window) < tolerance || index % 2 != 0)
        return QString();
    return formatTimeTickLabel(m_window, tick);
}

QVector<double> TimeAxisTicker::createTickVector(double, const QCPRange &)
{
    // Fixed by the window, whatever step and range the axis asks for.
    QVector<double> ticks;
    ticks.reserve(11);
    for (int i = 0; i <= 10; ++i)
        ticks.append(double(m_window - 1) * i / 10.0 + 1.0);
    return ticks;
}

} // namespace Internal
} // namespace Continuous
