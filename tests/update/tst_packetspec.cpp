/*
 * Runs update package preparations against a local HTTP server and checks what each one leaves on
 * disk and reports. The larger tests take a closure per data row that arranges the server, the
 * options or the address; prepare() then starts the package thread, brings its signals to the
 * test's thread and waits for the end, after which the results are read from the PacketSpec. The
 * smaller tests call PacketSpec's static functions directly on files written by hand. init() gives
 * every data row its own temporary folder and server, and cleanup() takes them away, so no row
 * sees the files or the requests of another. The signing keys last for the whole run.
 */
#include "configdir.h"
#include "packetspec.h"
#include "testhttpserver.h"
#include "testpackages.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSaveFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using TestPackages::Entry;
using Update::PacketSpec;
using Update::PreparationOptions;

// Changes the server, the options or the address before a preparation.
using Setup = std::function<void(TestHttpServer &, PreparationOptions &, QString &)>;
// QtTest stores column values in a QVariant, so addColumn<Setup>() and QFETCH(Setup, ...) need the
// closure type registered here.
Q_DECLARE_METATYPE(Setup)

// Carries the package thread's signals over to the test's thread.
class SignalRelay : public QObject
{
    Q_OBJECT

signals:
    // The package thread's signals are connected straight to these, signal to signal. Their
    // parameters have to fit those of the PacketSpec signals, or the connect() calls in prepare()
    // no longer compile.
    void validChanged();
    void statusChanged(const QString &status);
};

namespace {

// Lists files, not folders: an empty folder left behind does not show up, and tests that care
// about one check for it separately. Links to folders are not followed. The order is whatever the
// file system gives, so sort before comparing more than one path.
QStringList filesUnder(const QString &dir)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

// Creates missing parent folders and replaces a file that is already there. A failed mkpath()
// shows up as a failed open().
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Works on its own copy of the list. The callers' suffixes begin with a slash, so "/maintenance"
// matches a whole last path component and not merely the end of a longer name.
QVector<Entry> withoutEntry(QVector<Entry> entries, const QString &suffix)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry &e) { return e.path.endsWith(suffix); }),
                  entries.end());
    return entries;
}

// The non-ASCII characters make the comparison fail if the note is decoded as anything but UTF-8.
// The text has to equal the note inside the standard package.
const QString releaseNoteText = QStringLiteral("Faster readings.\nGrößere Schrift, 更清晰.\n");

} // namespace

// QtTest calls the private slots by name and pairs each test with the slot called the same plus
// "_data", so the two must be renamed together. Helpers belong in the plain private section,
// otherwise they would be run as tests.
class TestPacketSpec : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void preparesASignedPackage_data();
    void preparesASignedPackage();
    void refusesWithNothingLeft_data();
    void refusesWithNothingLeft();
    void refusesARedirectFromHttpsToHttp();
    void unpacksTheBytesThatWereVerified();
    void onlyTheNewestWorkFolderIsKept();
    void installedMaintenanceToolServesAPackageWithoutOne();
    void leavesAFolderItDoesNotOwnAlone();
    void whatStandsInTheWorkFolderPlaceGoes_data();
    void whatStandsInTheWorkFolderPlaceGoes();

    void versionFileRules_data();
    void versionFileRules();
    void releaseNoteIsCutAtItsCap_data();
    void releaseNoteIsCutAtItsCap();
    void applicationFolder_data();
    void applicationFolder();
    void maintenanceSearchOrder_data();
    void maintenanceSearchOrder();
    void installRootSkipsABinFolder_data();
    void installRootSkipsABinFolder();
    void newestUpdaterIsTaken();

private:
    PreparationOptions options() const;
    // Runs one preparation to its end; false when it never reported.
    bool prepare(PacketSpec &spec, const QString &url, QStringList *statuses = nullptr);
    // Signs exactly the bytes it serves. Rows in which package and signature must disagree call
    // servePackage() themselves.
    void serveSigned(const QString &path, const QByteArray &package);

    // Held by pointer because both are built anew for every data row.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    // Lies inside m_dir. init() sets the path without creating the folder, so a preparation also
    // has to cope with a missing one.
    QString m_workBase;
    // Its public key is the one options() hands to the client, so signatures made with it are
    // accepted.
    TestPackages::Signer m_signer;
    // The client is not given this key, so a well-formed signature made with it must still be
    // refused.
    TestPackages::Signer m_otherSigner;
};

void TestPacketSpec::initTestCase()
{
    // Requests to 127.0.0.1 go straight to the test server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // With an empty key every preparation would be refused before its first request. Failing here
    // stops the run at the cause instead of in each test.
    QVERIFY(!m_signer.publicKey().isEmpty());
}

void TestPacketSpec::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The program lives in "app/bin", so the installation root is "app".
    setApplicationDirOverride(m_dir->filePath(QStringLiteral("app/bin")));
    // The folder stays empty: no maintenance tool is installed unless a test writes one, and the
    // check for stray files in refusesWithNothingLeft() counts on that.
    QDir().mkpath(m_dir->filePath(QStringLiteral("app/bin")));
    // The blank in the name sends every path of a preparation through a folder with a space in it.
    m_workBase = m_dir->filePath(QStringLiteral("local data"));
    m_server.reset(new TestHttpServer);
    QVERIFY(m_server->start());
}

void TestPacketSpec::cleanup()
{
    m_server.reset();
    // The override points into m_dir, so it is replaced before that folder is deleted.
    setApplicationDirOverride(QString());
    m_dir.reset();
}

// Builds a fresh set on each call, so a row can change its copy without touching the next one.
PreparationOptions TestPacketSpec::options() const
{
    PreparationOptions options;
    options.publicKey = m_signer.publicKey();
    options.workBase = m_workBase;
    // Has to stay below the 30 seconds prepare() waits: a server that falls silent then ends as an
    // error of the preparation, not as a prepare() that returns false. Rows about silence lower it
    // to 300 ms.
    options.stallTimeoutMs = 10000;
    return options;
}

