#include "scenes.h"

#include "configdir.h"
#include "testhttpserver.h"
#include "testpackages.h"
#include "updatedialog.h"
#include "updateservice.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace {

const char releaseNote[]
    = "Corvalis 1.0.9\n"
      "\n"
      "- Readings stay steady after the cable is pulled and plugged in again.\n"
      "- The statistics chart scrolls smoothly over a whole day.\n"
      "- Start-up is faster with many operation log files.\n";

// A short write counts as a failure as well as a failed open. The file is closed when the function
// returns.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A service that fetches its package from `url`, working in `folder`. It
// reads that address from a settings file of its own; the built
// configuration (theme sheets, workbook) stays untouched.
std::unique_ptr<Update::UpdateService> serviceFetchingFrom(const QTemporaryDir &folder,
                                                           const QString &url,
                                                           Update::PreparationOptions options)
{
    const QString appDir = applicationDir();
    const QString sceneDir = folder.filePath(QStringLiteral("app"));
    QDir().mkpath(sceneDir + QStringLiteral("/configuration"));
    setApplicationDirOverride(sceneDir);
    {
        QSettings settings(configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Update/url"), url);
    }
    options.workBase = folder.filePath(QStringLiteral("data"));
    auto service = std::make_unique<Update::UpdateService>(options);
    setApplicationDirOverride(appDir);
    return service;
}

// Lets the service's fetch run, for 20 s at the most.
void waitWhileBusy(const Update::UpdateService &service)
{
    QElapsedTimer timer;
    timer.start();
    while (service.isBusy() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A service that has prepared a real signed package from a local file: made
// once and kept for every theme and language.
Update::UpdateService *preparedService(Shooter &shooter)
{
    static QTemporaryDir folder;
    static std::unique_ptr<Update::UpdateService> service;
    static TestPackages::Signer signer;
    if (service)
        return service.get();

    QVector<TestPackages::Entry> entries = TestPackages::standardEntries("1.0.9");
    entries[1].data = releaseNote;
    const QByteArray package = TestPackages::zipWithKZip(entries);
    const QString packagePath = folder.filePath(QStringLiteral("Corvalis.zip"));
    if (!writeFile(packagePath, package)
        || !writeFile(packagePath + QStringLiteral(".sig"), signer.sign(package))) {
        shooter.fail(QStringLiteral("update-dialog: could not write the package"));
        return nullptr;
    }

    Update::PreparationOptions options;
    options.publicKey = signer.publicKey();
    service = serviceFetchingFrom(folder, QUrl::fromLocalFile(packagePath).toString(), options);
    waitWhileBusy(*service);
    if (!service->isValid())
        shooter.fail(QStringLiteral("update-dialog: the package was not prepared: ")
                     + service->packetSpec()->error());
    return service.get();
}

// A service that fetches its package from a server of its own. Silent, the
// server takes the requests and never answers, and the service would wait
// far longer than a shot takes; else it has no package to give (404). It
// lives for one shot; going, it breaks off a fetch.
class FetchingService
{
public:
    enum Server { Silent, Missing };

    FetchingService(Shooter &shooter, const QString &scene, Server server)
    {
        if (server == Silent) {
            TestHttpServer::Response silent;
            silent.mode = TestHttpServer::Response::SilentBeforeHeaders;
            for (const char *path : {"/Corvalis.zip", "/Corvalis.zip.sig"})
                m_server.setResponse(QLatin1String(path), silent);
        }
        if (!m_server.start()) {
            shooter.fail(scene + QStringLiteral(": no server"));
            return;
        }
        Update::PreparationOptions options;
        options.publicKey = m_signer.publicKey();
        options.stallTimeoutMs = 3600000;
        m_service
            = serviceFetchingFrom(m_folder, m_server.url(QStringLiteral("/Corvalis.zip")), options);
    }

    Update::UpdateService *service() const { return m_service.get(); }

private:
    QTemporaryDir m_folder;
    TestPackages::Signer m_signer;
    TestHttpServer m_server;
    std::unique_ptr<Update::UpdateService> m_service;
};

// A null service is accepted and gives the waiting look. The dialog is local, so it is gone before
// the next scene.
void shootDialog(Shooter &shooter, const QString &name, Update::UpdateService *service, bool notify)
{
    Update::UpdateDialog dialog(service, shooter.mainWindow());
    dialog.setModal(true);
    dialog.showWithBlocker();
    // Ticked for the look only; nothing is written.
    if (notify)
        dialog.findChild<QCheckBox *>(QStringLiteral("autoCheckUpdates"))->setChecked(true);
    shooter.settle();
    shooter.saveMainWindowArea(name);
    dialog.hide();
    shooter.settle(100);
}

} // namespace

void addUpdateScenes(SceneList &scenes)
{
    scenes.append({QStringLiteral("update-dialog"), [](Shooter &shooter) {
                       if (Update::UpdateService *service = preparedService(shooter))
                           shootDialog(shooter, QStringLiteral("update-dialog"), service, true);
                   }});
    // Opened while the package is still on its way.
    scenes.append({QStringLiteral("update-dialog-waiting"), [](Shooter &shooter) {
                       const QString name = QStringLiteral("update-dialog-waiting");
                       FetchingService checking(shooter, name, FetchingService::Silent);
                       Update::UpdateService *service = checking.service();
                       if (!service)
                           return;
                       shootDialog(shooter, name, service, false);
                       if (!service->isBusy())
                           shooter.fail(name + QStringLiteral(": the fetch ended before the shot"));
                   }});
    // Opened after the server had no package to give.
    scenes.append({QStringLiteral("update-dialog-check-failed"), [](Shooter &shooter) {
                       const QString name = QStringLiteral("update-dialog-check-failed");
                       FetchingService failed(shooter, name, FetchingService::Missing);
                       Update::UpdateService *service = failed.service();
                       if (!service)
                           return;
                       waitWhileBusy(*service);
                       if (service->isBusy() || service->isValid()) {
                           shooter.fail(name + QStringLiteral(": the fetch did not fail"));
                           return;
                       }
                       shootDialog(shooter, name, service, false);
                   }});
}
