/*
 * Sets up the common part of a file dialog in two steps. The constructor makes the dialog modal
 * and tries to put its own close button into the header; buildBrowserForm() then lays out the
 * content form with the file browser on top and hands back the layout for further rows. Both steps
 * leave the Cancel and Confirm pointers null.
 */
#include "filebrowserdialog.h"

#include "filewidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVariant>
#include <QVBoxLayout>

namespace Controls {

bool installFileDialogTitleBar(Dialog *dialog, Internal::FileDialogCloseButton *closeButton)
{
    // The header is found by its object name. Nothing is changed before the layout test, so a
    // false result leaves the dialog as it was.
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

FileBrowserDialog::FileBrowserDialog(QWidget *parent,
                                     Internal::FileDialogCloseButton::ClickOn closeClickOn)
    : Dialog(parent)
{
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    setProperty("fileDialog", true);

    auto *closeButton = new Internal::FileDialogCloseButton(this, closeClickOn);
    // On success the header owns the button. Otherwise it is deleted here, so users of
    // closeButton() have to expect null.
    if (installFileDialogTitleBar(this, closeButton))
        m_closeButton = closeButton;
    else
        delete closeButton;
}

QVBoxLayout *FileBrowserDialog::buildBrowserForm(const char *formName, const QSize &size,
                                                 const QSize &minimumSize)
{
    QWidget *form = contentWidget();
    if (form->objectName().isEmpty())
        form->setObjectName(QLatin1String(formName));
    form->resize(size);
    form->setMinimumSize(minimumSize);
    form->setWindowTitle(QCoreApplication::translate(formName, "Form"));

    // A widget takes only one layout, so this method can run once per dialog.
    auto *verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    m_fileWidget = new FileWidget(form);
    m_fileWidget->setObjectName(QStringLiteral("fileWidget"));
    m_fileWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout->addWidget(m_fileWidget);
    return verticalLayout;
}

} // namespace Controls