// Returns true when exactly one validChanged arrived after the start, whether the package was
// accepted or refused; the caller asks isValid() for that. The same PacketSpec may be passed in
// again for another run.
bool TestPacketSpec::prepare(PacketSpec &spec, const QString &url, QStringList *statuses)
{
    // Connected after start(): its reset reports at once, the end comes later.
    spec.start(url);
    // The thread emits from itself; a spy on it directly would be filled on
    // that thread while this one reads it. The relay takes them queued.
    SignalRelay relay;
    // The relay lives in the test's thread, so a queued signal is re-emitted there once the event
    // loop turns.
    connect(&spec, &PacketSpec::validChanged, &relay, &SignalRelay::validChanged,
            Qt::QueuedConnection);
    connect(&spec, &PacketSpec::statusChanged, &relay, &SignalRelay::statusChanged,
            Qt::QueuedConnection);
    // Nothing is lost between the connects and the spies: whatever the thread has sent by now
    // waits in the relay's queue until wait() below turns the event loop.
    QSignalSpy ended(&relay, &SignalRelay::validChanged);
    QSignalSpy status(&relay, &SignalRelay::statusChanged);
    const bool reported = ended.wait(30000);
    // The signal can arrive while the thread is still finishing. Waiting for its end lets the
    // caller read the results, start the object again or destroy it.
    spec.wait(30000);
    // Whatever the thread sent before it ended is delivered now.
    QCoreApplication::sendPostedEvents(&relay);
    // One entry per emission, in the order sent, so first() and last() are the first and the final
    // status.
    if (statuses) {
        for (const QList<QVariant> &args : qAsConst(status))
            statuses->append(args.at(0).toString());
    }
    // A second validChanged counts as a failure too: a run has to report its end once, not twice.
    return reported && ended.size() == 1;
}

void TestPacketSpec::serveSigned(const QString &path, const QByteArray &package)
{
    m_server->servePackage(path, package, m_signer.sign(package));
}

void TestPacketSpec::preparesASignedPackage_data()
{
    // The data function runs before init(), when there is no server for the row yet. Each row
    // therefore keeps its server work in a closure, which the test function calls later with the
    // live server.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("appFolder"); // relative to the work folder
    // The request the server must have seen for the signature, query included.
    QTest::addColumn<QString>("signatureRequest");

    const QByteArray package = TestPackages::standardPackage();
    QTest::newRow("archive address")
        << Setup([=](TestHttpServer &, PreparationOptions &, QString &) {
               serveSigned(QStringLiteral("/Corvalis.zip"), package);
           })
        << "/Corvalis.zip"
        << "Corvalis"
        << "/Corvalis.zip.sig";
    // The signature's address is the package's path with ".sig" appended, even without a file
    // name: "/download/" gives "/download/.sig".
    QTest::newRow("address ending in a slash")
        << Setup([=](TestHttpServer &, PreparationOptions &, QString &) {
               serveSigned(QStringLiteral("/download/"), package);
           })
        << "/download/"
        << "Corvalis"
        << "/download/.sig";
    // ".sig" goes behind the path and before the query, so "/Corvalis.ZIP?token=abc" becomes
    // "/Corvalis.ZIP.sig?token=abc". The package is registered without the query, yet requests()
    // reports it. The ending ".ZIP" has to pass as an archive in capitals as well.
    QTest::newRow("archive name in capitals, with a query")
        << Setup([=](TestHttpServer &, PreparationOptions &, QString &) {
               serveSigned(QStringLiteral("/Corvalis.ZIP"), package);
           })
        << "/Corvalis.ZIP?token=abc"
        << "Corvalis"
        << "/Corvalis.ZIP.sig?token=abc";
    // The signature's address is derived from the address given, not from the one the redirect led
    // to. "/old.zip.sig" is what gets asked for, so it needs a redirect of its own.
    QTest::newRow("redirected on the same scheme")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               serveSigned(QStringLiteral("/Corvalis.zip"), package);
               server.redirect(QStringLiteral("/old.zip"), server.url("/Corvalis.zip"));
               server.redirect(QStringLiteral("/old.zip.sig"), server.url("/Corvalis.zip.sig"));
           })
        << "/old.zip"
        << "Corvalis"
        << "/old.zip.sig";
    QTest::newRow("redirected by a relative location")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               serveSigned(QStringLiteral("/Corvalis.zip"), package);
               // Resolved against "/old/Corvalis.zip", the location "../Corvalis.zip" is
               // "/Corvalis.zip". The signature's redirect uses an absolute path and another
               // status, so both forms and both codes are covered.
               server.redirect(QStringLiteral("/old/Corvalis.zip"),
                               QStringLiteral("../Corvalis.zip"), 301);
               server.redirect(QStringLiteral("/old/Corvalis.zip.sig"),
                               QStringLiteral("/Corvalis.zip.sig"), 307);
           })
        << "/old/Corvalis.zip"
        << "Corvalis"
        << "/old/Corvalis.zip.sig";
    // A signature may also come as base64 text, with a line end behind it.
    QTest::newRow("signature in base64")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               server.servePackage(QStringLiteral("/Corvalis.zip"), package,
                                   m_signer.sign(package).toBase64() + "\n");
           })
        << "/Corvalis.zip"
        << "Corvalis"
        << "/Corvalis.zip.sig";
    // These entries have no folder in front, so version.json lies directly in the work folder and
    // the application folder is the work folder itself, written "." in the row.
    const QByteArray flat
        = TestPackages::zipWithKZip(TestPackages::standardEntries("1.0.9", QString()));
    QTest::newRow("version file at the top level")
        << Setup([=](TestHttpServer &, PreparationOptions &, QString &) {
               serveSigned(QStringLiteral("/Corvalis.zip"), flat);
           })
        << "/Corvalis.zip"
        << "."
        << "/Corvalis.zip.sig";
}

