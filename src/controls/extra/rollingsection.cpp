/*
 * Keeps the number of a column inside its limits and asks for a repaint after a change of value,
 * range or shift.
 */
#include "rollingsection.h"

namespace Controls {

void RollingSection::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (m_currentValue < m_minimum)
        m_currentValue = m_minimum;
    // Checked last, so the maximum wins if the two limits should cross.
    if (m_currentValue > m_maximum)
        m_currentValue = m_maximum;
    update();
}

void RollingSection::setPosYShifting(int shift)
{
    m_posYShifting = shift;
    update();
}

void RollingSection::setCurrentValue(int currentValue)
{
    // Compared before clamping: at 31 in 1 ... 31, a request for 40 still announces 31.
    if (currentValue == m_currentValue)
        return;
    int value = currentValue;
    if (value < m_minimum)
        value = m_minimum;
    if (value > m_maximum)
        value = m_maximum;
    m_currentValue = value;
    emit CurrentValueChanged(m_currentValue);
    update();
}

} // namespace Controls
