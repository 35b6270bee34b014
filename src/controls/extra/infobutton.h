#pragma once

// A push button that opens further information.

#include <QPushButton>

class InfoButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;
};
