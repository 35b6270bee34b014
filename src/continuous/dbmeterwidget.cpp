#include "dbmeterwidget.h"

#include "meterscale.h"
#include "thememanager.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPolygon>

#include <cmath>

namespace Continuous {
namespace Internal {

namespace {

const QColor realtimeColor(0, 204, 102);
const QColor peakColor(255, 51, 51);
const QColor averageColor(255, 214, 51);

// Closer than this a marker snaps onto its target and stops moving.
constexpr double snapDistance = 0.01;
// Share of the remaining distance covered in one step.
constexpr double easing = 0.25;

QFont meterFont(int weight)
{
    QFont font(QStringLiteral("HarmonyOS Sans SC"), 11);
    font.setWeight(weight);
    return font;
}

// Moves shown a step towards target; true when it has arrived.
bool easeTowards(double &shown, double target)
{
    const double distance = target - shown;
    if (std::abs(distance) <= snapDistance) {
        shown = target;
        return true;
    }
    shown += easing * distance;
    return false;
}

} // namespace

DbMeterWidget::DbMeterWidget(QWidget *parent)
    : QWidget(parent)
    , m_animationTimer(this)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every pixel is painted, so nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_animationTimer.setInterval(16);
    connect(&m_animationTimer, &QTimer::timeout, this, &DbMeterWidget::animationStep);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
        m_background = QPixmap();
        update();
    });
}

void DbMeterWidget::setTarget(double &target, double value)
{
    // A reading that is not a number would leave the marker easing towards
    // it for ever, with the timer running.
    if (!std::isfinite(value) || qFuzzyCompare(value, target))
        return;
    target = value;
    if (!m_animationTimer.isActive())
        m_animationTimer.start();
}

void DbMeterWidget::setAvgValue(double value)
{
    setTarget(m_targetRealtime, value);
}

void DbMeterWidget::setMeasuredValue(double value)
{
    setTarget(m_targetPeak, value);
}

void DbMeterWidget::setAverageValue(double value)
{
    setTarget(m_targetAverage, value);
}

void DbMeterWidget::setUnit(const QString &unit)
{
    m_unit = unit;
    update();
}

void DbMeterWidget::setRelativeMode(bool enabled)
{
    if (enabled == m_relativeMode)
        return;
    m_relativeMode = enabled;
    m_background = QPixmap();
    update();
}

void DbMeterWidget::animationStep()
{
    // Only where the markers were and are now is painted again.
    QRegion dirty = markerRegion();
    // Every marker steps, even when an earlier one has not arrived yet.
    const bool realtimeArrived = easeTowards(m_shownRealtime, m_targetRealtime);
    const bool peakArrived = easeTowards(m_shownPeak, m_targetPeak);
    const bool averageArrived = easeTowards(m_shownAverage, m_targetAverage);
    dirty += markerRegion();
    update(dirty);
    if (realtimeArrived && peakArrived && averageArrived)
        m_animationTimer.stop();
}

QRect DbMeterWidget::scaleRect() const
{
    return rect().adjusted(15, 18, -8, -18);
}

QRect DbMeterWidget::markerRect(double value, bool above) const
{
    if (!meterRangeContains(m_relativeMode, value))
        return {};
    const QRect scale = scaleRect();
    const int x = meterValueToX(scale, value, m_relativeMode);
    // The triangle's bounds and a pixel of antialiasing around them.
    return above ? QRect(x - 12, scale.top() - 14, 25, 20)
                 : QRect(x - 12, scale.bottom() - 6, 25, 20);
}

QRegion DbMeterWidget::markerRegion() const
{
    QRegion region;
    region += markerRect(m_shownRealtime, true);
    region += markerRect(m_shownPeak, false);
    region += markerRect(m_shownAverage, false);
    return region;
}

const QPixmap &DbMeterWidget::background()
{
    const qreal ratio = devicePixelRatioF();
    if (m_background.isNull() || m_background.devicePixelRatio() != ratio
        || m_background.size() != size() * ratio) {
        m_background = QPixmap(size() * ratio);
        m_background.setDevicePixelRatio(ratio);
        // Opaque from the start, so it is copied onto the window rather
        // than blended.
        const bool light = ThemeManager::instance()->theme() != ThemeManager::Dark;
        m_background.fill(light ? QColor(0xF4, 0xF4, 0xF4) : QColor(0, 0, 0));
        QPainter painter(&m_background);
        drawBackground(painter);
    }
    return m_background;
}

