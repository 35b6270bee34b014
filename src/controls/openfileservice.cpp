/*
 * Runs a fresh platform file dialog for each request and reports the outcome through callbacks.
 * open() stores the callbacks and blocks in exec(), during which the dialog's accepted or rejected
 * signal calls the matching one. The dialog is kept until the next request, so selectedFile() can
 * be read inside the callback or after open() returns.
 */
#include "openfileservice.h"

#include "kvopenfiledlg.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// One for the process, a child of the main window (when there is one), which
// deletes it; never touched after creation.
Controls::KvOpenFileDlg *toolkitOpenDialog()
{
    // Built on the first instance() call, which therefore needs an existing application object.
    static Controls::KvOpenFileDlg *dialog = new Controls::KvOpenFileDlg;
    return dialog;
}

} // namespace

OpenFileService::OpenFileService()
    : m_toolkitDialog(toolkitOpenDialog())
{
}

// The dialog is left alone: at process exit the application object, which
// every widget needs, is already gone.
OpenFileService::~OpenFileService() = default;

OpenFileService *OpenFileService::instance()
{
    static OpenFileService service;
    return &service;
}

// The suffixes "a" and "b" give "(*.a *.b )", with a space after each one; an empty list gives
// "()".
QString OpenFileService::nameFilter(const QStringList &suffixes)
{
    QString filter = QStringLiteral("(");
    for (const QString &suffix : suffixes)
        filter += QStringLiteral("*.") + suffix + QLatin1Char(' ');
    filter += QLatin1Char(')');
    return filter;
}

void OpenFileService::open(int openType, const QString &folder, const QString &suffix,
                           Callback accepted, Callback rejected)
{
    open(openType, folder, QStringList {suffix}, std::move(accepted), std::move(rejected));
}

void OpenFileService::open(int openType, const QString &folder, const QStringList &suffixes,
                           Callback accepted, Callback rejected)
{
    // The previous dialog was kept for selectedFile() and goes only now. A callback must not call
    // open() itself, as it runs inside a signal of the very dialog deleted here.
    delete m_dialog;
    m_dialog = new QFileDialog(nullptr, QString(), QString(), QString());
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setModal(true);
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // With the dialog as context object, the connections end together with it.
    QObject::connect(m_dialog, &QDialog::accepted, m_dialog, [this] { onAccepted(); });
    QObject::connect(m_dialog, &QDialog::rejected, m_dialog, [this] { onRejected(); });

    if (openType != File) {
        m_dialog->setWindowTitle(QCoreApplication::translate("QObject", "Please select folder"));
        // Setting the file mode resets this option, so it comes second.
        m_dialog->setFileMode(QFileDialog::Directory);
        m_dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        m_dialog->setWindowTitle(QCoreApplication::translate("QObject", "Please select file"));
        m_dialog->setNameFilter(nameFilter(suffixes));
        m_dialog->setFileMode(QFileDialog::ExistingFile);
        m_dialog->setOption(QFileDialog::ShowDirsOnly, false);
    }
    m_dialog->setDirectory(QFileInfo(folder).absoluteFilePath());

    // Must come before exec(), because the callbacks run inside it.
    m_accepted = std::move(accepted);
    m_rejected = std::move(rejected);
    m_dialog->exec();
}

QString OpenFileService::selectedFile() const
{
    if (!m_dialog)
        return QString();
    const QStringList files = m_dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void OpenFileService::onAccepted()
{
    if (m_accepted)
        m_accepted();
}

void OpenFileService::onRejected()
{
    if (m_rejected)
        m_rejected();
}
