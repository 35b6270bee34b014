// The minibar's read-out: the power of the last reading in dBm, in watts
// with an SI prefix or in dB against the reference, and the unit beside it;
// a reading it cannot show reads "- - - -", as the main read-out does.

#include "minibar.h"

#include "detectlabel.h"
#include "freshstartpacer.h"
#include "powerformat.h"

#include <QLabel>

namespace {

bool isWatt(const QString &unit)
{
    return unit.compare(QLatin1String("Watt"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString Minibar::displayText() const
{
    return m_valueLabel->currentText();
}

QString Minibar::displayUnit() const
{
    return m_unitLabel->text();
}

void Minibar::updateDisplay(ReadoutCause cause)
{
    if (!m_hasValue) {
        m_unitLabel->setText(m_relative           ? QStringLiteral("dB")
                                 : isWatt(m_unit) ? QStringLiteral("W")
                                                  : QStringLiteral("dBm"));
        return;
    }
    using Continuous::Internal::noReadingText;
    using Continuous::Internal::readoutNumber;
    QString text;
    QString unit;
    if (m_relative) {
        const double value = m_lastPower - m_reference;
        text = readoutNumber(value,
                             QStringLiteral("%1%2")
                                 .arg(value >= 0 ? QStringLiteral("+") : QString())
                                 .arg(value, 0, 'f', 2));
        unit = QStringLiteral("dB");
    } else if (isWatt(m_unit)) {
        const Continuous::Internal::WattText watt
            = Continuous::Internal::formatDbmAsWatt(m_lastPower);
        text = readoutNumber(m_lastPower, watt.number.trimmed());
        // No prefix belongs to no reading.
        unit = text == noReadingText() ? QStringLiteral("W") : watt.unit;
    } else {
        text = readoutNumber(m_lastPower, QString::number(m_lastPower, 'f', 2));
        unit = QStringLiteral("dBm");
    }
    const bool noReading = text == noReadingText();
    // The label condenses the numbers it has buffered by value alone; numbers
    // of another unit or prefix would stand beside the wrong unit (977.24 µW
    // as 977.24 mW), and numbers taken against an old reference beside the
    // new one, so either change starts it afresh with the latest number. So
    // does a reading that cannot be shown, and the first that can after it:
    // the label holds texts that are no number back until a flush.
    const bool newReference = m_relative && m_reference != m_labelReference;
    const bool freshStart = unit != m_labelUnit || newReference || noReading != m_labelNoReading;
    // Readings that keep starting the label afresh would show each one: past
    // its pace, the label and its unit stay as they are, and the latest
    // reading is shown once the pacer allows.
    if (freshStart && cause == ReadoutCause::Reading && !m_freshStarts->take())
        return;
    m_valueLabel->setText(text);
    if (freshStart) {
        m_valueLabel->flush();
        m_labelUnit = unit;
        m_labelReference = m_reference;
        m_labelNoReading = noReading;
    }
    m_unitLabel->setText(unit);
}

void Minibar::setPower(double dbm)
{
    // While stopped only a first reading is taken, so the read-out is never
    // empty but holds still.
    if (!m_running && m_hasValue)
        return;
    m_lastPower = dbm;
    m_hasValue = true;
    updateDisplay(ReadoutCause::Reading);
}