void TestPacketSpec::preparesASignedPackage()
{
    QFETCH(Setup, setup);
    QFETCH(QString, path);
    QFETCH(QString, appFolder);
    QFETCH(QString, signatureRequest);

    PreparationOptions opts = options();
    QString url = m_server->url(path);
    // Has to run before the PacketSpec is built, since the options are handed over in its
    // constructor. It may also replace the address.
    setup(*m_server, opts, url);
    PacketSpec spec(opts);
    QStringList statuses;
    QVERIFY(prepare(spec, url, &statuses));

    QVERIFY2(spec.isValid(), qPrintable(spec.error()));
    QVERIFY(spec.error().isEmpty());
    QVERIFY(m_server->requests().contains(signatureRequest));
    QCOMPARE(statuses.first(), QStringLiteral("Preparing update package..."));
    QCOMPARE(statuses.last(), QStringLiteral("Update package is ready."));

    const QString workDir = spec.workDir();
    // The work folder is a direct child of "update" in the data folder; its own name is not fixed
    // here.
    QCOMPARE(QFileInfo(workDir).absolutePath(), m_workBase + QStringLiteral("/update"));
    QCOMPARE(spec.packagePath(), workDir + QStringLiteral("/update.zip"));
    QVERIFY(QFileInfo(spec.packagePath()).isFile());
    // For the row with "." cleanPath() turns "<work folder>/." into the work folder itself, the
    // form the getters are compared with.
    const QString app = QDir::cleanPath(workDir + QLatin1Char('/') + appFolder);
    QCOMPARE(spec.appFolder(), app);
    QCOMPARE(spec.versionFilePath(), app + QStringLiteral("/version.json"));
    QCOMPARE(spec.releaseNotePath(), app + QStringLiteral("/releasenote.txt"));
    QCOMPARE(spec.version(), QStringLiteral("1.0.9"));
    QCOMPARE(spec.softwareVersion(), QStringLiteral("1.0.9"));
    QCOMPARE(spec.releaseNote(), releaseNoteText);
    QCOMPARE(spec.maintenancePath(), app + QStringLiteral("/bin/maintenance"));
    // The tool has to be runnable after unpacking, not just present.
    QVERIFY(QFileInfo(spec.maintenancePath()).isExecutable());
    // The digest covers the contents of the unpacked tool, so this literal has to match the script
    // in the standard package byte for byte.
    QCOMPARE(spec.maintenanceDigest(),
             QCryptographicHash::hash("#!/bin/sh\nexit 0\n", QCryptographicHash::Sha256));
    QCOMPARE(spec.updaterPath(), app + QStringLiteral("/updater/Updater_1"));
    // The address stays as it was given, even in the rows that were redirected.
    QCOMPARE(spec.url(), url);
}

