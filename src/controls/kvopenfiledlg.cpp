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

bool installFileDialogTitleBar(Dialog *dialog, Internal::FileDialogCloseButton *closeButton)
{
    auto *header = dialog->findChild<QWidget *>(QStringLiteral("m_pHeaderWidget"));
    auto *layout = header ? qobject_cast<QHBoxLayout *>(header->layout()) : nullptr;
    if (!layout)
        return false;
    header->setFixedHeight(35);
    header->setStyleSheet(QStringLiteral("background-color: transparent;"));
    if (auto *baseClose = dialog->findChild<QPushButton *>(QStringLiteral("m_pCloseButton")))
        baseClose->hide();
    closeButton->setParent(header);
    layout->addWidget(closeButton, 0, Qt::AlignVCenter);
    return true;
}

KvOpenFileDlg::KvOpenFileDlg(QWidget *parent)
    : Dialog(parent)
{
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    setProperty("fileDialog", true);

    auto *closeButton = new Internal::FileDialogCloseButton(this);
    if (installFileDialogTitleBar(this, closeButton))
        m_closeButton = closeButton;
    else
        delete closeButton;

    buildForm();

    m_confirmBtn->setEnabled(false);
    DirWidget *dir = m_fileWidget->dirWidget();
    dir->setFilter(true, true);
    dir->setMultiSelection(false);
    dir->setSimpleMode(false);

    connect(dir, &DirWidget::selectionChanged, this, &KvOpenFileDlg::updateConfirmBtnEnable);
    connect(m_confirmBtn, &QPushButton::clicked, this, &KvOpenFileDlg::onConfirm);
    connect(m_cancelBtn, &QPushButton::clicked, this, &KvOpenFileDlg::onCancel);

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
    QWidget *form = contentWidget();
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("OpenFileDialog"));
    form->resize(400, 344);
    // Shown at its size hint: room for the roots and the three columns.
    form->setMinimumSize(600, 380);
    form->setWindowTitle(QCoreApplication::translate("OpenFileDialog", "Form"));

    auto *verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    m_fileWidget = new FileWidget(form);
    m_fileWidget->setObjectName(QStringLiteral("fileWidget"));
    m_fileWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout->addWidget(m_fileWidget);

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
    updateConfirmBtnEnable();
}

void KvOpenFileDlg::updateConfirmBtnEnable()
{
    if (m_openType == Folder) {
        m_confirmBtn->setEnabled(true);
        return;
    }
    const QString path = selectedPath();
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
    const QStringList selected = dir->selectedFiles();
    if (!selected.isEmpty())
        return selected.first();
    if (m_openType == Folder)
        return dir->currentPath();
    return QString();
}

} // namespace Controls
