#pragma once

// The toolkit's own dialog for choosing an existing file of given suffixes,
// or a folder, inside the browse roots the opener gives: the file browser
// with Cancel and Confirm. The opener sets the callbacks and reads
// selectedPath() after the dialog has closed.

#include "filebrowserdialog.h"

#include <QModelIndex>
#include <QStringList>

#include <functional>

namespace Controls {

class KvOpenFileDlg : public FileBrowserDialog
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

    // The real place of the selected row ("" when it leads out of the root);
    // with nothing selected, the folder shown when a folder is asked for;
    // else "".
    QString selectedPath() const;

    OpenType openType() const { return m_openType; }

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

    OpenType m_openType = File;
    Callback m_confirmCallback;
    Callback m_cancelCallback;
};

} // namespace Controls