void TestPacketSpec::refusesWithNothingLeft_data()
{
    QTest::addColumn<Setup>("setup");
    // Looked for anywhere in the message, so a row may give only its start where the rest is text
    // from the network or the system.
    QTest::addColumn<QString>("error");
    // Whether any request may have reached the server. False marks the rows that must be refused
    // before the network is used.
    QTest::addColumn<bool>("fetches");

    const QByteArray package = TestPackages::standardPackage();
    const QString path = QStringLiteral("/Corvalis.zip");
    // For rows whose signature is right and whose fault lies in the contents: the refusal then has
    // to come from a step after the signature check.
    const auto signedPackage = [=](const QByteArray &bytes) {
        return Setup(
            [=](TestHttpServer &, PreparationOptions &, QString &) { serveSigned(path, bytes); });
    };

    QByteArray flipped = package;
    // Inverts the lowest bit of byte 100 and keeps the length. The signature served with it is
    // that of the unchanged package.
    flipped[100] = char(flipped.at(100) ^ 0x01);
    QTest::newRow("one flipped byte")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               server.servePackage(path, flipped, m_signer.sign(package));
           })
        << "The update package does not match its signature." << true;
    // Only the package gets an answer. Its ".sig" address is unknown to the server, and the
    // missing signature must count as a refusal, not as an unsigned package to be accepted.
    QTest::newRow("no signature published")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               TestHttpServer::Response response;
               response.body = package;
               server.setResponse(path, response);
           })
        << "The update package signature could not be downloaded:" << true;
    QTest::newRow("signed with another key")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               server.servePackage(path, package, m_otherSigner.sign(package));
           })
        << "The update package does not match its signature." << true;
    // One byte short of the signer's output. The form is refused with its own message, distinct
    // from that of a signature that does not match.
    QTest::newRow("signature of the wrong length")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               server.servePackage(path, package, m_signer.sign(package).left(63));
           })
        << "The update package signature has the wrong form or length." << true;
    // The signature download has a limit of its own: 65536 bytes are refused while being fetched,
    // before they are looked at as a signature.
    QTest::newRow("signature file far too large")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               server.servePackage(path, package, QByteArray(64 * 1024, 'A'));
           })
        << "The update package signature could not be downloaded: The download is larger" << true;
    // Package and signature are both in place, so the missing key alone stops it, and that before
    // any request.
    QTest::newRow("no key built in")
        << Setup([=](TestHttpServer &, PreparationOptions &options, QString &) {
               serveSigned(path, package);
               options.publicKey.clear();
           })
        << "No public key for checking update packages is built into this program." << false;
    // Sets nothing up, so the server knows no address and answers 404.
    QTest::newRow("package not found")
        << Setup([](TestHttpServer &, PreparationOptions &, QString &) {}) << "Not Found" << true;
    // The body is a good package; the status alone has to decide.
    QTest::newRow("server error") << Setup([=](TestHttpServer &server, PreparationOptions &,
                                               QString &) {
        TestHttpServer::Response response;
        response.status = 500;
        response.body = package;
        server.setResponse(path, response);
    }) << "Internal Server Error" << true;
    // The refusal has to follow from the status, since a client that waited for the end of this
    // body would not get there.
    QTest::newRow("error page that never ends")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               TestHttpServer::Response response;
               response.status = 500;
               response.sendLength = false;
               response.mode = TestHttpServer::Response::Endless;
               server.setResponse(path, response);
           })
        << "The update server answered with HTTP status 500." << true;
    // Being a success code is not enough: 203 is refused even with a good package as its body.
    QTest::newRow("success status other than 200")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               TestHttpServer::Response response;
               response.status = 203;
               response.body = package;
               server.setResponse(path, response);
           })
        << "The update server answered with HTTP status 203." << true;
    // The address redirects to itself. Ten redirects are followed and the next one ends the
    // preparation.
    QTest::newRow("redirected in a loop")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               server.redirect(path, server.url(path));
           })
        << "The update server redirected more than 10 times." << true;
    QTest::newRow("redirected to another scheme")
        << Setup([=](TestHttpServer &server, PreparationOptions &, QString &) {
               server.redirect(path, QStringLiteral("ftp://127.0.0.1/Corvalis.zip"));
           })
        << "The update server redirected to a less safe address" << true;
    // The signature covers the padded bytes as well, so size is the one thing wrong here: 307200
    // bytes of padding against a cap of 65536.
    QTest::newRow("larger than the cap")
        << Setup([=](TestHttpServer &, PreparationOptions &options, QString &) {
               serveSigned(path, package + QByteArray(300 * 1024, 'x'));
               options.maxPackageBytes = 64 * 1024;
           })
        << "The download is larger than the limit of 65536 bytes." << true;
    QTest::newRow("larger than the cap, without a length")
        << Setup([=](TestHttpServer &server, PreparationOptions &options, QString &) {
               TestHttpServer::Response response;
               response.body = package + QByteArray(300 * 1024, 'x');
               // Without a length in the headers the size is not known beforehand, so the cap has
               // to be applied to the bytes as they arrive.
               response.sendLength = false;
               server.setResponse(path, response);
               options.maxPackageBytes = 64 * 1024;
           })
        << "The download is larger than the limit of 65536 bytes." << true;
    // The stall limit also covers the wait for the headers. The 300 ms set here appear in the
    // message as 0.3 seconds.
    QTest::newRow("server silent before answering")
        << Setup([=](TestHttpServer &server, PreparationOptions &options, QString &) {
               TestHttpServer::Response response;
               response.mode = TestHttpServer::Response::SilentBeforeHeaders;
               server.setResponse(path, response);
               options.stallTimeoutMs = 300;
           })
        << "The update server sent nothing for 0.3 seconds." << true;
    // 100 bytes arrive and then nothing more: the limit has to apply in the middle of the body
    // too, not just up to the first byte.
    QTest::newRow("server silent inside the body")
        << Setup([=](TestHttpServer &server, PreparationOptions &options, QString &) {
               TestHttpServer::Response response;
               response.body = package;
               response.mode = TestHttpServer::Response::SilentAfterPart;
               response.partBytes = 100;
               server.setResponse(path, response);
               options.stallTimeoutMs = 300;
           })
        << "The update server sent nothing for 0.3 seconds." << true;
    // Mode 0120777 marks the entry as a symbolic link, and its data, "/usr/lib", is where the link
    // leads.
    QTest::newRow("signed package with a symbolic link")
        << signedPackage(TestPackages::zipWithKZip(
               TestPackages::standardEntries()
               + QVector<Entry> {{QStringLiteral("Corvalis/lib"), "/usr/lib", 0120777}}))
        << "Unsafe entry in update package: Corvalis/lib" << true;
    // Seen from the work folder, "local data/update/<name>", this path leads to "local
    // data/autostart/evil". The file listings in the test function would show it there.
    QTest::newRow("signed package leaving its folder")
        << signedPackage(TestPackages::zipWithKZip(
               TestPackages::standardEntries()
               + QVector<Entry> {{QStringLiteral("../../autostart/evil"), "evil"}}))
        << "Unsafe entry in update package: ../../autostart/evil" << true;
    // 8 MiB of zero bytes pack down to very little, so the download passes its cap. The limit on
    // unpacked bytes, 1 MiB or 1048576, has to stop it.
    QTest::newRow("signed zip bomb") << Setup([=](TestHttpServer &, PreparationOptions &options,
                                                  QString &) {
        serveSigned(path,
                    TestPackages::rawZip(
                        {{"Corvalis/version.json", "{}"},
                         {"Corvalis/data.bin", QByteArray(8 * 1024 * 1024, '\0'), 0100644, true}}));
        options.unpackLimits.maxTotalBytes = 1024 * 1024;
    }) << "The update package unpacks to more than 1048576 bytes."
                                     << true;
    // init() leaves "app/bin" empty, so with the tool taken out of the package the installation
    // cannot supply one either.
    QTest::newRow("no maintenance tool anywhere")
        << signedPackage(TestPackages::zipWithKZip(
               withoutEntry(TestPackages::standardEntries(), QStringLiteral("/maintenance"))))
        << "maintenance executable was not found." << true;
    QTest::newRow("no version file") << signedPackage(TestPackages::zipWithKZip(
        withoutEntry(TestPackages::standardEntries(), QStringLiteral("/version.json"))))
                                     << "Cannot open version file:" << true;
    // This package has no maintenance tool either. The expected message therefore also fixes the
    // order: the version is read before the tool is looked for.
    QTest::newRow("version file without a version")
        << signedPackage(TestPackages::zipWithKZip(
               {{QStringLiteral("Corvalis/version.json"), "{\"Product\": \"Corvalis\"}"}}))
        << "The version file does not contain a software version." << true;
    QTest::newRow("archive without a folder")
        << signedPackage(TestPackages::zipWithKZip({}))
        << "The update package does not contain an application folder." << true;
    // The format is judged by the address, so nothing is requested. The closure replaces the
    // address through its reference.
    QTest::newRow("unsupported archive format")
        << Setup([](TestHttpServer &server, PreparationOptions &, QString &url) {
               url = server.url(QStringLiteral("/Corvalis.tgz"));
           })
        << "Unsupported update package format: /Corvalis.tgz" << false;
    // The bracket of the IPv6 host is never closed, so this does not parse as a URL. The message
    // quotes the address as it was given.
    QTest::newRow("invalid address")
        << Setup([](TestHttpServer &, PreparationOptions &, QString &url) {
               url = QStringLiteral("http://[::1");
           })
        << "Invalid update URL: http://[::1" << false;
    QTest::newRow("no address") << Setup(
        [](TestHttpServer &, PreparationOptions &, QString &url) { url.clear(); })
                                << "No update package selected." << false;
}

