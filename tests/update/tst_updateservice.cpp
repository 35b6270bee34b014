/*
 * Checks how UpdateService turns the address in Settings.ini into one package preparation, and how
 * that ends: with a valid package, with an error, or by interruption when the service is
 * destroyed. Each test function and data row gets a new application folder and HTTP server, while
 * the signing key is shared. The order within a test is fixed: set up the server's answers, write
 * the settings, then construct the service, which starts by itself and reports through
 * downloadFinished. The rules for completing an address are tested separately, without a service.
 */
#include "configdir.h"
#include "testhttpserver.h"
#include "testpackages.h"
#include "updateservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Update::PreparationOptions;
using Update::UpdateService;

class TestUpdateService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void packageAddress_data();
    void packageAddress();
    void noAddressMeansNoPreparation_data();
    void noAddressMeansNoPreparation();
    void preparesTheConfiguredPackageOnce();
    void failedPreparationIsReportedOnce();
    void destructionInterruptsASilentServer();

private:
    // An invalid QVariant leaves the address key out altogether, which differs from storing a
    // blank text.
    void writeUpdateUrl(const QVariant &url);
    PreparationOptions options() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    TestPackages::Signer m_signer;
};

void TestUpdateService::initTestCase()
{
    // The proxy setting applies to the whole process, so once is enough.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

// Runs before each data row too. The new folder guarantees that no address or working files remain
// from an earlier row, and the new server starts with an empty request list, which tests compare
// exactly.
void TestUpdateService::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    setApplicationDirOverride(m_dir->path());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("configuration"))));
    m_server.reset(new TestHttpServer);
    QVERIFY(m_server->start());
}

// Undoes init() in reverse, dropping the override before the folder it points to is deleted. The
// services are local to the tests and are already gone by now.
void TestUpdateService::cleanup()
{
    m_server.reset();
    setApplicationDirOverride(QString());
    m_dir.reset();
}

void TestUpdateService::writeUpdateUrl(const QVariant &url)
{
    QSettings settings(configFile(QStringLiteral("Settings.ini")), QSettings::IniFormat);
    // An unrelated entry makes sure the file has content even when no address is written, so the
    // "no key" row tests a missing key and not a missing file.
    settings.setValue(QStringLiteral("APP/Theme"), QStringLiteral("Dark"));
    if (url.isValid())
        settings.setValue(QStringLiteral("Update/url"), url);
    settings.sync();
}

PreparationOptions TestUpdateService::options() const
{
    PreparationOptions options;
    options.publicKey = m_signer.publicKey();
    // Lies inside the temporary folder, so whatever a preparation leaves behind is removed with
    // it.
    options.workBase = m_dir->filePath(QStringLiteral("data"));
    return options;
}

// An address whose path ends in a known archive suffix is used unchanged; anything else is taken
// as a folder and completed with the platform name, "cn" and Corvalis.zip. Letter case in the
// suffix does not matter, and a slash is added only where one is missing.
void TestUpdateService::packageAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");

    // Asked for at run time, so the expected addresses hold on whichever platform the test runs.
    const QString platform = Update::PacketSpec::updatePlatformName();
    const QString folderPackage = QStringLiteral("http://h.example/updates/") + platform
        + QStringLiteral("/cn/Corvalis.zip");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("zip in capitals") << "http://h.example/u/Corvalis.ZIP"
                                     << "http://h.example/u/Corvalis.ZIP";
    QTest::newRow("tar.gz") << "http://h.example/u/Corvalis.tar.gz"
                            << "http://h.example/u/Corvalis.tar.gz";
    QTest::newRow("tgz") << "http://h.example/u/c.tgz"
                         << "http://h.example/u/c.tgz";
    QTest::newRow("tar") << "http://h.example/u/c.tar"
                         << "http://h.example/u/c.tar";
    QTest::newRow("folder") << "http://h.example/updates" << folderPackage;
    QTest::newRow("folder with a slash") << "http://h.example/updates/" << folderPackage;
    // The suffix is looked for in the path, not in the whole text, which ends in "token=a1" here.
    QTest::newRow("archive with a query") << "https://h.example/Corvalis.zip?token=a1"
                                          << "https://h.example/Corvalis.zip?token=a1";
    // The text shows the blank decoded; read back it names the same path.
    QTest::newRow("encoded blank in a folder") << "http://h.example/my%20updates"
                                               << QStringLiteral("http://h.example/my updates/")
            + platform + QStringLiteral("/cn/Corvalis.zip");
    QTest::newRow("host only") << "http://h.example"
                               << QStringLiteral("http://h.example/") + platform
            + QStringLiteral("/cn/Corvalis.zip");
}

