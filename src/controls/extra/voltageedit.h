#pragma once

// A line edit for a voltage, stepped by the mouse wheel.

#include <QLineEdit>

namespace Controls {

class VoltageEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void sigWheelChanged();
    void editChanged();
};

} // namespace Controls
