#pragma once

// A push button that also reports turns of the mouse wheel over it.

#include <QPushButton>

namespace Controls {

class WheelButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

signals:
    void deltaChanged(int delta);
};

} // namespace Controls
