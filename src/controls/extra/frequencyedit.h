#pragma once

// A line edit for a frequency, stepped by the mouse wheel.

#include <QLineEdit>

namespace Controls {

class FrequencyEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void sigWheelChanged();
    void editChanged();
};

} // namespace Controls
