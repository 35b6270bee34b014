#pragma once

// The horizontal analog meter of the continuous page: a scale bar from -70 to
// +30 dBm (-10 to +10 dB in relative mode) with three triangular markers,
// realtime above the bar, peak and average below it. The markers glide to
// new values instead of jumping; the easing timer runs only while one moves.

#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace Continuous {
namespace Internal {

class DbMeterWidget : public QWidget
{
    Q_OBJECT
    // The positions as drawn, in dBm (dB in relative mode).
    Q_PROPERTY(double avgValue READ avgValue WRITE setAvgValue)
    Q_PROPERTY(double measuredValue READ measuredValue WRITE setMeasuredValue)
    Q_PROPERTY(double averageValue READ averageValue WRITE setAverageValue)

public:
    explicit DbMeterWidget(QWidget *parent = nullptr);

    double avgValue() const { return m_shownRealtime; }
    double measuredValue() const { return m_shownPeak; }
    double averageValue() const { return m_shownAverage; }
    QString unit() const { return m_unit; }
    bool relativeMode() const { return m_relativeMode; }

    bool isAnimating() const { return m_animationTimer.isActive(); }
    // One easing step, as the timer runs it every 16 ms.
    void animationStep();

public slots:
    // Targets: the realtime marker, the peak marker and the average marker.
    // Values that are not finite are ignored.
    void setAvgValue(double value);
    void setMeasuredValue(double value);
    void setAverageValue(double value);
    // Kept for the page; the meter draws no unit.
    void setUnit(const QString &unit);
    void setRelativeMode(bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setTarget(double &target, double value);
    // Everything but the markers: drawn once into a pixmap and reused while
    // the markers glide, which they do at every step of the easing.
    const QPixmap &background();
    void drawBackground(QPainter &painter);
    void drawScale(QPainter &painter, const QRect &scale);
    void drawLegend(QPainter &painter, int x, int y);
    QRect scaleRect() const;
    // The area a marker at value covers, empty when it is off the scale.
    QRect markerRect(double value, bool above) const;
    QRegion markerRegion() const;

    double m_shownRealtime = 0.0;
    double m_shownPeak = 0.0;
    double m_shownAverage = 0.0;
    double m_targetRealtime = 0.0;
    double m_targetPeak = 0.0;
    double m_targetAverage = 0.0;
    QTimer m_animationTimer;
    QString m_unit = QStringLiteral("dBm");
    bool m_relativeMode = false;
    // Cleared by a theme or scale change; remade for another size.
    QPixmap m_background;
};

} // namespace Internal
} // namespace Continuous
