#include "savefileservice.h"

#include "kvsavefiledlg.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// One for the process, a child of the main window (when there is one), which
// deletes it; never touched after creation.
Controls::KvSaveFileDlg *toolkitSaveDialog()
{
    static Controls::KvSaveFileDlg *dialog = new Controls::KvSaveFileDlg;
    return dialog;
}

} // namespace

SaveFileService::SaveFileService()
    : m_toolkitDialog(toolkitSaveDialog())
{
}

// The dialog is left alone: at process exit the application object, which
// every widget needs, is already gone.
SaveFileService::~SaveFileService() = default;

SaveFileService *SaveFileService::instance()
{
    static SaveFileService service;
    return &service;
}

QString SaveFileService::nameFilter(const QString &suffix)
{
    return suffix + QStringLiteral("(*.") + suffix + QLatin1Char(')');
}

void SaveFileService::save(const QString &title, const QString &fileName, const QString &suffix,
                           const QString &folder, Callback accepted)
{
    delete m_dialog;
    m_dialog = new QFileDialog(nullptr, QString(), QString(), QString());
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setModal(true);
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    QObject::connect(m_dialog, &QDialog::accepted, m_dialog, [this] { onAccepted(); });

    m_dialog->setWindowTitle(title);
    m_dialog->selectFile(fileName);
    m_dialog->setNameFilter(nameFilter(suffix));
    m_dialog->setDefaultSuffix(suffix);
    m_dialog->setDirectory(QFileInfo(folder).absoluteFilePath());

    m_accepted = std::move(accepted);
    m_dialog->exec();
}

QString SaveFileService::selectedFile() const
{
    if (!m_dialog)
        return QString();
    const QStringList files = m_dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void SaveFileService::onAccepted()
{
    if (m_accepted)
        m_accepted();
}
