#pragma once

// The rotating busy sign of the zeroing overlay: twelve white spokes whose
// brightness runs round once every twelve 80 ms steps.

#include <QTimer>
#include <QWidget>

namespace Continuous {
namespace Internal {

// Alpha of spoke i (0..11, spoke i at (i + 1) x 30 degrees clockwise from
// 12 o'clock) at a rotation angle of 0..330 degrees.
int spinnerSpokeAlpha(int spoke, int angle);

class SpinnerWidget : public QWidget
{
public:
    static constexpr int stepMs = 80;

    // Starts turning at once.
    explicit SpinnerWidget(QWidget *parent = nullptr);

    int angle() const { return m_angle; }
    bool isSpinning() const { return m_timer.isActive(); }
    void stop() { m_timer.stop(); }
    // One step, as the timer runs it.
    void advance();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace Internal
} // namespace Continuous
