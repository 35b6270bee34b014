#pragma once

// What the open and the save dialog share: a modal file dialog whose form
// starts with the file browser, with Cancel and Confirm, under the title bar
// of the file dialogs with its own close button.

#include "dialog.h"
#include "filedialogclosebutton.h"

class QPushButton;
class QSize;
class QVBoxLayout;

namespace Controls {

class FileWidget;

// Gives a file dialog the title bar the file dialogs share: 35 pixels high,
// transparent, with `closeButton` in place of the base dialog's close
// button. Returns false, keeping the base button, when the title bar has not
// the expected layout.
bool installFileDialogTitleBar(Dialog *dialog, Internal::FileDialogCloseButton *closeButton);

// No Q_OBJECT on purpose: the dialogs built on it keep Dialog as the base
// of their meta-objects.
class FileBrowserDialog : public Dialog
{
public:
    FileWidget *fileWidget() const { return m_fileWidget; }
    QPushButton *confirmButton() const { return m_confirmBtn; }
    QPushButton *cancelButton() const { return m_cancelBtn; }
    Internal::FileDialogCloseButton *closeButton() const { return m_closeButton; }

protected:
    // Application modal, marked as a file dialog for the themes, with the
    // file dialogs' title bar; closeButton() stays null when that cannot be
    // installed.
    FileBrowserDialog(QWidget *parent, Internal::FileDialogCloseButton::ClickOn closeClickOn);

    // Names the content form `formName` unless it has a name, sizes it,
    // titles it "Form" in the translation context `formName` and puts the
    // file browser at the top of its new vertical layout, which it returns
    // for the rest of the form.
    QVBoxLayout *buildBrowserForm(const char *formName, const QSize &size,
                                  const QSize &minimumSize);

    FileWidget *m_fileWidget = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QPushButton *m_confirmBtn = nullptr;
    Internal::FileDialogCloseButton *m_closeButton = nullptr;
};

} // namespace Controls
