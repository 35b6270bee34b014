#pragma once

// A check box of the touch-input widgets.

#include <QCheckBox>

namespace Profile {

class CheckBox : public QCheckBox
{
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;
};

} // namespace Profile
