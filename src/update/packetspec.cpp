#include "packetspec.h"

#include "configdir.h"
#include "filedigest.h"
#include "updatefilenames.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace Update {

namespace {

// Fixed local names: nothing in the address decides where a file lands.
const char packageFileName[] = "update.zip";
const char signatureFileName[] = "update.zip.sig";
constexpr qint64 maxSignatureBytes = 4096;
// An error page is read for the error it ends with, but only this far.
constexpr qint64 maxErrorPageBytes = 64 * 1024;
constexpr int maxRedirects = 10;
constexpr qint64 readBufferBytes = 256 * 1024;

// Cleaned paths use forward slashes and hold no "." or ".." parts where these can be resolved.
// inspect() relies on that when it compares a tool's path with the work folder as plain text.
QString joined(const QString &folder, const QString &name)
{
    return QDir::cleanPath(QDir(folder).filePath(name));
}

// The signature is published beside the package: the same address with
// ".sig" appended to its path, the query kept.
QUrl signatureUrlFor(const QUrl &packageUrl)
{
    // A path of /p/update.zip with the query k=1 becomes /p/update.zip.sig with k=1. The path is
    // read decoded and set in DecodedMode, so a literal percent sign in it is not taken for the
    // start of an escape.
    QUrl url = packageUrl;
    url.setPath(packageUrl.path(QUrl::FullyDecoded) + QStringLiteral(".sig"), QUrl::DecodedMode);
    return url;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// As Qt's own policy: http and https only, and never from https to http.
bool isNoLessSafeRedirect(const QUrl &from, const QUrl &to)
{
    const QString scheme = to.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && from.scheme().toLower() == QLatin1String("http");
}

// Qt wants a reply released through deleteLater(), since events for it may still be pending. If
// the worker's event loop does not run again, the manager, as the reply's parent, deletes it.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Removes `path` when it is a link (to anything) or anything else that is
// not a folder.
void removeIfNotAFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(path);
}

void makeExecutable(const QString &path)
{
    // setPermissions() replaces the whole set, so the present bits are read first and the execute
    // bits added. Passing the execute bits alone would take away read access.
    QFile::setPermissions(path,
                          QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace

PacketSpec::PacketSpec(QObject *parent)
    : PacketSpec(PreparationOptions(), parent)
{
}

// The options are copied into a const member, so the worker can read them without the mutex.
PacketSpec::PacketSpec(const PreparationOptions &options, QObject *parent)
    : QThread(parent)
    , m_options(options)
{
}

PacketSpec::~PacketSpec()
{
    // The request has to come before the wait, or the wait could last for the rest of the
    // download. The wait itself is needed because run() uses the members that are destroyed after
    // this body.
    requestInterruption();
    wait();
}

void PacketSpec::start(const QString &url)
{
    // A run still in progress would store its own result over the new one, and QThread::start()
    // does nothing while the thread runs. The caller is blocked until that run ends; it is not
    // interrupted.
    wait();
    reset();
    {
        // The address goes in after reset(), which clears it too. A slot called directly by the
        // validChanged of reset() therefore still sees an empty url().
        QMutexLocker locker(&m_mutex);
        m_result.url = url;
    }
    // The qualified name is needed: start(const QString &) hides the overload of the base class.
    QThread::start(QThread::InheritPriority);
}

void PacketSpec::reset()
{
    {
        QMutexLocker locker(&m_mutex);
        m_result = Result();
    }
    // Emitted after the lock is released. The mutex is not recursive, so a directly connected slot
    // that calls a getter would otherwise deadlock.
    emit validChanged();
}

PacketSpec::Result PacketSpec::result() const
{
    // Hands out a copy, so callers hold no reference into data that the worker replaces. Two
    // getter calls take two separate snapshots, which surely belong together only while no
    // preparation runs.
    QMutexLocker locker(&m_mutex);
    return m_result;
}

bool PacketSpec::isValid() const
{
    return result().valid;
}
QString PacketSpec::url() const
{
    return result().url;
}
QString PacketSpec::packagePath() const
{
    return result().packagePath;
}
QString PacketSpec::workDir() const
{
    return result().workDir;
}
QString PacketSpec::appFolder() const
{
    return result().appFolder;
}
QString PacketSpec::versionFilePath() const
{
    return result().versionFilePath;
}
QString PacketSpec::releaseNotePath() const
{
    return result().releaseNotePath;
}
QString PacketSpec::updaterPath() const
{
    return result().updaterPath;
}
QString PacketSpec::maintenancePath() const
{
    return result().maintenancePath;
}
QByteArray PacketSpec::maintenanceDigest() const
{
    return result().maintenanceDigest;
}
QString PacketSpec::version() const
{
    return result().version;
}
QString PacketSpec::softwareVersion() const
{
    return result().softwareVersion;
}
QString PacketSpec::releaseNote() const
{
    return result().releaseNote;
}
QString PacketSpec::error() const
{
    return result().error;
}

QString PacketSpec::updatePlatformName()
{
    return Platform::updatePlatformName();
}

QString PacketSpec::installRoot()
{
    // A program in /opt/app/bin gives /opt/app, and one in /opt/app gives /opt/app itself. Only
    // the last folder name is compared, so a "bin" further up the path changes nothing.
    const QFileInfo programFolder(QDir::cleanPath(QFileInfo(applicationDir()).absoluteFilePath()));
    if (programFolder.fileName().compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0)
        return QDir::cleanPath(programFolder.absolutePath());
    return QDir::cleanPath(programFolder.absoluteFilePath());
}

void PacketSpec::run()
{
    // The work is done on a local copy and the mutex is held only to read the address and to store
    // the end result. Getters thus never wait for a download and never see a half-filled result.
    Result r;
    {
        QMutexLocker locker(&m_mutex);
        r.url = m_result.url;
    }
    r.valid = prepare(r);
    if (!r.valid) {
        // Nothing of a refused package stays on disk: not the download, not
        // what was unpacked.
        if (!r.workDir.isEmpty())
            QDir(r.workDir).removeRecursively();
        // Starting from an empty Result drops every path and version found before the failure. The
        // work folder's name is kept although the folder itself has just been removed.
        Result failed;
        failed.url = r.url;
        failed.workDir = r.workDir;
        failed.error = r.error;
        r = failed;
    }
    {
        // Stored before the signals go out, so a receiver that calls the getters finds the final
        // values. The signals are emitted on the worker thread, so receivers living in another
        // thread get them queued by default.
        QMutexLocker locker(&m_mutex);
        m_result = r;
    }
    emit statusChanged(r.valid ? tr("Update package is ready.") : r.error);
    emit validChanged();
}

bool PacketSpec::prepare(Result &r)
{
    const QString base = m_options.workBase.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        : m_options.workBase;
    const QString updateRoot = joined(base, QStringLiteral("update"));
    const QString workDir = joined(updateRoot, QUuid::createUuid().toString(QUuid::WithoutBraces));
    emit statusChanged(tr("Preparing update package..."));
    // Without a data folder "update" would name a folder of the current
    // directory, which is not ours to remove.
    if (!QDir::isAbsolutePath(base)) {
        r.error = tr("Failed to create target folder: %1").arg(workDir);
        return false;
    }
    // Only the newest work folder is kept. A link in the place of the data
    // folder or of "update" goes as a link: what it leads to is not ours to
    // clear. A plain file named "update" goes too, or no update could ever
    // be prepared again.
    removeIfNotAFolder(base);
    removeIfNotAFolder(updateRoot);
    QDir(updateRoot).removeRecursively();
    if (!QDir().mkpath(workDir)) {
        r.error = tr("Failed to create target folder: %1").arg(workDir);
        return false;
    }
    r.workDir = workDir;

    QByteArray verifiedPackage;
    if (!r.url.isEmpty()) {
        const QUrl url = QUrl(r.url, QUrl::TolerantMode);
        if (!url.isValid()) {
            r.error = tr("Invalid update URL: %1").arg(r.url);
            return false;
        }
        // Only zip archives can be unpacked: anything else is refused before
        // it is fetched.
        const QString name = url.fileName(QUrl::FullyDecoded);
        if (!name.isEmpty() && !name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
            r.error = tr("Unsupported update package format: %1").arg(url.path());
            return false;
        }
        if (!fetchAndVerify(url, r, &verifiedPackage))
            return false;
    }
    if (r.packagePath.isEmpty()) {
        r.error = tr("No update package selected.");
        return false;
    }

    emit statusChanged(tr("Extracting update package..."));
    QHash<QString, QByteArray> unpackedDigests;
    if (!extract(verifiedPackage, r.workDir, &unpackedDigests, &r.error))
        return false;
    return inspect(r, unpackedDigests);
}

bool PacketSpec::fetchAndVerify(const QUrl &url, Result &r, QByteArray *verifiedPackage)
{
    // Tested before any transfer: without a key no package could be accepted, so nothing is
    // fetched.
    if (m_options.publicKey.isEmpty()) {
        r.error = tr("No public key for checking update packages is built into this program.");
        return false;
    }

    emit statusChanged(tr("Downloading update package..."));
    // Created here rather than as a member because it must belong to the thread that uses it. The
    // PacketSpec object itself lives in the thread that created it, not in the worker.
    QNetworkAccessManager manager;
    const QString packagePath = joined(r.workDir, QLatin1String(packageFileName));
    if (!download(manager, url, packagePath, m_options.maxPackageBytes, &r.error))
        return false;

    const QString signaturePath = joined(r.workDir, QLatin1String(signatureFileName));
    QString signatureError;
    // The signature's error goes into a text of its own, so the message can say which of the two
    // downloads failed.
    if (!download(manager, signatureUrlFor(url), signaturePath, maxSignatureBytes,
                  &signatureError)) {
        r.error
            = tr("The update package signature could not be downloaded: %1").arg(signatureError);
        return false;
    }

    emit statusChanged(tr("Verifying update package..."));
    // A signature file that cannot be opened is not reported here. Its contents stay empty and go
    // on to the check, where Valid is the only result that lets the package through.
    QByteArray signatureContents;
    QFile signatureFile(signaturePath);
    if (signatureFile.open(QIODevice::ReadOnly))
        signatureContents = signatureFile.readAll();
    // Checked and unpacked from this one copy: whatever happens to the file
    // in between, what is unpacked is what was checked.
    QFile packageFile(packagePath);
    if (!packageFile.open(QIODevice::ReadOnly)) {
        r.error = tr("Cannot read update package: %1").arg(packageFile.errorString());
        return false;
    }
    *verifiedPackage = packageFile.readAll();
    // readAll() returns what it has read so far when a read fails, so the error state is what
    // tells a complete copy from a cut one. The copy can be as large as maxPackageBytes and is
    // held until prepare() returns.
    if (packageFile.error() != QFileDevice::NoError) {
        r.error = tr("Cannot read update package: %1").arg(packageFile.errorString());
        return false;
    }
    const SignatureCheck check = verifyPackageSignature(
        *verifiedPackage, decodeSignatureFile(signatureContents), m_options.publicKey);
    // packagePath is set for Valid alone, so a path in the result names a package that passed. The
    // bytes have been handed out by now in every case, so the caller must go by the return value.
    switch (check) {
    case SignatureCheck::Valid:
        r.packagePath = packagePath;
        return true;
    case SignatureCheck::NoKey:
        r.error = tr("No public key for checking update packages is built into this program.");
        break;
    case SignatureCheck::BadKey:
        r.error = tr("The public key for checking update packages is not usable.");
        break;
    case SignatureCheck::BadSignature:
        r.error = tr("The update package signature has the wrong form or length.");
        break;
    case SignatureCheck::Mismatch:
        r.error = tr("The update package does not match its signature.");
        break;
    }
    return false;
}

bool PacketSpec::download(QNetworkAccessManager &manager, const QUrl &url, const QString &target,
                          qint64 maxBytes, QString *error)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }

    // Redirects are followed here rather than by Qt: a request Qt makes for
    // a redirect does not keep the reply's read buffer bound, and an
    // endless answer behind a redirect would grow the program without
    // limit. Each hop is a request of its own with every setting below.
    QUrl current = url;
    for (int redirects = 0;; ++redirects) {
        QUrl next;
        if (!fetch(manager, current, file, maxBytes, &next, error)) {
            file.cancelWriting();
            return false;
        }
        if (next.isEmpty())
            break;
        if (redirects == maxRedirects) {
            *error = tr("The update server redirected more than %1 times.").arg(maxRedirects);
            file.cancelWriting();
            return false;
        }
        if (!isNoLessSafeRedirect(current, next)) {
            *error = tr("The update server redirected to a less safe address: only http and "
                        "https are followed, and never from https to http.");
            file.cancelWriting();
            return false;
        }
        current = next;
    }
    if (file.commit())
        return true;
    *error = file.errorString();
    return false;
}

bool PacketSpec::fetch(QNetworkAccessManager &manager, const QUrl &url, QSaveFile &file,
                       qint64 maxBytes, QUrl *redirect, QString *error)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // The bytes are signed as they are stored: nothing is to be decoded, and
    // Qt's own gzip decoding would inflate a small answer in memory without
    // limit. Asking for the identity encoding turns that decoding off.
    request.setRawHeader("Accept-Encoding", "identity");
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(manager.get(request));
    // The network is read no faster than the file is written.
    reply->setReadBufferSize(readBufferBytes);