void TestPacketSpec::refusesWithNothingLeft()
{
    QFETCH(Setup, setup);
    QFETCH(QString, error);
    QFETCH(bool, fetches);

    PreparationOptions opts = options();
    QString url = m_server->url(QStringLiteral("/Corvalis.zip"));
    setup(*m_server, opts, url);
    PacketSpec spec(opts);
    QStringList statuses;
    QVERIFY(prepare(spec, url, &statuses));

    QVERIFY(!spec.isValid());
    QVERIFY2(spec.error().startsWith(error) || spec.error().contains(error),
             qPrintable(spec.error()));
    // The error is also the last status, so someone who follows only the statuses learns the
    // reason.
    QCOMPARE(statuses.last(), spec.error());
    QCOMPARE(!m_server->requests().isEmpty(), fetches);
    // Neither the download nor anything unpacked from it is left.
    QCOMPARE(filesUnder(m_workBase), QStringList());
    // filesUnder() does not see empty folders, so the work folder itself is checked separately.
    QVERIFY(!QFileInfo::exists(spec.workDir()));
    QVERIFY(spec.packagePath().isEmpty());
    QVERIFY(spec.maintenancePath().isEmpty());
    QVERIFY(spec.appFolder().isEmpty());
    // Nothing landed beside the work folder either.
    QCOMPARE(filesUnder(m_dir->path()), QStringList());
}

void TestPacketSpec::refusesARedirectFromHttpsToHttp()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS support in this Qt");
    const TestPackages::TlsIdentity identity = TestPackages::makeTlsIdentity();
    QVERIFY(!identity.certificate.isNull());
    QVERIFY(!identity.key.isNull());

    // The client trusts the test's certificate for this test only.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(identity.certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    // A failing QVERIFY returns from the function at once. The guard puts the process-wide default
    // back on that way out as well, so later tests do not inherit the extra certificate.
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });

    TestHttpServer https;
    https.useTls(identity.certificate, identity.key);
    QVERIFY(https.start());
    const QByteArray package = TestPackages::standardPackage();
    https.servePackage(QStringLiteral("/Corvalis.zip"), package, m_signer.sign(package));
    // The plain server would hand out the very same valid package.
    serveSigned(QStringLiteral("/Corvalis.zip"), package);
    // Only the package address is redirected. Were the redirect followed, the plain server could
    // supply a package that passes the check, so the drop from https to http must itself be the
    // reason to refuse.
    https.redirect(QStringLiteral("/moved.zip"), m_server->url(QStringLiteral("/Corvalis.zip")));

    {
        // Over https the package is fetched and ready: the TLS set-up works.
        PacketSpec spec(options());
        QVERIFY(prepare(spec, https.url(QStringLiteral("/Corvalis.zip"))));
        QVERIFY2(spec.isValid(), qPrintable(spec.error()));
    }
    {
        PacketSpec spec(options());
        QVERIFY(prepare(spec, https.url(QStringLiteral("/moved.zip"))));
        QVERIFY(!spec.isValid());
        QVERIFY2(spec.error().contains(QStringLiteral("redirect"), Qt::CaseInsensitive),
                 qPrintable(spec.error()));
        // No request for "/moved.zip.sig" came after it: the preparation ended at the redirect.
        QCOMPARE(https.requests().last(), QStringLiteral("/moved.zip"));
        // The plain server was not contacted at all, so the refusal came before the redirect was
        // followed.
        QCOMPARE(m_server->requests(), QStringList());
        // Both blocks share m_workBase, so the package made ready in the first one has to be gone
        // by now as well.
        QCOMPARE(filesUnder(m_workBase), QStringList());
    }
}

void TestPacketSpec::unpacksTheBytesThatWereVerified()
{
    serveSigned(QStringLiteral("/Corvalis.zip"), TestPackages::standardPackage("1.0.9"));
    PacketSpec spec(options());
    // Once the signature has been checked, the archive on disk is replaced by
    // another one, as any process of the user could do.
    bool swapped = false;
    // With a direct connection the closure runs in the package thread, inside the emission. The
    // thread cannot go on to unpack until the swap is done; a queued call would come at some later
    // moment. It is connected before the start so that the status is not missed.
    connect(
        &spec, &PacketSpec::statusChanged, this,
        [&](const QString &status) {
            // This text marks the moment between check and unpacking. If the wording changes, no
            // swap happens and QVERIFY(swapped) below fails, so the test cannot pass without
            // having tested anything.
            if (status != QLatin1String("Extracting update package..."))
                return;
            const QDir updateRoot(m_workBase + QStringLiteral("/update"));
            const QStringList work = updateRoot.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            // Exactly one work folder is expected here. With any other number the swap is left out
            // and reported through the flag.
            if (work.size() != 1)
                return;
            // QSaveFile writes beside the target and renames on commit(), so the path leads to the
            // complete new archive in one step.
            QSaveFile replacement(
                updateRoot.filePath(work.first() + QStringLiteral("/update.zip")));
            if (!replacement.open(QIODevice::WriteOnly))
                return;
            replacement.write(TestPackages::standardPackage("6.6.6"));
            swapped = replacement.commit();
        },
        Qt::DirectConnection);
    QVERIFY(prepare(spec, m_server->url(QStringLiteral("/Corvalis.zip"))));
    QVERIFY(swapped);
    QVERIFY2(spec.isValid(), qPrintable(spec.error()));
    // 6.6.6 here would mean that the archive was read again from its path after the check.
    QCOMPARE(spec.softwareVersion(), QStringLiteral("1.0.9"));
}

