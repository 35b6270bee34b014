#pragma once

// A heading indicator: the heading in degrees, 0 ... 360.

#include <QWidget>

namespace Controls {

// Heading folded into 0 ... 360 degrees.
double wrappedHeading(double heading);

class HeadingIndicator : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    double heading() const { return m_heading; }

public slots:
    void setHeading(double heading);

private:
    double m_heading = 0.0;
};

} // namespace Controls
