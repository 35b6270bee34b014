#pragma once

// Drives the numeric keypad with real mouse clicks on its keys.

#include "numkeyboard.h"
#include "numkeyboardedit.h"

#include <QPushButton>
#include <QtTest>

namespace KeypadDriver {

inline Profile::NumKeyboard *keypad()
{
    return Profile::NumKeyboard::instance();
}

inline QPushButton *key(const QString &name)
{
    auto *button = keypad()->findChild<QPushButton *>(name);
    if (!button)
        qFatal("no keypad button %s", qPrintable(name));
    return button;
}

inline Profile::NumKeyboardEdit *field()
{
    return keypad()->findChild<Profile::NumKeyboardEdit *>(QStringLiteral("edit"));
}

inline void press(const QString &name)
{
    QTest::mouseClick(key(name), Qt::LeftButton);
}

// Digits and "." as they read; "-" is the sign key, "<" backspace.
inline void type(const QString &keys)
{
    for (const QChar c : keys) {
        if (c.isDigit())
            press(QStringLiteral("btn") + c);
        else if (c == QLatin1Char('.'))
            press(QStringLiteral("btnP"));
        else if (c == QLatin1Char('-'))
            press(QStringLiteral("btnC"));
        else if (c == QLatin1Char('<'))
            press(QStringLiteral("btnBack"));
        else
            qFatal("no key for %c", c.toLatin1());
    }
}

// The visible unit button showing `unit`.
inline QPushButton *unitButton(const QString &unit)
{
    for (int i = 1; i <= 4; ++i) {
        QPushButton *button = key(QStringLiteral("btnUnit%1").arg(i));
        if (button->isVisibleTo(keypad()) && button->text() == unit)
            return button;
    }
    return nullptr;
}

} // namespace KeypadDriver
