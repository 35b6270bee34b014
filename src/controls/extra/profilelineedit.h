#pragma once

// A line edit of the touch-input widgets.

#include <QLineEdit>

namespace Profile {

class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;
};

} // namespace Profile
