/*
 * Holds one number and shows it as text between two step buttons, with a unit box beside them. A
 * button or finished typing changes m_value, holds it to the limits, rewrites the text and emits
 * valueChanged(); the setters do this without a signal. Choosing another unit brings in the limits
 * registered for it and emits unitChanged() alone, even when the value had to be clamped. The
 * 1-2-5 steps are worked out on magnitudes, and negative values use the same two helpers with the
 * directions swapped.
 */
#include "stepcombobox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QtMath>

namespace Controls {

namespace {

// Also added to the logarithm in decade(): a log10 of 1000 that came out a hair below 3 would
// otherwise be floored to 2 and put the value into the wrong decade.
constexpr double zeroMagnitude = 1e-12;

// The decade of a magnitude and the magnitude within it (1 <= r < 10, give
// or take rounding).
void decade(double magnitude, double *d, double *r)
{
    *d = std::pow(10.0, std::floor(std::log10(magnitude) + zeroMagnitude));
    *r = magnitude / *d;
}

// Takes the first of 1, 2, 5 and 10 decades that lies above r: 3 is d = 1, r = 3 and gives 5; 20
// is d = 10, r = 2 and gives 50.
double magnitudeUp(double magnitude)
{
    double d = 0.0;
    double r = 0.0;
    decade(magnitude, &d, &r);
    // Rounding can leave r just under 1, and the decade itself is then the next value up.
    if (r < 1.0)
        return d;
    if (r < 2.0)
        return 2.0 * d;
    if (r < 5.0)
        return 5.0 * d;
    return 10.0 * d;
}

double magnitudeDown(double magnitude)
{
    double d = 0.0;
    double r = 0.0;
    decade(magnitude, &d, &r);
    if (r > 5.0)
        return 5.0 * d;
    if (r > 2.0)
        return 2.0 * d;
    if (r > 1.0)
        return d;
    // The value is the start of its decade, so the next one down is the 5 of the decade below: 10
    // gives 5.
    return d / 2.0;
}

} // namespace

double step125Up(double value)
{
    // Zero has no logarithm, so it must not reach decade().
    if (std::fabs(value) <= zeroMagnitude)
        return 1.0;
    return value > 0.0 ? magnitudeUp(value) : -magnitudeDown(-value);
}

double step125Down(double value)
{
    if (std::fabs(value) <= zeroMagnitude)
        return -1.0;
    return value > 0.0 ? magnitudeDown(value) : -magnitudeUp(-value);
}

StepComboBox::StepComboBox(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *down = new QPushButton(QStringLiteral("-"), this);
    down->setObjectName(QStringLiteral("decrementButton"));
    m_valueEdit = new QLineEdit(this);
    m_valueEdit->setObjectName(QStringLiteral("valueEdit"));
    auto *up = new QPushButton(QStringLiteral("+"), this);
    up->setObjectName(QStringLiteral("incrementButton"));
    m_unitBox = new QComboBox(this);
    m_unitBox->setObjectName(QStringLiteral("unitBox"));
    layout->addWidget(down);
    layout->addWidget(m_valueEdit, 1);
    layout->addWidget(up);
    layout->addWidget(m_unitBox);

    connect(down, &QPushButton::clicked, this, &StepComboBox::onDecrement);
    connect(up, &QPushButton::clicked, this, &StepComboBox::onIncrement);
    connect(m_valueEdit, &QLineEdit::editingFinished, this, &StepComboBox::onValueChanged);
    connect(m_unitBox, &QComboBox::currentTextChanged, this, &StepComboBox::onUnitChanged);
    showValue();
}

void StepComboBox::showValue()
{
    // Read-only while the text is set, so the edit's own editing signals
    // cannot take the text for user input.
    const bool wasReadOnly = m_valueEdit->isReadOnly();
    m_valueEdit->setReadOnly(true);
    m_valueEdit->setText(QString::number(m_value, 'f', m_decimals));
    m_valueEdit->setReadOnly(wasReadOnly);
}

void StepComboBox::setValue(double value)
{
    m_value = qBound(m_minimum, value, m_maximum);
    showValue();
}

void StepComboBox::setUnits(const QStringList &units)
{
    {
        // Clearing and refilling change the current text; unblocked, that would run
        // onUnitChanged() on half-filled contents.
        const QSignalBlocker blocker(m_unitBox);
        m_unitBox->clear();
        m_unitBox->addItems(units);
    }
    // An empty list gives an empty unit, and onUnitChanged() ignores the box while the unit is
    // empty.
    m_unit = units.value(0);
    if (m_unitRanges.contains(m_unit))
        setRange(m_unitRanges.value(m_unit).first, m_unitRanges.value(m_unit).second);
}

void StepComboBox::setUnitRange(const QString &unit, double minimum, double maximum)
{
    m_unitRanges.insert(unit, qMakePair(minimum, maximum));
    // Limits for another unit wait in the map until that unit is chosen.
    if (unit == m_unit)
        setRange(minimum, maximum);
}

// Expects minimum <= maximum, which qBound() relies on.
void StepComboBox::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    setValue(m_value);
}

void StepComboBox::setDecimals(int decimals)
{
    m_decimals = decimals;
    showValue();
}

void StepComboBox::onIncrement()
{
    const double stepped = m_stepMode == Step125 ? step125Up(m_value) : m_value + m_step;
    // From 5 the 1-2-5 step goes to 10; with a maximum of 8 the value becomes 8.
    m_value = qMin(stepped, m_maximum);
    showValue();
    emit valueChanged(m_value);
}

void StepComboBox::onDecrement()
{
    const double stepped = m_stepMode == Step125 ? step125Down(m_value) : m_value - m_step;
    m_value = qMax(stepped, m_minimum);
    showValue();
    emit valueChanged(m_value);
}

void StepComboBox::onValueChanged()
{
    bool ok = false;
    const double typed = m_valueEdit->text().toDouble(&ok);
    // The conversion also accepts words such as inf and nan, hence the second test; in both cases
    // the last valid value returns to the field.
    if (!ok || !qIsFinite(typed)) {
        showValue();
        return;
    }
    const double value = qBound(m_minimum, typed, m_maximum);
    // editingFinished() also comes when the field loses the focus, so an equal number must end
    // here without a signal.
    if (qFuzzyCompare(value, m_value))
        return;
    m_value = value;
    showValue();
    emit valueChanged(m_value);
}

void StepComboBox::onUnitChanged()
{
    const QString unit = m_unitBox->currentText();
    if (unit == m_unit || m_unit.isEmpty())
        return;
    m_unit = unit;
    // A unit without registered limits keeps those of the unit before it.
    if (m_unitRanges.contains(unit)) {
        m_minimum = m_unitRanges.value(unit).first;
        m_maximum = m_unitRanges.value(unit).second;
        m_value = qBound(m_minimum, m_value, m_maximum);
    }
    showValue();
    emit unitChanged(unit);
}

} // namespace Controls
