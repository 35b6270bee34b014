#pragma once

// The toolkit's own dialog for choosing where to save a file: the file
// browser for the folder, a name field and the fixed suffix. Confirm checks
// that the folder's volume has room and, when not, shows a toast and closes
// as cancelled; a name that would save out of the folder gets a toast and
// the dialog stays open. The opener sets the confirm callback and reads the
// folder, the name and the suffix after the dialog has closed.

#include "filebrowserdialog.h"

#include <QModelIndex>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;

namespace Controls {

// Where the save dialog's top goes once it has been centred: raised by a
// sixth of its height, at least 40 pixels, but never above 8.
int raisedDialogTop(int top, int height);

class KvSaveFileDlg : public FileBrowserDialog
{
    Q_OBJECT

public:
    using Callback = std::function<void()>;

    // A null parent means the main window.
    explicit KvSaveFileDlg(QWidget *parent = nullptr);

    void setConfirmCallback(Callback callback) { m_confirmCallback = std::move(callback); }

    // The folder shown, the name typed and the suffix.
    QString selectedFolder() const;
    QString fileName() const;
    QString suffix() const;
    // The folder, the name and the suffix as one path; "" when the name is
    // empty or would leave the folder (a separator, "." or "..", or a link
    // that leads out of the root). Confirm refuses such a name.
    QString selectedFilePath() const;

    QLineEdit *nameEdit() const { return m_name; }

public slots:
    void onConfirm();
    void onCancel();
    void onActivated(const QModelIndex &index);
    void updateConfirmBtnEnable();
    void setSuffix(const QString &suffix);
    void setRoots(const QStringList &local_roots, const QStringList &extern_roots);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildForm();
    void offerKeyboard();

    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_suffixLabel = nullptr;
    QLineEdit *m_suffix = nullptr;
    Callback m_confirmCallback;
};

} // namespace Controls
