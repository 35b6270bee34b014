#include "busyoverlay.h"

#include <QEvent>
#include <QPainter>

namespace Continuous {
namespace Internal {

namespace {

constexpr int plateRoomX = 28;
constexpr int plateRoomY = 20;
constexpr qreal plateRadius = 8.0;

} // namespace

QColor BusyOverlay::plateColor()
{
    return QColor(0x14, 0x18, 0x1c);
}

BusyOverlay::BusyOverlay(QWidget *parent)
    : QWidget(parent)
{
    // The style sheet's dimming is drawn only with this attribute. Qt sets
    // it by itself for widgets whose meta-object is QWidget's, which this one
    // has only while it declares no Q_OBJECT.
    setAttribute(Qt::WA_StyledBackground);
}

QRect BusyOverlay::plateRect() const
{
    QRect around;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && widget->isVisibleTo(this))
            around |= widget->geometry();
    }
    if (around.isEmpty())
        return QRect();
    return around.adjusted(-plateRoomX, -plateRoomY, plateRoomX, plateRoomY);
}

bool BusyOverlay::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The plate follows its contents: the spinner goes when the result
    // comes, and the result text is of another length.
    if (event->type() == QEvent::LayoutRequest)
        update();
    return handled;
}

void BusyOverlay::paintEvent(QPaintEvent *)
{
    // The dimming of the style sheet is drawn before this.
    const QRect plate = plateRect();
    if (plate.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x45, 0x4b, 0x50), 1.0));
    painter.setBrush(plateColor());
    painter.drawRoundedRect(QRectF(plate).adjusted(0.5, 0.5, -0.5, -0.5), plateRadius, plateRadius);
}

} // namespace Internal
} // namespace Continuous
