#pragma once

// A line edit for a sample rate, stepped by the mouse wheel.

#include <QLineEdit>

namespace Controls {

class SPSEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void sigWheelChanged();
    void editChanged();
};

} // namespace Controls
