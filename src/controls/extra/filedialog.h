#pragma once

// A frameless file dialog of the toolkit's own look.

#include "dialog.h"

namespace Controls {

class FileDialog : public Dialog
{
    Q_OBJECT

public:
    using Dialog::Dialog;

public slots:
    void accept() override { Dialog::accept(); }
    void reject() override { Dialog::reject(); }
};

} // namespace Controls
