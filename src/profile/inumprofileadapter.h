#pragma once

// What the numeric keypad asks of a value: its text, its units, typed text to
// accept and steps up and down. Typed text is held as a pending value until
// the keypad closes and the owner applies it; steps apply at once.

#include <QString>
#include <QStringList>

namespace Profile {

class INumProfileAdapter
{
public:
    virtual ~INumProfileAdapter();

    // The text and unit to start the keypad with; the unit names its confirm
    // button.
    virtual void editText(QString &text, QString &unit) = 0;
    // The current or pending value, with " " and its unit when it has one.
    virtual QString displayText() = 0;
    // Units for the keypad's unit buttons; empty for a value without units.
    virtual QStringList units() = 0;
    // Typed text, optionally ending in a unit, as the new pending value.
    virtual void setEditText(const QString &text) = 0;
    // Typed text for the unit whose button was pressed; false when the
    // adapter leaves it to the keypad (append the unit, then setEditText).
    virtual bool setEditTextWithUnit(const QString &unit, const QString &text);
    virtual void stepUp() = 0;
    virtual void stepDown() = 0;
    // Trims the text; text that is not a number becomes displayText().
    virtual void fixup(QString &text) = 0;
};

} // namespace Profile