    enum class Stop { None, TooLarge, Stalled, Interrupted, WriteFailed, EndlessErrorPage };
    Stop stop = Stop::None;
    qint64 received = 0;
    qint64 dropped = 0;
    const auto stopWith = [&](Stop why) {
        if (stop == Stop::None)
            stop = why;
        reply->abort();
    };
    // Only the body of a successful answer is the package; an error page
    // or the body of a redirect is read and dropped.
    const auto isPackageBody = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return !status.isValid() || status.toInt() == 200;
    };
    const auto take = [&] {
        if (!reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || stop != Stop::None)
            return;
        if (!isPackageBody()) {
            // Every byte keeps the stall timer quiet, so an error page that
            // never ends would hold the preparation for good.
            dropped += chunk.size();
            if (dropped > maxErrorPageBytes)
                stopWith(Stop::EndlessErrorPage);
            return;
        }
        received += chunk.size();
        if (received > maxBytes)
            stopWith(Stop::TooLarge);
        else if (file.write(chunk) != chunk.size())
            stopWith(Stop::WriteFailed);
    };

    QEventLoop loop;
    QTimer stallTimer;
    stallTimer.setSingleShot(true);
    stallTimer.setInterval(m_options.stallTimeoutMs);
    QTimer interruptionPoll;
    interruptionPoll.setInterval(50);
    connect(&stallTimer, &QTimer::timeout, &loop, [&] { stopWith(Stop::Stalled); });
    connect(&interruptionPoll, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested())
            stopWith(Stop::Interrupted);
    });
    connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (isPackageBody() && length.isValid() && length.toLongLong() > maxBytes)
            stopWith(Stop::TooLarge);
    });
    connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        stallTimer.start();
        take();
    });
    connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
            [&](qint64 bytesReceived, qint64 bytesTotal) {
                stallTimer.start();
                // Counted as it arrives, before it is read.
                if (isPackageBody() && bytesReceived > maxBytes)
                    stopWith(Stop::TooLarge);
                emit downloadProgress(bytesReceived, bytesTotal);
            });
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    stallTimer.start();
    interruptionPoll.start();
    if (!reply->isFinished())
        loop.exec();
    take();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    switch (stop) {
    case Stop::TooLarge:
        *error = tr("The download is larger than the limit of %1 bytes.").arg(maxBytes);
        return false;
    case Stop::Stalled:
        *error = tr("The update server sent nothing for %1 seconds.")
                     .arg(m_options.stallTimeoutMs / 1000.0);
        return false;
    case Stop::Interrupted:
        *error = tr("The update preparation was interrupted.");
        return false;
    case Stop::WriteFailed:
        *error = file.errorString();
        return false;
    case Stop::EndlessErrorPage:
        *error = tr("The update server answered with HTTP status %1.").arg(status.toInt());
        return false;
    case Stop::None:
        break;
    }
    if (reply->error() != QNetworkReply::NoError) {
        *error = reply->errorString();
        return false;
    }
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status.isValid() && isRedirectStatus(status.toInt()) && !location.isEmpty()) {
        *redirect = url.resolved(location);
        return true;
    }
    if (status.isValid() && status.toInt() != 200) {
        *error = tr("The update server answered with HTTP status %1.").arg(status.toInt());
        return false;
    }
    return true;
}

