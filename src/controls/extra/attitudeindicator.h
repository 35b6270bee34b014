#pragma once

// An attitude indicator: pitch and roll of a level, in degrees.

#include <QWidget>

namespace Controls {

// Pitch limited to -180 ... 180 degrees.
double clampedPitch(double pitch);
// Roll folded into -180 ... 180 degrees.
double wrappedRoll(double roll);

class AttitudeIndicator : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    double pitch() const { return m_pitch; }
    double roll() const { return m_roll; }

public slots:
    void setPitchAndRoll(double pitch, double roll);

private:
    double m_pitch = 0.0;
    double m_roll = 0.0;
};

} // namespace Controls