void TestPacketSpec::onlyTheNewestWorkFolderIsKept()
{
    serveSigned(QStringLiteral("/Corvalis.zip"), TestPackages::standardPackage());
    PacketSpec spec(options());
    QVERIFY(prepare(spec, m_server->url(QStringLiteral("/Corvalis.zip"))));
    // Kept aside because the second run on the same object replaces workDir().
    const QString first = spec.workDir();
    QVERIFY(spec.isValid());
    QVERIFY(prepare(spec, m_server->url(QStringLiteral("/Corvalis.zip"))));
    QVERIFY(spec.isValid());
    // The address is the same both times, yet each run gets a folder of its own.
    QVERIFY(spec.workDir() != first);
    // Lists files as well as folders, so neither the first work folder nor a loose file may remain
    // beside the newest.
    QCOMPARE(QDir(m_workBase + QStringLiteral("/update"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList(QFileInfo(spec.workDir()).fileName()));
}

void TestPacketSpec::installedMaintenanceToolServesAPackageWithoutOne()
{
    const QString installed = m_dir->filePath(QStringLiteral("app/bin/maintenance"));
    QVERIFY(writeFile(installed, "#!/bin/sh\n"));
    // writeFile() sets no execute permission. If the preparation made the installed tool
    // executable, as it must be inside a package, the comparison at the end would show it.
    const QFileDevice::Permissions before = QFile::permissions(installed);
    serveSigned(QStringLiteral("/Corvalis.zip"),
                TestPackages::zipWithKZip(
                    withoutEntry(TestPackages::standardEntries(), QStringLiteral("/maintenance"))));
    PacketSpec spec(options());
    QVERIFY(prepare(spec, m_server->url(QStringLiteral("/Corvalis.zip"))));
    QVERIFY2(spec.isValid(), qPrintable(spec.error()));
    // The program folder is "app/bin", so the installation root is "app" and the tool is found in
    // its "bin".
    QCOMPARE(spec.maintenancePath(), QDir::cleanPath(installed));
    // This script lacks the "exit 0" line of the one in the standard package, so the digest also
    // tells which of the two was taken.
    QCOMPARE(spec.maintenanceDigest(),
             QCryptographicHash::hash("#!/bin/sh\n", QCryptographicHash::Sha256));
    // The installation's own files are not touched.
    QCOMPARE(QFile::permissions(installed), before);
}

void TestPacketSpec::leavesAFolderItDoesNotOwnAlone()
{
    // A data folder that is no absolute path would put "update" in the
    // current directory; nothing there is removed.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The current directory belongs to the whole process. It is put back even after a failed
    // check, and before cleanup() removes the folder it points to.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("update/keep.txt")), "mine"));
    serveSigned(QStringLiteral("/Corvalis.zip"), TestPackages::standardPackage());

    PreparationOptions opts = options();
    // With m_dir as the current directory, "./update" is the very folder that holds keep.txt.
    opts.workBase = QStringLiteral(".");
    PacketSpec spec(opts);
    QVERIFY(prepare(spec, m_server->url(QStringLiteral("/Corvalis.zip"))));
    QVERIFY(!spec.isValid());
    QVERIFY2(spec.error().startsWith(QStringLiteral("Failed to create target folder:")),
             qPrintable(spec.error()));
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("update/keep.txt"))));
    // The folder is refused before anything is downloaded.
    QVERIFY(m_server->requests().isEmpty());
}

void TestPacketSpec::whatStandsInTheWorkFolderPlaceGoes_data()
{
    QTest::addColumn<QString>("link"); // relative to the temporary folder
    QTest::addColumn<QString>("plainFile");

    QTest::newRow("a link named update") << "local data/update"
                                         << "";
    // Through this link "local data/update" is the user's own "elsewhere/update", so clearing old
    // work there would delete a file that is not ours.
    QTest::newRow("a data folder that is a link") << "local data"
                                                  << "";
    QTest::newRow("a plain file named update") << ""
                                               << "local data/update";
}

void TestPacketSpec::whatStandsInTheWorkFolderPlaceGoes()
{
    QFETCH(QString, link);
    QFETCH(QString, plainFile);

    // The link leads to a folder of the user's, with an "update" of its own.
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    // Written in sorted order, since it is compared with a sorted listing below.
    const QStringList mine
        = {elsewhere + QStringLiteral("/keep.txt"), elsewhere + QStringLiteral("/update/keep.txt")};
    for (const QString &path : mine)
        QVERIFY(writeFile(path, "mine"));
    // The data folder has to exist first, because the link or the plain file named "update" is
    // placed inside it.
    QVERIFY(QDir().mkpath(m_workBase));
    if (!link.isEmpty()) {
        // QFile::link() does not replace what exists. For the row "local data" this removes the
        // empty folder made just above; for "local data/update" nothing is there yet and the call
        // changes nothing.
        QDir(m_dir->filePath(link)).removeRecursively();
        QVERIFY(QFile::link(elsewhere, m_dir->filePath(link)));
    }
    if (!plainFile.isEmpty())
        QVERIFY(writeFile(m_dir->filePath(plainFile), "not a folder"));
    serveSigned(QStringLiteral("/Corvalis.zip"), TestPackages::standardPackage());

    PacketSpec spec(options());
    QVERIFY(prepare(spec, m_server->url(QStringLiteral("/Corvalis.zip"))));
    QVERIFY2(spec.isValid(), qPrintable(spec.error()));
    // What a link led to is intact; folders of our own stand in its place.
    QStringList left = filesUnder(elsewhere);
    left.sort();
    QCOMPARE(left, mine);
    for (const QString &path : {m_workBase, m_workBase + QStringLiteral("/update")}) {
        const QFileInfo folder(path);
        // isDir() is also true for a link to a folder, so being a link has to be ruled out as
        // well.
        QVERIFY2(folder.isDir() && !folder.isSymLink(), qPrintable(path));
    }
    QVERIFY(spec.workDir().startsWith(m_workBase + QStringLiteral("/update/")));
}