bool PacketSpec::extract(const QByteArray &verifiedPackage, const QString &targetFolder,
                         QHash<QString, QByteArray> *digests, QString *error)
{
    if (!QDir().mkpath(targetFolder)) {
        *error = tr("Failed to create target folder: %1").arg(targetFolder);
        return false;
    }
    using Platform::UnpackResult;
    QBuffer source;
    source.setData(verifiedPackage);
    const UnpackResult unpacked
        = Platform::unpackZipArchive(&source, targetFolder, m_options.unpackLimits,
                                     [this] { return isInterruptionRequested(); });
    switch (unpacked.status) {
    case UnpackResult::Unpacked:
        *digests = unpacked.digests;
        return true;
    case UnpackResult::CannotOpen:
        *error = tr("Cannot open update package: %1").arg(unpacked.detail);
        break;
    case UnpackResult::UnsafeEntry:
        *error = tr("Unsafe entry in update package: %1").arg(unpacked.detail);
        break;
    case UnpackResult::TooManyEntries:
        *error = tr("The update package has more than %1 entries.").arg(unpacked.detail);
        break;
    case UnpackResult::TooLarge:
        *error = tr("The update package unpacks to more than %1 bytes.").arg(unpacked.detail);
        break;
    case UnpackResult::Corrupt:
        *error = tr("The update package is damaged: %1").arg(unpacked.detail);
        break;
    case UnpackResult::WriteFailed:
        *error = tr("Failed to write %1").arg(unpacked.detail);
        break;
    case UnpackResult::Interrupted:
        *error = tr("The update preparation was interrupted.");
        break;
    }
    return false;
}

