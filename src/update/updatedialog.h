#pragma once

// Shows the running version against the version of the prepared update
// package with its release note, keeps the user's notification preference
// and, once the user confirms, hands over to the package's maintenance tool.

#include "dialog.h"
#include "elevatedstart.h"

#include <QPointer>

#include <memory>

class QLabel;

namespace Ui {
class UpdateDialog;
}

namespace Update {

class UpdateService;

class UpdateDialog : public Controls::Dialog
{
    Q_OBJECT

public:
    // `service` may be null: the dialog then only shows the running version.
    explicit UpdateDialog(UpdateService *service, QWidget *parent = nullptr);
    ~UpdateDialog() override;

    // How the maintenance tool is started; this system's by default.
    void setElevatedStartSetup(const Platform::ElevatedStartSetup &setup);

    // Shows the package when it is newer than the running version, else
    // resets the target; leaves everything as it is while the service is
    // still preparing, and says that it is. A preparation that failed is
    // named, with its reason, in the empty release note.
    void refresh();
    void resetTarget();
    // "Update/notify" of "Settings.ini", written the moment the box changes.
    void loadNotifySetting();
    void storeNotifySetting(bool notify);

public slots:
    void executeUpdate();

signals:
    // The maintenance tool runs with administrator rights and waits for this
    // program to end: the receiver ends it through its orderly exit. With no
    // receiver the event loop is ended directly.
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void warn(const QString &text);
    void onMaintenanceStartFailed(const QString &reason);
    void endOwnProcess();

    std::unique_ptr<Ui::UpdateDialog> m_form;
    // Beside the Update button while the package is still being prepared.
    QLabel *m_checkingLabel = nullptr;
    QPointer<UpdateService> m_service;
    QString m_installRoot;
    Platform::ElevatedStart *m_elevatedStart = nullptr;
};

} // namespace Update
