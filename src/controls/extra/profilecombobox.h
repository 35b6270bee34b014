#pragma once

// A combo box of the touch-input widgets.

#include <QComboBox>

namespace Profile {

class ComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
};

} // namespace Profile
