/*
 * Turns the configured address into a package address and has the package thread prepare it,
 * straight from the constructor. The thread's validChanged leads to onValidChanged, which copies
 * the results into this object and then emits downloadFinished. With no address configured,
 * nothing starts and the service stays neither busy nor valid.
 */
#include "updateservice.h"

#include "configdir.h"

#include <QSettings>
#include <QUrl>

namespace Update {

QString packageUrlFor(const QString &address, const QString &platformName)
{
    if (address.isEmpty())
        return QString();
    // Judged by the path, so a query behind the archive name (a download
    // token) does not turn it into a folder.
    const QString path = QUrl(address, QUrl::TolerantMode).path().toLower();
    for (const char *suffix : {".zip", ".tar", ".tar.gz", ".tgz"}) {
        if (path.endsWith(QLatin1String(suffix)))
            return address;
    }

    QString folder = address;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QUrl url(folder, QUrl::TolerantMode);
    // Read decoded and set decoded below: "/a%20b" becomes "/a b" here, and a literal percent sign
    // is not taken for an escape.
    QString packagePath = url.path(QUrl::FullyDecoded);
    if (!packagePath.endsWith(QLatin1Char('/')))
        packagePath += QLatin1Char('/');
    packagePath += platformName + QStringLiteral("/cn/Corvalis.zip");
    url.setPath(packagePath, QUrl::DecodedMode);
    return url.toString();
}

UpdateService::UpdateService(QObject *parent)
    : UpdateService(PreparationOptions(), parent)
{
}

UpdateService::UpdateService(const PreparationOptions &options, QObject *parent)
    : QObject(parent)
    , m_spec(new PacketSpec(options, this))
{
    connect(m_spec, &PacketSpec::validChanged, this, &UpdateService::onValidChanged);
    const QString url = packageUrlFor(readUpdateUrl());
    if (url.isEmpty())
        return;
    m_spec->start(url);
    // Set after start(), whose reset reports validChanged at once and so runs onValidChanged,
    // which clears the flag. The thread's own report is queued to the event loop and cannot arrive
    // before this line.
    m_busy = true;
}

UpdateService::~UpdateService()
{
    // The thread must be gone before the objects its signals reach.
    m_spec->requestInterruption();
    m_spec->wait();
}

QString UpdateService::readUpdateUrl()
{
    const QSettings settings(configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat);
    // A missing key gives an empty text, which keeps the constructor from starting a preparation.
    return settings.value(QStringLiteral("Update/url")).toString().trimmed();
}

void UpdateService::onValidChanged()
{
    m_busy = false;
    if (m_spec->isValid()) {
        m_valid = true;
        m_softwareVersion = m_spec->softwareVersion();
        m_releaseNote = m_spec->releaseNote();
        m_maintenancePath = m_spec->maintenancePath();
        m_maintenanceDigest = m_spec->maintenanceDigest();
        m_updaterPath = m_spec->updaterPath();
        m_appFolder = m_spec->appFolder();
    } else {
        // The copied facts keep their earlier values here, so they count only while isValid() is
        // true.
        m_valid = false;
    }
    emit downloadFinished();
}

} // namespace Update
