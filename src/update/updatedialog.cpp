#include "updatedialog.h"

#include "ui_updatedialog.h"

#include "configdir.h"
#include "filedigest.h"
#include "messagedialog.h"
#include "packetspec.h"
#include "safewrite.h"
#include "settingsmanager.h"
#include "updateservice.h"
#include "versionorder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QStyle>

namespace Update {

namespace {

// In the INI file the slash makes this the key "notify" in the section "Update".
const char notifyKey[] = "Update/notify";

QString settingsPath()
{
    return configFile(QStringLiteral("Settings.ini"));
}

} // namespace

UpdateDialog::UpdateDialog(UpdateService *service, QWidget *parent)
    : Controls::Dialog(parent)
    , m_form(new Ui::UpdateDialog)
    , m_service(service)
{
    setObjectName(QStringLiteral("UpdateDialog"));
    m_form->setupUi(contentWidget());
    contentWidget()->setObjectName(QStringLiteral("updateContentWidget"));

    setWindowTitle(tr("Update"));
    setFixedSize(700, 400);
    if (auto *close = findChild<QPushButton *>(QStringLiteral("m_pCloseButton")))
        close->setFixedSize(25, 25);

    m_form->btnUpdate->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    m_form->btnUpdate->setIconSize(QSize(16, 16));
    m_form->btnUpdate->setAutoDefault(false);
    m_form->btnUpdate->setDefault(false);

    m_checkingLabel = new QLabel(tr("Checking for updates..."), contentWidget());
    m_checkingLabel->setObjectName(QStringLiteral("checkingLabel"));
    m_checkingLabel->hide();
    m_form->actionLayout->insertWidget(m_form->actionLayout->indexOf(m_form->btnUpdate),
                                       m_checkingLabel);

    m_installRoot = PacketSpec::installRoot();

    connect(m_form->btnUpdate, &QPushButton::clicked, this, &UpdateDialog::executeUpdate);
    connect(m_form->autoCheckUpdates, &QCheckBox::clicked, this, &UpdateDialog::storeNotifySetting);
    if (service)
        connect(service, &UpdateService::downloadFinished, this, &UpdateDialog::refresh);
    m_elevatedStart = new Platform::ElevatedStart(this);
    connect(m_elevatedStart, &Platform::ElevatedStart::started, this, &UpdateDialog::endOwnProcess);
    connect(m_elevatedStart, &Platform::ElevatedStart::failed, this,
            &UpdateDialog::onMaintenanceStartFailed);

    m_form->softwareVersion->setText(SettingsManager::instance()->guiVersion());
    loadNotifySetting();
    resetTarget();
}

// Defined here because unique_ptr needs the complete Ui::UpdateDialog to delete it, and the header
// only declares that class.
UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::setElevatedStartSetup(const Platform::ElevatedStartSetup &setup)
{
    m_elevatedStart->setSetup(setup);
}

void UpdateDialog::showEvent(QShowEvent *event)
{
    // Read again at each show, as the values may have changed while the dialog was hidden.
    m_form->softwareVersion->setText(SettingsManager::instance()->guiVersion());
    loadNotifySetting();
    refresh();
    Controls::Dialog::showEvent(event);
}

void UpdateDialog::refresh()
{
    m_checkingLabel->setVisible(m_service && m_service->isBusy());
    if (!m_service || m_service->isBusy())
        return;
    if (!m_service->isValid()) {
        // Else the dialog would read as if no newer version were out. Set
        // before the note is emptied: the field decides whether to draw its
        // placeholder when its text changes.
        const QString reason = m_service->packetSpec()->error();
        m_form->releaseNote->setPlaceholderText(
            reason.isEmpty() ? QString() : tr("The check for updates failed: %1").arg(reason));
        resetTarget();
        return;
    }
    m_form->releaseNote->setPlaceholderText(QString());
    const QString latest = m_service->softwareVersion();
    if (!isNewerVersion(latest, SettingsManager::instance()->guiVersion())) {
        resetTarget();
        return;
    }
    m_form->latestSoftwareVersion->setText(latest);
    m_form->releaseNote->setPlainText(m_service->releaseNote());
    m_form->btnUpdate->setEnabled(true);
}

void UpdateDialog::resetTarget()
{
    m_form->latestSoftwareVersion->setText(QStringLiteral("-"));
    m_form->releaseNote->clear();
    m_form->btnUpdate->setEnabled(false);
}

void UpdateDialog::loadNotifySetting()
{
    const QSettings settings(settingsPath(), QSettings::IniFormat);
    m_form->autoCheckUpdates->setChecked(settings.value(QLatin1String(notifyKey), false).toBool());
}

void UpdateDialog::storeNotifySetting(bool notify)
{
    // Settings.ini holds the theme and the update address too: a save that
    // cannot complete must leave the old file whole.
    writeIniValueSafely(settingsPath(), QLatin1String(notifyKey), notify);
}

void UpdateDialog::executeUpdate()
{
    if (m_elevatedStart->isRunning())
        return;
    if (!m_service || !m_service->isValid()) {
        warn(tr("No valid update package is ready."));
        return;
    }
    const QString tool = m_service->maintenancePath();
    if (tool.isEmpty()) {
        warn(tr("The update package is missing maintenance tools."));
        return;
    }
    const QStringList arguments = {m_service->updaterPath(), m_service->appFolder(), m_installRoot};
    const QString workingFolder = QFileInfo(tool).absolutePath();

    QPointer<UpdateDialog> self(this);
    const bool confirmed = MessageDialog::confirm(
        this, tr("Info"), tr("The application will close and the update will start. Continue?"));
    if (!self || !confirmed)
        return;

    // The tool has lain in a folder this user can write since it was found;
    // it is started only while it is still a file with the same digest.
    // Checked here so that no password is asked for a tool that has changed,
    // and again by the hand-over once the password has been given.
    const QByteArray digest = Platform::regularFileSha256(tool);
    if (digest.isEmpty() || digest != m_service->maintenanceDigest()) {
        qWarning().noquote() << QStringLiteral("The maintenance tool %1 is not the file the update "
                                               "package was checked with; it is not started.")
                                    .arg(tool);
        warn(tr("Failed to start maintenance with administrator privileges."));
        return;
    }
    // The system asks for the password now, for as long as the user takes;
    // the dialog waits without blocking anything and takes no input.
    setEnabled(false);
    m_elevatedStart->start(tool, arguments, workingFolder, digest);
}

void UpdateDialog::onMaintenanceStartFailed(const QString &reason)
{
    qWarning().noquote() << reason;
    setEnabled(true);
    warn(tr("Failed to start maintenance with administrator privileges."));
}

void UpdateDialog::warn(const QString &text)
{
    QMessageBox::warning(this, tr("Update"), text, QMessageBox::Ok);
}

void UpdateDialog::endOwnProcess()
{
    m_form->btnUpdate->setEnabled(false);
    if (isSignalConnected(QMetaMethod::fromSignal(&UpdateDialog::quitRequested)))
        emit quitRequested();
    else
        QCoreApplication::exit(0);
}

} // namespace Update