void TestPacketSpec::versionFileRules_data()
{
    // Empty contents mean that no file is written at all.
    QTest::addColumn<QByteArray>("contents");
    // The value of the "Version" key alone, empty when the file has none.
    QTest::addColumn<QString>("version");
    // The first non-empty string among Software, Corvalis, GuiVersion and Version, in that order.
    QTest::addColumn<QString>("softwareVersion");
    // The start of the expected message; empty when reading must succeed.
    QTest::addColumn<QString>("error");

    QTest::newRow("Software empty, GuiVersion set")
        << QByteArray(R"({"Software": "", "GuiVersion": "1.0.9"})") << ""
        << "1.0.9"
        << "";
    // "Version" serves twice here: as itself and, with the other three missing, as the software
    // version.
    QTest::newRow("only Version") << QByteArray(R"({"Version": "2.0"})") << "2.0"
                                  << "2.0"
                                  << "";
    QTest::newRow("all four: Software first")
        << QByteArray(R"({"Software": "3.1", "Corvalis": "3.0", "GuiVersion": "2.9",)"
                      R"( "Version": "1.0"})")
        << "1.0"
        << "3.1"
        << "";
    QTest::newRow("Corvalis before GuiVersion")
        << QByteArray(R"({"Corvalis": "3.0", "GuiVersion": "2.9"})") << ""
        << "3.0"
        << "";
    // 5 is a JSON number and not a string, so Software is passed over and GuiVersion supplies
    // "1.2".
    QTest::newRow("numbers count as empty")
        << QByteArray(R"({"Software": 5, "GuiVersion": "1.2"})") << ""
        << "1.2"
        << "";
    QTest::newRow("none of the four") << QByteArray(R"({"Product": "Corvalis"})") << ""
                                      << ""
                                      << "The version file does not contain a software version.";
    QTest::newRow("only a number") << QByteArray(R"({"Version": 2})") << ""
                                   << ""
                                   << "The version file does not contain a software version.";
    QTest::newRow("top level not an object")
        << QByteArray(R"(["1.0.9"])") << ""
        << ""
        << "Invalid version file: the top level is not an object";
    // The prefix is enough, because the rest of the message depends on the JSON parser.
    QTest::newRow("broken JSON") << QByteArray("{\"Version\": ") << ""
                                 << ""
                                 << "Invalid version file:";
    QTest::newRow("missing file") << QByteArray() << ""
                                  << ""
                                  << "Cannot open version file:";
    // 64 characters pass; the rows below add a "1" to make 65.
    const QByteArray longest(PacketSpec::maxVersionLength, '9');
    QTest::newRow("version as long as allowed") << QByteArray("{\"Software\": \"" + longest + "\"}")
                                                << "" << QString::fromLatin1(longest) << "";
    QTest::newRow("version one character too long")
        << QByteArray("{\"Software\": \"" + longest + "1\"}") << ""
        << ""
        << "The version in the version file is longer than 64 characters.";
    // The limit holds for "Version" too: a good Software value does not save the file.
    QTest::newRow("Version one character too long")
        << QByteArray("{\"Software\": \"1.0.9\", \"Version\": \"" + longest + "1\"}") << ""
        << ""
        << "The version in the version file is longer than 64 characters.";
    // A valid file, padded past the cap by a key nobody reads.
    QTest::newRow("version file larger than its cap")
        << QByteArray("{\"Software\": \"1.0.9\", \"pad\": \""
                      + QByteArray(int(PacketSpec::maxVersionFileBytes), ' ') + "\"}")
        << ""
        << ""
        << "The version file is larger than 65536 bytes.";
}

void TestPacketSpec::versionFileRules()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, version);
    QFETCH(QString, softwareVersion);
    QFETCH(QString, error);

    const QString path = m_dir->filePath(QStringLiteral("version.json"));
    if (!contents.isEmpty())
        QVERIFY(writeFile(path, contents));
    QString readVersion;
    QString readSoftware;
    QString readError;
    const bool ok = PacketSpec::readVersionFile(path, &readVersion, &readSoftware, &readError);
    // An expected error and a successful read exclude each other, so one comparison covers both
    // directions.
    QCOMPARE(ok, error.isEmpty());
    if (ok) {
        QCOMPARE(readVersion, version);
        QCOMPARE(readSoftware, softwareVersion);
    } else {
        QVERIFY2(readError.startsWith(error), qPrintable(readError));
    }
}

void TestPacketSpec::releaseNoteIsCutAtItsCap_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("shown");

    const int cap = int(PacketSpec::maxReleaseNoteBytes);
    // Comes on top of the cap: a note that was cut is shown as its first 64 KiB followed by this
    // line.
    const QString cutLine
        = QStringLiteral("\n\n[The release note is longer than 64 KiB and was cut here.]");
    QTest::newRow("short") << releaseNoteText.toUtf8() << releaseNoteText;
    QTest::newRow("as long as allowed") << QByteArray(cap, 'a') << QString(cap, QLatin1Char('a'));
    // The smallest note that is cut: one byte goes and the added line appears.
    QTest::newRow("one byte longer")
        << QByteArray(cap + 1, 'a') << QString(cap, QLatin1Char('a')) + cutLine;
    // "更" takes three bytes, of which the cap keeps two: the character goes
    // whole.
    QTest::newRow("a character across the cap")
        << QByteArray(cap - 2, 'a') + QString::fromUtf8("更清晰").toUtf8()
        << QString(cap - 2, QLatin1Char('a')) + cutLine;
    // One line without a break, 128 times the cap. The limit has to hold by bytes, since reading
    // up to a line end would take in the whole file.
    QTest::newRow("a line of 8 MiB")
        << QByteArray(8 * 1024 * 1024, 'x') << QString(cap, QLatin1Char('x')) + cutLine;
}

void TestPacketSpec::releaseNoteIsCutAtItsCap()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, shown);
    const QString path = m_dir->filePath(QStringLiteral("releasenote.txt"));
    QVERIFY(writeFile(path, contents));
    QCOMPARE(PacketSpec::readReleaseNote(path), shown);
}

void TestPacketSpec::applicationFolder_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected"); // relative; empty: refused

    // The top level wins even though a folder also holds a version file.
    QTest::newRow("top level") << QStringList {"version.json", "b/version.json"} << ".";
    QTest::newRow("second of two folders") << QStringList {"a/readme.txt", "b/version.json"} << "b";
    // The files are created with "c" first, so taking "b" shows that the names decide and not the
    // order of creation.
    QTest::newRow("first by name of those holding it")
        << QStringList {"c/version.json", "b/version.json"} << "b";
    // Without a version file anywhere a folder is still returned; the missing file is left for the
    // later step that reads it to report.
    QTest::newRow("none holds it: the first folder") << QStringList {"b/x", "a/y"} << "a";
    QTest::newRow("no folder") << QStringList {"file.txt"} << "";
}

