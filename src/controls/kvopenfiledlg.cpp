#include "kvopenfiledlg.h"

#include "dirwidget.h"
#include "filedialogclosebutton.h"
#include "filewidget.h"
#include "rootlistwidget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Controls {

KvOpenFileDlg::KvOpenFileDlg(QWidget *parent)
    : FileBrowserDialog(parent, Internal::FileDialogCloseButton::ClickOn::Release)
{
    buildForm();

    // The type starts as File and nothing is chosen yet, so Confirm waits for the first
    // selectionChanged.
    m_confirmBtn->setEnabled(false);
    DirWidget *dir = m_fileWidget->dirWidget();
    dir->setFilter(true, true);
    dir->setMultiSelection(false);
    dir->setSimpleMode(false);

    connect(dir, &DirWidget::selectionChanged, this, &KvOpenFileDlg::updateConfirmBtnEnable);
    connect(m_confirmBtn, &QPushButton::clicked, this, &KvOpenFileDlg::onConfirm);
    connect(m_cancelBtn, &QPushButton::clicked, this, &KvOpenFileDlg::onCancel);

    // The close button counts as Cancel: same order and same callback as onCancel(). It may be
    // null, in which case Cancel still works.
    if (m_closeButton) {
        m_closeButton->setClickCallback([this] {
            reject();
            if (m_cancelCallback)
                m_cancelCallback();
        });
    }
}

void KvOpenFileDlg::buildForm()
{
    // Shown at its size hint: room for the roots and the three columns.
    QVBoxLayout *verticalLayout
        = buildBrowserForm("OpenFileDialog", QSize(400, 344), QSize(600, 380));
    QWidget *form = contentWidget();

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cancelBtn = new QPushButton(QCoreApplication::translate("OpenFileDialog", "Cancel"), form);
    m_cancelBtn->setObjectName(QStringLiteral("canceBtn"));
    horizontalLayout->addWidget(m_cancelBtn);
    m_confirmBtn = new QPushButton(QCoreApplication::translate("OpenFileDialog", "Confirm"), form);
    m_confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    horizontalLayout->addWidget(m_confirmBtn);
    verticalLayout->addLayout(horizontalLayout);
}

void KvOpenFileDlg::onConfirm()
{
    // Close first, so the callback finds the dialog already finished and can read selectedPath().
    accept();
    if (m_confirmCallback)
        m_confirmCallback();
}

void KvOpenFileDlg::onCancel()
{
    reject();
    if (m_cancelCallback)
        m_cancelCallback();
}

void KvOpenFileDlg::setSuffix(const QString &suffix)
{
    setSuffixes(QStringList {suffix});
}

void KvOpenFileDlg::setOpenType(OpenType type)
{
    m_openType = type;
    DirWidget *dir = m_fileWidget->dirWidget();
    dir->setSimpleMode(type == Folder);
    dir->setFilter(type != Folder, true);
    // Confirm's rule depends on the type, so it is applied again here: switching to Folder enables
    // Confirm at once, even with no row selected.
    updateConfirmBtnEnable();
}

void KvOpenFileDlg::updateConfirmBtnEnable()
{
    const QString path = selectedPath();
    if (m_openType == Folder) {
        // Also with no folder shown; but never for a row that leads out.
        m_confirmBtn->setEnabled(!m_fileWidget->dirWidget()->hasSelection() || !path.isEmpty());
        return;
    }
    m_confirmBtn->setEnabled(!path.isEmpty() && QFileInfo(path).isFile());
}

void KvOpenFileDlg::setSuffixes(const QStringList &suffixes)
{
    m_fileWidget->dirWidget()->setSuffixes(suffixes);
}

void KvOpenFileDlg::setRoots(const QStringList &local_roots, const QStringList &extern_roots)
{
    setBrowseRoots(m_fileWidget->rootListWidget(), local_roots, extern_roots);
}

QString KvOpenFileDlg::selectedPath() const
{
    const DirWidget *dir = m_fileWidget->dirWidget();
    if (dir->hasSelection())
        return dir->selectedFiles().value(0);
    if (m_openType == Folder)
        return dir->currentPath();
    return QString();
}

} // namespace Controls