bool PacketSpec::inspect(Result &r, const QHash<QString, QByteArray> &unpackedDigests)
{
    r.appFolder = locateAppFolder(r.workDir, &r.error);
    if (r.appFolder.isEmpty())
        return false;
    r.versionFilePath = joined(r.appFolder, QStringLiteral("version.json"));
    r.releaseNotePath = joined(r.appFolder, QStringLiteral("releasenote.txt"));
    if (!readVersionFile(r.versionFilePath, &r.version, &r.softwareVersion, &r.error))
        return false;

    r.releaseNote = readReleaseNote(r.releaseNotePath);

    r.maintenancePath = findMaintenance(r.appFolder, installRoot());
    r.updaterPath = findUpdater(r.appFolder);
    if (r.maintenancePath.isEmpty()) {
        r.error = tr("maintenance executable was not found.");
        return false;
    }
    // Archives made elsewhere carry no execute bits; the package's own
    // programs get them, the installation's are left as they are. The
    // hand-over runs the tool only while it still has the digest taken here.
    const QString workPrefix = r.workDir + QLatin1Char('/');
    if (r.maintenancePath.startsWith(workPrefix)) {
        makeExecutable(r.maintenancePath);
        r.maintenanceDigest = unpackedDigests.value(r.maintenancePath);
    } else {
        r.maintenanceDigest = Platform::regularFileSha256(r.maintenancePath);
    }
    if (r.maintenanceDigest.isEmpty()) {
        r.error = tr("The maintenance tool %1 cannot be read.").arg(r.maintenancePath);
        return false;
    }
    if (!r.updaterPath.isEmpty())
        makeExecutable(r.updaterPath);
    return true;
}

