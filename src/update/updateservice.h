#pragma once

// Prepares the update package named in "Settings.ini" once per program run
// and keeps the facts of the ready package for the update dialog.

#include "packetspec.h"

#include <QObject>
#include <QString>

namespace Update {

// The package address for a configured address: an address naming an
// archive (its path ends in .zip, .tar, .tar.gz or .tgz, any letter case) as
// it stands, a folder address with "<platform>/cn/Corvalis.zip" below it,
// and nothing for an empty address.
QString packageUrlFor(const QString &address,
                      const QString &platformName = PacketSpec::updatePlatformName());

class UpdateService : public QObject
{
    Q_OBJECT

public:
    explicit UpdateService(QObject *parent = nullptr);
    explicit UpdateService(const PreparationOptions &options, QObject *parent = nullptr);
    // Stops a running preparation and waits for its thread.
    ~UpdateService() override;

    // "Update/url" of "Settings.ini", outer white space removed.
    static QString readUpdateUrl();

    bool isBusy() const { return m_busy; }
    bool isValid() const { return m_valid; }
    QString softwareVersion() const { return m_softwareVersion; }
    QString releaseNote() const { return m_releaseNote; }
    QString maintenancePath() const { return m_maintenancePath; }
    // The maintenance tool's SHA-256 as the preparation found it.
    QByteArray maintenanceDigest() const { return m_maintenanceDigest; }
    QString updaterPath() const { return m_updaterPath; }
    QString appFolder() const { return m_appFolder; }

    // The package thread, for its progress and error texts.
    const PacketSpec *packetSpec() const { return m_spec; }

signals:
    // A preparation has ended, ready or not; the facts are up to date.
    void downloadFinished();

public slots:
    void onValidChanged();

private:
    PacketSpec *m_spec = nullptr;
    bool m_busy = false;
    bool m_valid = false;
    QString m_softwareVersion;
    QString m_releaseNote;
    QString m_maintenancePath;
    QByteArray m_maintenanceDigest;
    QString m_updaterPath;
    QString m_appFolder;
};

} // namespace Update
