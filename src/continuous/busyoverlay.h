#pragma once

// The layer laid over the whole window while the sensor is zeroed or
// calibrated: the dimming its style sheet gives, and under its spinner
// and text a dark plate of its own, so that the white busy text and the
// green or red result read over whatever the window shows beneath, in
// either theme.

#include <QColor>
#include <QRect>
#include <QWidget>

namespace Continuous {
namespace Internal {

class BusyOverlay : public QWidget
{
public:
    // Dark in both themes, for the light texts drawn on it, and opaque: what
    // lies beneath never shows through.
    static QColor plateColor();

    explicit BusyOverlay(QWidget *parent);

    // Around the visible children with room to spare; empty without any.
    QRect plateRect() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Internal
} // namespace Continuous