QString PacketSpec::locateAppFolder(const QString &workDir, QString *error)
{
    const QDir dir(workDir);
    if (QFileInfo(dir.filePath(QStringLiteral("version.json"))).isFile())
        return QDir::cleanPath(dir.absolutePath());
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders) {
        if (QFileInfo(QDir(folder.absoluteFilePath()).filePath(QStringLiteral("version.json")))
                .isFile())
            return QDir::cleanPath(folder.absoluteFilePath());
    }
    // This folder is known to lack version.json. Returning it makes readVersionFile() fail next,
    // with an error that names the expected path.
    if (!folders.isEmpty())
        return QDir::cleanPath(folders.first().absoluteFilePath());
    *error = tr("The update package does not contain an application folder.");
    return QString();
}

QString PacketSpec::softwareVersionOf(const QJsonObject &versionFile)
{
    // A value that is not a string reads as empty and is passed over: with "Software" as the
    // number 2 and "Version" as "1.4" the result is "1.4".
    for (const char *key : {"Software", "Corvalis", "GuiVersion", "Version"}) {
        const QString value = versionFile.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

bool PacketSpec::readVersionFile(const QString &path, QString *version, QString *softwareVersion,
                                 QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = tr("Cannot open version file: %1").arg(path);
        return false;
    }
    const QByteArray contents = file.read(maxVersionFileBytes + 1);
    if (contents.size() > maxVersionFileBytes) {
        *error = tr("The version file is larger than %1 bytes.").arg(maxVersionFileBytes);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = tr("Invalid version file: %1").arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        *error = tr("Invalid version file: %1").arg(tr("the top level is not an object"));
        return false;
    }
    const QJsonObject object = document.object();
    *version = object.value(QLatin1String("Version")).toString();
    *softwareVersion = softwareVersionOf(object);
    if (version->isEmpty() && softwareVersion->isEmpty()) {
        *error = tr("The version file does not contain a software version.");
        return false;
    }
    if (version->size() > maxVersionLength || softwareVersion->size() > maxVersionLength) {
        *error = tr("The version in the version file is longer than %1 characters.")
                     .arg(maxVersionLength);
        return false;
    }
    return true;
}

QString PacketSpec::readReleaseNote(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QByteArray bytes = file.read(maxReleaseNoteBytes + 1);
    if (bytes.size() <= maxReleaseNoteBytes)
        return QString::fromUtf8(bytes);
    // A character cut in two at the cap is held back by the decoder, not
    // shown as a replacement mark.
    const std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForName("UTF-8")->makeDecoder());
    return decoder->toUnicode(bytes.left(int(maxReleaseNoteBytes))) + QStringLiteral("\n\n")
        + tr("[The release note is longer than %1 KiB and was cut here.]")
              .arg(maxReleaseNoteBytes / 1024);
}

QString PacketSpec::findMaintenance(const QString &appFolder, const QString &installRoot)
{
    const QString name = Platform::maintenanceToolFileName();
    // The package's own tool comes before the installed one, so an installed copy is used only
    // when the package brings none.
    const QStringList candidates = {
        joined(appFolder, QStringLiteral("bin/") + name),
        joined(appFolder, name),
        joined(installRoot, QStringLiteral("bin/") + name),
        joined(installRoot, name),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

QString PacketSpec::findUpdater(const QString &appFolder)
{
    // The "updater" folder wins as soon as it holds a match, even if appFolder has a newer one. A
    // missing folder simply lists nothing.
    for (const QString &folder : {joined(appFolder, QStringLiteral("updater")), appFolder}) {
        const QFileInfoList matches
            = QDir(folder).entryInfoList(Platform::updaterNameFilters(), QDir::Files, QDir::Time);
        if (!matches.isEmpty())
            return QDir::cleanPath(matches.first().absoluteFilePath());
    }
    return QString();
}

} // namespace Update
