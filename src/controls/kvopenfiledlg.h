#pragma once

// The toolkit's own dialog for choosing an existing file of given suffixes,
// or a folder, inside the browse roots the opener gives: the file browser
// with Cancel and Confirm. The opener sets the callbacks and reads
// selectedPath() after the dialog has closed.

#include "dialog.h"

#include <QModelIndex>
#include <QStringList>

#include <functional>

class QPushButton;

namespace Controls {

class FileWidget;

namespace Internal {
class FileDialogCloseButton;
}

class KvOpenFileDlg : public Dialog
{
    Q_OBJECT

public:
    enum OpenType { File = 0, Folder = 1 };
    Q_ENUM(OpenType)

    using Callback = std::function<void()>;

    // A null parent means the main window.
    explicit KvOpenFileDlg(QWidget *parent = nullptr);

    void setConfirmCallback(Callback callback) { m_confirmCallback = std::move(callback); }
    void setCancelCallback(Callback callback) { m_cancelCallback = std::move(callback); }

    // The selected row; with nothing selected, the folder shown when a
    // folder is asked for; else "".
    QString selectedPath() const;

    OpenType openType() const { return m_openType; }
    FileWidget *fileWidget() const { return m_fileWidget; }
    QPushButton *confirmButton() const { return m_confirmBtn; }
    QPushButton *cancelButton() const { return m_cancelBtn; }
    Internal::FileDialogCloseButton *closeButton() const { return m_closeButton; }

public slots:
    void onConfirm();
    void onCancel();
    void setSuffix(const QString &suffix);
    void setOpenType(Controls::KvOpenFileDlg::OpenType type);
    void updateConfirmBtnEnable();
    void setSuffixes(const QStringList &suffixes);
    // Local roots first, then external ones; the first local root opens.
    void setRoots(const QStringList &local_roots, const QStringList &extern_roots);

private:
    void buildForm();

    FileWidget *m_fileWidget = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QPushButton *m_confirmBtn = nullptr;
    Internal::FileDialogCloseButton *m_closeButton = nullptr;
    OpenType m_openType = File;
    Callback m_confirmCallback;
    Callback m_cancelCallback;
};

// Gives a file dialog the title bar the file dialogs share: 35 pixels high,
// transparent, with `closeButton` in place of the base dialog's close
// button. Returns false, keeping the base button, when the title bar has not
// the expected layout.
bool installFileDialogTitleBar(Dialog *dialog, Internal::FileDialogCloseButton *closeButton);

} // namespace Controls
