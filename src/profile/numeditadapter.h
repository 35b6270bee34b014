#pragma once

// The keypad's view of one tablet number edit: per-unit clamp ranges, fixed or
// 1-2-5 steps, integer and decimal rounding and unit changes. Typed text waits
// here as a pending value until the keypad closes; steps apply to the edit at
// once.

#include "inumprofileadapter.h"

#include <QMap>
#include <QPair>

namespace Profile {

class TabletNumEdit;

class NumEditAdapter : public INumProfileAdapter
{
public:
    enum StepMode { FixedStep = 0, Step125 = 1 };

    explicit NumEditAdapter(TabletNumEdit *edit);
    ~NumEditAdapter() override;

    void editText(QString &text, QString &unit) override;
    QString displayText() override;
    QStringList units() override;
    void setEditText(const QString &text) override;
    bool setEditTextWithUnit(const QString &unit, const QString &text) override;
    void stepUp() override;
    void stepDown() override;
    void fixup(QString &text) override;

    void setRange(const QString &unit, double minimum, double maximum);
    bool hasRange(const QString &unit) const { return m_ranges.contains(unit); }
    QPair<double, double> range(const QString &unit) const { return m_ranges.value(unit); }
    void setStep(double step) { m_step = step > 0.0 ? step : 0.0; }
    double step() const { return m_step; }
    void setStepMode(int mode) { m_stepMode = mode == Step125 ? Step125 : FixedStep; }
    int stepMode() const { return m_stepMode; }
    void setIntegerOnly(bool integerOnly) { m_integerOnly = integerOnly; }
    bool integerOnly() const { return m_integerOnly; }

    bool hasPending() const { return m_pendingValid; }
    double pendingValue() const { return m_pendingValue; }
    QString pendingUnit() const { return m_pendingUnit; }
    void clearPending() { m_pendingValid = false; }

private:
    double currentValue() const;
    QString currentUnit() const;
    // Integer and decimal rounding as the edit is configured.
    double rounded(double value) const;
    void clampToRange(double *value, const QString &unit) const;
    // `number` in `unit` (empty: the current one) is what the field shows.
    bool showsCurrentValue(const QString &number, const QString &unit) const;
    void applyStep(double value, const QString &unit);

    TabletNumEdit *m_edit;
    QMap<QString, QPair<double, double>> m_ranges;
    bool m_integerOnly = false;
    double m_step = 1.0;
    int m_stepMode = FixedStep;
    bool m_pendingValid = false;
    double m_pendingValue = 0.0;
    QString m_pendingUnit;
};

} // namespace Profile