void DbMeterWidget::drawBackground(QPainter &painter)
{
    ThemeManager *theme = ThemeManager::instance();
    const bool light = theme->theme() != ThemeManager::Dark;
    const QRect r = rect();

    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(r, light ? QColor(0xF4, 0xF4, 0xF4) : QColor(0, 0, 0));

    // Antialiased 1-pixel lines lie on pixel centres, or they blur over two.
    painter.setPen(QPen(theme->meterBorderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QLineF(r.left(), r.bottom() + 0.5, r.right() + 1, r.bottom() + 0.5));

    drawLegend(painter, r.left() + 10, r.top());
    drawScale(painter, scaleRect());
}

void DbMeterWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, background());
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    const QRect scale = scaleRect();
    const int top = scale.top();
    const int bottom = scale.bottom();
    auto drawMarker = [&](double value, const QColor &color, bool above) {
        if (!meterRangeContains(m_relativeMode, value))
            return;
        const int x = meterValueToX(scale, value, m_relativeMode);
        QPolygon triangle;
        if (above)
            triangle << QPoint(x, top + 5) << QPoint(x - 11, top - 13) << QPoint(x + 11, top - 13);
        else
            triangle << QPoint(x, bottom - 5) << QPoint(x - 11, bottom + 13)
                     << QPoint(x + 11, bottom + 13);
        painter.setBrush(color);
        painter.drawPolygon(triangle);
    };
    drawMarker(m_shownRealtime, realtimeColor, true);
    drawMarker(m_shownPeak, peakColor, false);
    // The average lies over the peak where they meet.
    drawMarker(m_shownAverage, averageColor, false);
}

void DbMeterWidget::drawScale(QPainter &painter, const QRect &scale)
{
    ThemeManager *theme = ThemeManager::instance();
    const int top = scale.top();
    const int bottom = scale.bottom();
    const int barTop = top + 5;
    const int barBottom = bottom - 5;

    const QRect bar(scale.left(), barTop, scale.width(), barBottom - barTop);
    painter.fillRect(bar, theme->meterScaleBarColor());
    painter.setPen(QPen(theme->meterScaleBarBorder(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(bar).adjusted(0.5, 0.5, -0.5, -0.5));

    // Each tick hangs from the bar's top edge and rises from its bottom edge.
    auto drawTicks
        = [&](const QVector<double> &values, const QColor &color, int width, int length) {
              painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
              // An odd width is centred on a pixel, an even one on a pixel edge.
              const double shift = width % 2 ? 0.5 : 0.0;
              for (const double value : values) {
                  const double x = meterValueToX(scale, value, m_relativeMode) + shift;
                  painter.drawLine(QLineF(x, barTop, x, barTop + length));
                  painter.drawLine(QLineF(x, barBottom - length, x, barBottom));
              }
          };
    const MeterTicks ticks = meterTicks(m_relativeMode);
    drawTicks(ticks.minor, theme->meterTickMinorColor(), 1, 5);
    drawTicks(ticks.medium, theme->meterTickMediumColor(), 1, 8);
    drawTicks(ticks.major, theme->meterTickMajorColor(), 2, 12);

    // The labels sit in the middle of the bar, between the two tick rows.
    const QFont font = meterFont(QFont::Bold);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(theme->meterTickLabelColor());
    const int baseline = (top + bottom) / 2 + metrics.ascent() / 2;
    const QRect r = rect();
    for (const double value : ticks.major) {
        const QString label = QString::number(static_cast<int>(value));
        const int advance = metrics.horizontalAdvance(label);
        const int x = meterValueToX(scale, value, m_relativeMode) - advance / 2;
        // The labels at the scale's ends would reach past the widget's edges.
        painter.drawText(qBound(r.left() + 2, x, r.right() - 1 - advance), baseline, label);
    }
}

void DbMeterWidget::drawLegend(QPainter &painter, int x, int y)
{
    struct Item
    {
        QString text;
        QColor color;
        int squareX;
        int textX;
        int textWidth;
    };
    const Item items[] = {
        {tr("Realtime"), realtimeColor, x, x + 15, 85},
        {tr("Average"), averageColor, x + 98, x + 113, 75},
        {tr("Peak"), peakColor, x + 191, x + 206, 55},
    };

    painter.setFont(meterFont(QFont::Normal));
    const QColor textColor = ThemeManager::instance()->meterTickLabelColor();
    for (const Item &item : items) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(item.color);
        painter.drawRect(item.squareX, y + 5, 12, 12);
        painter.setPen(textColor);
        painter.drawText(QRect(item.textX, y, item.textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                         item.text);
    }
}

} // namespace Internal
} // namespace Continuous
