#pragma once

// A value edit with a unit box, stepped linearly or through 1-2-5 values
// (1, 2, 5, 10, 20, ...). Each unit may bring its own range; the value is
// never converted between units.

#include <QMap>
#include <QPair>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace Controls {

// The next 1-2-5 value above `value`, and the next below. For a negative
// value the steps mirror those of its magnitude, so a step up always raises
// the value: -5 goes up to -2, down to -10. A value within 1e-12 of zero
// goes to 1 (up) or -1 (down).
double step125Up(double value);
double step125Down(double value);

class StepComboBox : public QWidget
{
    Q_OBJECT

public:
    enum StepMode { Linear, Step125 };
    Q_ENUM(StepMode)

    explicit StepComboBox(QWidget *parent = nullptr);

    double value() const { return m_value; }
    // Kept within the range; shown, not announced.
    void setValue(double value);
    QString unit() const { return m_unit; }
    // Fills the unit box and takes the first unit as the current one.
    void setUnits(const QStringList &units);
    void setUnitRange(const QString &unit, double minimum, double maximum);
    void setRange(double minimum, double maximum);
    void setStep(double step) { m_step = step; }
    void setDecimals(int decimals);
    void setStepMode(StepMode mode) { m_stepMode = mode; }

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    QLineEdit *valueEdit() const { return m_valueEdit; }
    QComboBox *unitBox() const { return m_unitBox; }

signals:
    void valueChanged(double value);
    void unitChanged(const QString &unit);

public slots:
    void onValueChanged();
    void onUnitChanged();
    void onIncrement();
    void onDecrement();

private:
    void showValue();

    QLineEdit *m_valueEdit = nullptr;
    QComboBox *m_unitBox = nullptr;
    QString m_unit;
    double m_value = 0.0;
    double m_step = 1.0;
    double m_minimum = -1e12;
    double m_maximum = 1e12;
    int m_decimals = 2;
    StepMode m_stepMode = Linear;
    QMap<QString, QPair<double, double>> m_unitRanges;
};

} // namespace Controls