void TestPacketSpec::applicationFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    const QString work = m_dir->filePath(QStringLiteral("work"));
    for (const QString &file : qAsConst(files))
        QVERIFY(writeFile(work + QLatin1Char('/') + file, "{}"));
    QString error;
    const QString found = PacketSpec::locateAppFolder(work, &error);
    if (expected.isEmpty()) {
        QVERIFY(found.isEmpty());
        QCOMPARE(error,
                 QStringLiteral("The update package does not contain an application folder."));
    } else {
        // For "top level" the expected path "work/." is cleaned to "work".
        QCOMPARE(found, QDir::cleanPath(work + QLatin1Char('/') + expected));
    }
}

void TestPacketSpec::maintenanceSearchOrder_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");

    // The four places in the order they are searched. Each row below drops the first candidate of
    // the row before it, so every step of the order is tested.
    const QString appBin = QStringLiteral("pkg/App/bin/maintenance");
    const QString app = QStringLiteral("pkg/App/maintenance");
    const QString rootBin = QStringLiteral("root/bin/maintenance");
    const QString root = QStringLiteral("root/maintenance");
    QTest::newRow("all four") << QStringList {appBin, app, rootBin, root} << appBin;
    QTest::newRow("package folder next") << QStringList {app, rootBin, root} << app;
    QTest::newRow("installation bin next") << QStringList {rootBin, root} << rootBin;
    QTest::newRow("installation root last") << QStringList {root} << root;
    QTest::newRow("none") << QStringList {} << "";
    // Writing "inside" makes "bin/maintenance" a folder. It exists under the right name but is no
    // file, so the search goes on to the installation root.
    QTest::newRow("a folder of that name is no tool")
        << QStringList {appBin + QStringLiteral("/inside"), root} << root;
}

void TestPacketSpec::maintenanceSearchOrder()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    for (const QString &file : qAsConst(present))
        QVERIFY(writeFile(m_dir->filePath(file), "#!/bin/sh\n"));
    // Both folders are passed in, so the program folder set in init() plays no part here.
    const QString found = PacketSpec::findMaintenance(m_dir->filePath(QStringLiteral("pkg/App")),
                                                      m_dir->filePath(QStringLiteral("root")));
    QCOMPARE(found, expected.isEmpty() ? QString() : QDir::cleanPath(m_dir->filePath(expected)));
}

void TestPacketSpec::installRootSkipsABinFolder_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bin") << "opt/corvalis/bin"
                         << "opt/corvalis";
    QTest::newRow("BIN") << "opt/corvalis/BIN"
                         << "opt/corvalis";
    // The slash has to be dropped before the last part is compared, or that part would be empty
    // and not "Bin".
    QTest::newRow("Bin with a trailing slash") << "opt/corvalis/Bin/"
                                               << "opt/corvalis";
    QTest::newRow("other name") << "opt/corvalis/tools"
                                << "opt/corvalis/tools";
    // The whole folder name counts, not its beginning.
    QTest::newRow("binaries is not bin") << "opt/corvalis/binaries"
                                         << "opt/corvalis/binaries";
}

void TestPacketSpec::installRootSkipsABinFolder()
{
    QFETCH(QString, programFolder);
    QFETCH(QString, expected);
    // Replaces the folder set by init(). None of these folders is created, so the result rests on
    // the path alone.
    setApplicationDirOverride(m_dir->filePath(programFolder));
    QCOMPARE(PacketSpec::installRoot(), QDir::cleanPath(m_dir->filePath(expected)));
}

void TestPacketSpec::newestUpdaterIsTaken()
{
    const QString app = m_dir->filePath(QStringLiteral("App"));
    // The folder does not exist yet: no updater is an empty result, not a failure.
    QCOMPARE(PacketSpec::findUpdater(app), QString());

    // Sets the modification time explicitly, because files written moments apart may carry the
    // same one. setFileTime() needs an open file, and ReadWrite opens it without emptying it.
    const auto stamp = [](const QString &path, const QDateTime &when) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite)
            && file.setFileTime(when, QFileDevice::FileModificationTime);
    };
    const QDateTime older(QDate(2024, 1, 1), QTime(10, 0));
    const QDateTime newer(QDate(2024, 6, 1), QTime(10, 0));

    // Beside the application only: that one.
    QVERIFY(writeFile(app + QStringLiteral("/Updater"), "u"));
    // 1 July 2024, later than both times used in the updater folder below, so that folder's
    // precedence cannot be put down to age.
    QVERIFY(stamp(app + QStringLiteral("/Updater"), newer.addDays(30)));
    QCOMPARE(PacketSpec::findUpdater(app), app + QStringLiteral("/Updater"));

    // The updater folder comes first, and there the newest one.
    QVERIFY(writeFile(app + QStringLiteral("/updater/Updater_1"), "1"));
    QVERIFY(writeFile(app + QStringLiteral("/updater/Updater_2"), "2"));
    // Keeps the time of writing and is therefore the newest file in the folder. It must still not
    // be taken, so the name counts before the time.
    QVERIFY(writeFile(app + QStringLiteral("/updater/notes.txt"), "n"));
    QVERIFY(stamp(app + QStringLiteral("/updater/Updater_1"), older));
    QVERIFY(stamp(app + QStringLiteral("/updater/Updater_2"), newer));
    QCOMPARE(PacketSpec::findUpdater(app), app + QStringLiteral("/updater/Updater_2"));
    // 2 June against 1 June for Updater_2: the choice changes with the time alone, so it does not
    // follow the number in the name.
    QVERIFY(stamp(app + QStringLiteral("/updater/Updater_1"), newer.addDays(1)));
    QCOMPARE(PacketSpec::findUpdater(app), app + QStringLiteral("/updater/Updater_1"));
}

// Provides a main() with a QCoreApplication, whose event loop the spies and queued signals need,
// and no GUI. The .moc file is included because the Q_OBJECT classes are defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestPacketSpec)
#include "tst_packetspec.moc"
