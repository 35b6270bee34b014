#pragma once

// The update package thread: downloads the package named by an address into
// a fresh work folder, checks its signature, unpacks it, finds the
// application folder with its version file and release note, and locates
// the maintenance tool and the optional updater.

#include "packagesignature.h"
#include "zipunpack.h"

#include <QMutex>
#include <QString>
#include <QThread>

class QJsonObject;
class QNetworkAccessManager;
class QSaveFile;
class QUrl;

namespace Update {

// How a preparation fetches and checks a package; the defaults are the
// program's own.
struct PreparationOptions
{
    // The key every package must be signed with (32 raw bytes); empty
    // refuses every package.
    QByteArray publicKey = builtInUpdatePublicKey();
    // Where the "update" folder goes; empty: the application's local data
    // folder.
    QString workBase;
    // A transfer that delivers nothing for this long is given up.
    int stallTimeoutMs = 30000;
    qint64 maxPackageBytes = qint64(512) * 1024 * 1024;
    Platform::UnpackLimits unpackLimits;
};

class PacketSpec : public QThread
{
    Q_OBJECT

public:
    explicit PacketSpec(QObject *parent = nullptr);
    explicit PacketSpec(const PreparationOptions &options, QObject *parent = nullptr);
    // Interrupts a running preparation and waits for it.
    ~PacketSpec() override;

    // Waits for a running preparation, resets, and prepares the package at
    // `url` in the thread.
    void start(const QString &url);
    // Clears every result and reports that through validChanged.
    void reset();

    // The results; complete once validChanged has reported the end.
    bool isValid() const;
    QString url() const;
    QString packagePath() const;
    QString workDir() const;
    QString appFolder() const;
    QString versionFilePath() const;
    QString releaseNotePath() const;
    QString updaterPath() const;
    QString maintenancePath() const;
    // The SHA-256 of the maintenance tool as it was found: for a tool of the
    // package, of the bytes unpacked from the verified archive.
    QByteArray maintenanceDigest() const;
    QString version() const;
    QString softwareVersion() const;
    QString releaseNote() const;
    QString error() const;

    // The platform folder of the package address.
    static QString updatePlatformName();
    // The running program's folder, or its parent when that is named "bin"
    // in any letter case.
    static QString installRoot();

    // The folder of the unpacked tree that holds "version.json": the work
    // folder itself, else its first sub-folder by name that holds it, else
    // its first sub-folder; empty with `error` set when it has none.
    static QString locateAppFolder(const QString &workDir, QString *error);
    // The first non-empty text of "Software", "Corvalis", "GuiVersion" and
    // "Version".
    static QString softwareVersionOf(const QJsonObject &versionFile);
    // Far above any real one: a version file, a version text and a release
    // note beyond these come from a broken or hostile package, and would
    // hold the dialog for minutes.
    static constexpr qint64 maxVersionFileBytes = 64 * 1024;
    static constexpr int maxVersionLength = 64;
    static constexpr qint64 maxReleaseNoteBytes = 64 * 1024;

    // Reads "Version" and the software version; false with `error` set.
    static bool readVersionFile(const QString &path, QString *version, QString *softwareVersion,
                                QString *error);
    // The release note as UTF-8 text, cut at maxReleaseNoteBytes with a line
    // that says so; empty when it cannot be read.
    static QString readReleaseNote(const QString &path);
    // The first maintenance tool of: appFolder/bin, appFolder,
    // installRoot/bin, installRoot; empty when none is there.
    static QString findMaintenance(const QString &appFolder, const QString &installRoot);
    // The most recently modified updater in appFolder/updater, else in
    // appFolder; empty when there is none.
    static QString findUpdater(const QString &appFolder);

signals:
    void validChanged();
    void statusChanged(const QString &status);
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

protected:
    void run() override;

private:
    struct Result
    {
        bool valid = false;
        QString url;
        QString packagePath;
        QString workDir;
        QString appFolder;
        QString versionFilePath;
        QString releaseNotePath;
        QString updaterPath;
        QString maintenancePath;
        QByteArray maintenanceDigest;
        QString version;
        QString softwareVersion;
        QString releaseNote;
        QString error;
    };

    Result result() const;
    bool prepare(Result &r);
    bool fetchAndVerify(const QUrl &url, Result &r, QByteArray *verifiedPackage);
    bool download(QNetworkAccessManager &manager, const QUrl &url, const QString &target,
                  qint64 maxBytes, QString *error);
    // One request: a package body goes to `file`; a redirect sets
    // `redirect` to where it leads.
    bool fetch(QNetworkAccessManager &manager, const QUrl &url, QSaveFile &file, qint64 maxBytes,
               QUrl *redirect, QString *error);
    bool extract(const QByteArray &verifiedPackage, const QString &targetFolder,
                 QHash<QString, QByteArray> *digests, QString *error);
    bool inspect(Result &r, const QHash<QString, QByteArray> &unpackedDigests);

    const PreparationOptions m_options;
    mutable QMutex m_mutex;
    Result m_result;
};

} // namespace Update
