#pragma once

// Update packages made in the test: zip archives written with KZip or byte
// by byte (for archives KZip will not write), signed with an Ed25519 key
// pair generated for the run, and a self-signed TLS identity for a local
// https server.

#include <QByteArray>
#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QVector>

#include <sys/types.h>

#include <memory>

namespace TestPackages {

struct Entry
{
    QString path;
    QByteArray data;
    mode_t mode = 0100644;
    QDateTime modified = QDateTime();
};

// A zip archive of `entries` written by KZip.
QByteArray zipWithKZip(const QVector<Entry> &entries);

// A complete package: "<top>/version.json" with the given software version,
// a release note, "bin/maintenance" and "updater/Updater_1". An empty `top`
// puts them at the archive's top level.
QVector<Entry> standardEntries(const QString &softwareVersion = QStringLiteral("1.0.9"),
                               const QString &top = QStringLiteral("Corvalis"));
QByteArray standardPackage(const QString &softwareVersion = QStringLiteral("1.0.9"));

// One entry of an archive written byte by byte: the name as recorded, the
// Unix mode, and sizes that may lie.
struct RawEntry
{
    QByteArray name;
    QByteArray content; // what the entry really holds (before deflating)
    quint32 mode = 0100644;
    bool deflate = false;
    qint64 declaredSize = -1; // -1: the true size
};
QByteArray rawZip(const QVector<RawEntry> &entries);

// An Ed25519 key pair made for this run.
class Signer
{
public:
    Signer();
    ~Signer();
    Signer(const Signer &) = delete;
    Signer &operator=(const Signer &) = delete;

    QByteArray publicKey() const; // 32 raw bytes
    QByteArray sign(const QByteArray &data) const; // 64 raw bytes

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

// A certificate for 127.0.0.1 signed by itself, with its private key.
struct TlsIdentity
{
    QSslCertificate certificate;
    QSslKey key;
};
TlsIdentity makeTlsIdentity();

} // namespace TestPackages
