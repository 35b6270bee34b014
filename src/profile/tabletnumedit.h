#pragma once

// The touch number field of the settings column and the minibar: a checkable
// button showing a name and the value with its unit. A click opens the
// numeric keypad; typed values take effect when the keypad closes, steps at
// once. The owner may set the dynamic property "keyboardStaysOnTop".

#include <QPushButton>
#include <QStringList>

#include <memory>

class QLabel;

namespace Profile {

class NameLabel;

class BaseProfile;
class INumProfileAdapter;
class NumEditAdapter;
class NumEditProfile;

class TabletNumEdit : public QPushButton
{
    Q_OBJECT
public:
    explicit TabletNumEdit(QWidget *parent = nullptr);
    ~TabletNumEdit() override;

    // None of the setters emits a signal.
    void setName(const QString &name);
    QString name() const;
    void setUnits(const QStringList &units);
    QStringList units() const { return m_units; }
    void setUnit(const QString &unit);
    QString unit() const { return m_unit; }
    void setValue(double value);
    double value() const { return m_value; }
    // Shown as it is until the next refresh of the value label.
    void setValueText(const QString &text);
    // -1 formats automatically (up to six decimals) and rounds nothing.
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    void setRange(const QString &unit, double minimum, double maximum);
    // A step of 0 or less is stored as 0. Time units have steps of their own.
    void setStep(double step);
    // 1 steps along 1-2-5; anything else by the fixed step.
    void setStepMode(int mode);
    void setIntegerOnly(bool integerOnly);

    BaseProfile *profile() const;
    INumProfileAdapter *adapter() const;

signals:
    void valueChanged(double value);
    void unitChanged(const QString &unit);

private:
    void openKeyboard();
    void applyPending();
    void refresh();

    NameLabel *m_nameLabel = nullptr;
    QLabel *m_valueLabel = nullptr;
    double m_value = 0.0;
    QString m_unit;
    QStringList m_units;
    int m_decimals = -1;
    NumEditProfile *m_profile = nullptr;
    std::unique_ptr<NumEditAdapter> m_adapter;
};

} // namespace Profile
