#pragma once

// An on/off switch of the touch-input widgets.

#include <QWidget>

namespace Profile {

class SwitchButton : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

} // namespace Profile
