#pragma once

// A frameless dialog that floats beside the window it belongs to.

#include "dialog.h"

namespace Controls {

class FloatingDialog : public Dialog
{
    Q_OBJECT

public:
    using Dialog::Dialog;
};

} // namespace Controls
