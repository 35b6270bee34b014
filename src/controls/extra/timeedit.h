#pragma once

// A line edit for a time, stepped by the mouse wheel.

#include <QLineEdit>

namespace Controls {

class TimeEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void sigWheelChanged();
    void editChanged();
};

} // namespace Controls