void TestUpdateService::packageAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    QCOMPARE(Update::packageUrlFor(address), expected);
}

void TestUpdateService::noAddressMeansNoPreparation_data()
{
    QTest::addColumn<QVariant>("url");
    QTest::newRow("no key") << QVariant();
    // Blanks are trimmed before the address is judged, so this counts as no address.
    QTest::newRow("blanks only") << QVariant(QStringLiteral("   "));
}

void TestUpdateService::noAddressMeansNoPreparation()
{
    QFETCH(QVariant, url);
    writeUpdateUrl(url);
    UpdateService service(options());
    QSignalSpy finished(&service, &UpdateService::downloadFinished);
    QVERIFY(!service.isBusy());
    QVERIFY(!service.isValid());
    QVERIFY(!service.packetSpec()->isRunning());
    // Nothing will come: a short look is enough.
    QVERIFY(!finished.wait(200));
    // An idle service must not even create its working folder.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("data/update"))));
}

void TestUpdateService::preparesTheConfiguredPackageOnce()
{
    const QByteArray package = TestPackages::standardPackage(QStringLiteral("1.1.0"));
    const QString path = QStringLiteral("/updates/") + Update::PacketSpec::updatePlatformName()
        + QStringLiteral("/cn/Corvalis.zip");
    m_server->servePackage(path, package, m_signer.sign(package));
    // Combines two steps: the leading blanks have to be trimmed and the folder address completed
    // to the path published above.
    writeUpdateUrl(QStringLiteral("  ") + m_server->url(QStringLiteral("/updates")));

    UpdateService service(options());
    QSignalSpy finished(&service, &UpdateService::downloadFinished);
    // Already busy before the event loop has run, so a caller can rely on isBusy() directly after
    // construction.
    QVERIFY(service.isBusy());
    QVERIFY(!service.isValid());
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!service.isBusy());
    QVERIFY2(service.isValid(), qPrintable(service.packetSpec()->error()));
    QCOMPARE(service.softwareVersion(), QStringLiteral("1.1.0"));
    QVERIFY(service.releaseNote().startsWith(QStringLiteral("Faster readings.")));
    QCOMPARE(service.appFolder(), service.packetSpec()->appFolder());
    QCOMPARE(service.maintenancePath(), service.appFolder() + QStringLiteral("/bin/maintenance"));
    QCOMPARE(service.updaterPath(), service.appFolder() + QStringLiteral("/updater/Updater_1"));
    // The exact list shows the order, package first and signature second, and that neither is
    // requested twice.
    QCOMPARE(m_server->requests(), QStringList({path, path + QStringLiteral(".sig")}));
    // One preparation per run: nothing else follows.
    QVERIFY(!finished.wait(200));
}

// A failure emits the same signal as a success, so listeners must ask isValid() afterwards.
// Version and paths are then empty, and only the error text has content.
void TestUpdateService::failedPreparationIsReportedOnce()
{
    writeUpdateUrl(m_server->url(QStringLiteral("/missing/Corvalis.zip")));
    UpdateService service(options());
    QSignalSpy finished(&service, &UpdateService::downloadFinished);
    QVERIFY(finished.wait(30000));
    // Looks for a second report; the count below then confirms that exactly one was made.
    QVERIFY(!finished.wait(200));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!service.isBusy());
    QVERIFY(!service.isValid());
    QVERIFY(service.softwareVersion().isEmpty());
    QVERIFY(service.maintenancePath().isEmpty());
    QVERIFY(!service.packetSpec()->error().isEmpty());
}

void TestUpdateService::destructionInterruptsASilentServer()
{
    TestHttpServer::Response silent;
    silent.mode = TestHttpServer::Response::SilentBeforeHeaders;
    m_server->setResponse(QStringLiteral("/Corvalis.zip"), silent);
    writeUpdateUrl(m_server->url(QStringLiteral("/Corvalis.zip")));

    PreparationOptions opts = options();
    // Set well above the 60 seconds allowed below: if destruction merely waited for the stall
    // limit to expire, the time check would fail.
    opts.stallTimeoutMs = 120000;
    auto service = std::make_unique<UpdateService>(opts);
    // Makes sure the preparation is already waiting for the silent server when the service is
    // destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->requests().isEmpty(), 30000);

    // Far sooner than the two-minute stall limit.
    QElapsedTimer timer;
    timer.start();
    service.reset();
    QVERIFY2(timer.elapsed() < 60000, "the preparation was not interrupted");
    // The interruption must lead neither to a repeated request nor to one for the signature.
    QCOMPARE(m_server->requests().size(), 1);
}

// No widgets are used, so a core application is enough; it supplies the event loop that the waits
// depend on.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
