#pragma once

// One rolling column of a date chooser: a whole number within a range,
// drawn shifted by the finger that rolls it.

#include <QWidget>

namespace Controls {

class RollingSection : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int posYShifting READ posYShifting WRITE setPosYShifting)
    Q_PROPERTY(int currentValue READ currentValue WRITE setCurrentValue NOTIFY CurrentValueChanged)

public:
    using QWidget::QWidget;

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // Pulls the current value into the new range without announcing it.
    void setRange(int minimum, int maximum);

    int currentValue() const { return m_currentValue; }
    int posYShifting() const { return m_posYShifting; }
    void setPosYShifting(int shift);

signals:
    void CurrentValueChanged(int currentValue);

public slots:
    // Kept within the range and announced, unless equal to the current
    // value.
    void setCurrentValue(int currentValue);

private:
    int m_minimum = 0;
    int m_maximum = 99;
    int m_currentValue = 0;
    int m_posYShifting = 0;
};

} // namespace Controls
