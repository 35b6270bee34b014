#pragma once

// The platform's file dialog as the toolkit's file dialog holds it.

#include <QFileDialog>

namespace Controls {
namespace Internal {

class FileDialogPrivate : public QFileDialog
{
    Q_OBJECT

public:
    using QFileDialog::QFileDialog;
};

} // namespace Internal
} // namespace Controls
