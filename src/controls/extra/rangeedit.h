#pragma once

// A line edit for a value with a lower and an upper limit.

#include <QLineEdit>

namespace Controls {

class RangeEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double min READ min WRITE setMin)
    Q_PROPERTY(double max READ max WRITE setMax)

public:
    using QLineEdit::QLineEdit;

    // Subclasses may keep their limits elsewhere.
    virtual double min() const { return m_min; }
    virtual void setMin(double min) { m_min = min; }
    virtual double max() const { return m_max; }
    virtual void setMax(double max) { m_max = max; }

signals:
    void editChanged();

private:
    double m_min = 0.0;
    double m_max = 0.0;
};

} // namespace Controls
