/*
 * Draws a ring of twelve spokes and turns it by stepping an angle on a timer; each step repaints
 * the widget, and the angle only shifts which spoke gets which alpha.
 */
#include "spinnerwidget.h"

#include <QPainter>

#include <algorithm>

namespace Continuous {
namespace Internal {

int spinnerSpokeAlpha(int spoke, int angle)
{
    // Twelve levels from 30 up; the top one, 30 + 11 * 255 / 12 = 263, is capped at 255.
    const int m = (spoke + angle / 30) % 12;
    return std::min(255, 30 + m * 255 / 12);
}

SpinnerWidget::SpinnerWidget(QWidget *parent)
    : QWidget(parent)
    , m_timer(this)
{
    setFixedSize(60, 60);
    connect(&m_timer, &QTimer::timeout, this, [this] { advance(); });
    m_timer.start(stepMs);
}

void SpinnerWidget::advance()
{
    m_angle = (m_angle + 30) % 360;
    update();
}

void SpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        painter.rotate(30.0);
        painter.setBrush(QColor(255, 255, 255, spinnerSpokeAlpha(i, m_angle)));
        painter.drawRoundedRect(QRectF(-3, -16, 6, 10), 2, 2);
    }
}

} // namespace Internal
} // namespace Continuous
