/*
 * Brings pitch and roll into range, stores them and asks for at most one repaint per call, when
 * either differs from the stored value.
 */
#include "attitudeindicator.h"

#include <QtMath>

namespace Controls {

double clampedPitch(double pitch)
{
    return qBound(-180.0, pitch, 180.0);
}

double wrappedRoll(double roll)
{
    // fmod leaves less than one turn and keeps the sign, so one correction is enough: 550 gives
    // 190, then -170.
    double wrapped = std::fmod(roll, 360.0);
    if (wrapped > 180.0)
        wrapped -= 360.0;
    if (wrapped < -180.0)
        wrapped += 360.0;
    return wrapped;
}

void AttitudeIndicator::setPitchAndRoll(double pitch, double roll)
{
    bool changed = false;
    const double newPitch = clampedPitch(pitch);
    if (!qFuzzyCompare(newPitch, m_pitch)) {
        m_pitch = newPitch;
        changed = true;
    }
    const double newRoll = wrappedRoll(roll);
    if (!qFuzzyCompare(newRoll, m_roll)) {
        m_roll = newRoll;
        changed = true;
    }
    if (changed)
        update();
}

} // namespace Controls
