#pragma once

// A line edit for a list of constraints, announcing each finished edit.

#include <QLineEdit>

namespace Controls {

class ConstraintListEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void editChanged();
};

} // namespace Controls
