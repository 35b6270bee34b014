/*
 * Folds the heading into one turn, then stores and repaints it only if it differs.
 */
#include "headingindicator.h"

#include <QtMath>

namespace Controls {

double wrappedHeading(double heading)
{
    // fmod keeps the sign: -90 stays -90 and becomes 270 below.
    double wrapped = std::fmod(heading, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    return wrapped;
}

void HeadingIndicator::setHeading(double heading)
{
    const double wrapped = wrappedHeading(heading);
    if (qFuzzyCompare(wrapped, m_heading))
        return;
    m_heading = wrapped;
    update();
}

} // namespace Controls
