/*
 * Builds zip archives in memory, signs bytes with a throwaway key and creates a short-lived
 * certificate for a local server. One archive writer goes through KZip; the other assembles
 * headers by hand, collecting the central directory beside the entries and appending it at the
 * end. The signing and certificate parts use OpenSSL objects that are freed here, while callers
 * receive plain Qt values. An archive that cannot be opened, a failed signature or a missing key
 * shows up as an empty result, so callers have to check for that.
 */
#include "testpackages.h"

#include <KZip>

#include <QBuffer>
#include <QtEndian>

#include <utility>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace TestPackages {

QByteArray zipWithKZip(const QVector<Entry> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    KZip zip(&buffer);
    if (!zip.open(QIODevice::WriteOnly))
        return QByteArray();
    for (const Entry &entry : entries) {
        // Entries without a time take the current one, so two archives built from equal entries
        // may differ in their bytes.
        const QDateTime when
            = entry.modified.isValid() ? entry.modified : QDateTime::currentDateTime();
        // The file type bits of the mode choose the kind of entry: 0120777 masked with 0170000 is
        // 0120000, a symbolic link whose target is the data. 0040755 gives a directory, whose data
        // is ignored, and 0100644 falls through to a regular file.
        if ((entry.mode & 0170000) == 0120000)
            zip.writeSymLink(entry.path, QString::fromUtf8(entry.data), QString(), QString(),
                             entry.mode, when, when, when);
        else if ((entry.mode & 0170000) == 0040000)
            zip.writeDir(entry.path, QString(), QString(), entry.mode, when, when, when);
        else
            zip.writeFile(entry.path, entry.data, entry.mode, QString(), QString(), when, when,
                          when);
    }
    // Closing writes the central directory into the buffer, so the bytes are a complete archive
    // only after this.
    zip.close();
    return bytes;
}

QVector<Entry> standardEntries(const QString &softwareVersion, const QString &top)
{
    const QString prefix = top.isEmpty() ? QString() : top + QLatin1Char('/');
    // Both markers in version.json are "%1", so a single arg() fills them with the same version.
    return {
        {prefix + QStringLiteral("version.json"),
         QStringLiteral("{\"Version\": \"%1\", \"Software\": \"%1\"}")
             .arg(softwareVersion)
             .toUtf8()},
        {prefix + QStringLiteral("releasenote.txt"),
         QStringLiteral("Faster readings.\nGrößere Schrift, 更清晰.\n").toUtf8()},
        {prefix + QStringLiteral("bin/maintenance"), QByteArrayLiteral("#!/bin/sh\nexit 0\n"),
         0100755},
        {prefix + QStringLiteral("updater/Updater_1"), QByteArrayLiteral("#!/bin/sh\nexit 0\n"),
         0100755},
    };
}

// Keep the returned bytes and sign those: a second call may carry other timestamps and no longer
// fit the signature.
QByteArray standardPackage(const QString &softwareVersion)
{
    return zipWithKZip(standardEntries(softwareVersion));
}

namespace {

// The CRC-32 that zip uses, worked out bit by bit without a table. Subtracting the low bit from
// zero gives a mask of all ones or all zeros, so the polynomial is applied only when that bit is
// set. Empty data gives 0.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// qCompress gives a 4-byte length, a zlib header and an Adler trailer
// around the raw deflate stream a zip entry holds.
QByteArray rawDeflate(const QByteArray &data)
{
    const QByteArray compressed = qCompress(data, 9);
    // Skips 4 + 2 bytes in front and drops 4 at the end, 10 in total: 30 compressed bytes leave
    // 20.
    return compressed.mid(6, compressed.size() - 10);
}

// Zip fields are little-endian whatever the host: 0x1234 is appended as 34 12.
void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

// Names, modes and declared sizes are written without any check, so an archive can contradict
// itself. The timestamp is fixed, which makes the headers repeatable for equal entries.
QByteArray rawZip(const QVector<RawEntry> &entries)
{
    // 2024-03-15 12:00:00 in the DOS form of zip headers.
    const quint16 dosTime = quint16(12 << 11);
    // Years count from 1980, so this is 44 << 9 | 3 << 5 | 15 = 22639.
    const quint16 dosDate = quint16(((2024 - 1980) << 9) | (3 << 5) | 15);

    QByteArray out;
    QByteArray central;
    for (const RawEntry &entry : entries) {
        const QByteArray stored = entry.deflate ? rawDeflate(entry.content) : entry.content;
        const quint32 crc = crc32(entry.content);
        // Only the uncompressed size can be overridden, and both headers then carry it. With 10
        // bytes of content and declaredSize 5 they say 5, while the CRC and the stored size remain
        // true.
        const quint32 size
            = quint32(entry.declaredSize < 0 ? entry.content.size() : entry.declaredSize);
        const quint16 method = entry.deflate ? 8 : 0;
        // Taken before the local header is appended, because the central record must point at that
        // header's first byte.
        const quint32 offset = quint32(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, method);
        put16(out, dosTime);
        put16(out, dosDate);
        put32(out, crc);
        put32(out, quint32(stored.size()));
        put32(out, size);
        put16(out, quint16(entry.name.size()));
        put16(out, 0);
        out.append(entry.name);
        out.append(stored);

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20); // made on Unix: the mode is in the upper half
        put16(central, 20);
        put16(central, 0);
        put16(central, method);
        put16(central, dosTime);
        put16(central, dosDate);
        put32(central, crc);
        put32(central, quint32(stored.size()));
        put32(central, size);
        put16(central, quint16(entry.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // 0100644 is 0x81A4, so the field becomes 0x81A40000.
        put32(central, entry.mode << 16);
        put32(central, offset);
        central.append(entry.name);
    }
    // Must be read before the directory is appended, since the end record stores where the
    // directory begins.
    const quint32 centralOffset = quint32(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// Keeps the OpenSSL type out of the header. The destructor is defined below this struct because
// unique_ptr needs the complete type to delete it.
struct Signer::Key
{
    EVP_PKEY *pkey = nullptr;
};

Signer::Signer()
    : m_key(new Key)
{
    m_key->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
}

Signer::~Signer()
{
    EVP_PKEY_free(m_key->pkey);
}

QByteArray Signer::publicKey() const
{
    QByteArray key(32, '\0');
    // Passes the buffer's capacity in and receives the number of bytes written.
    size_t size = size_t(key.size());
    if (!m_key->pkey
        || EVP_PKEY_get_raw_public_key(m_key->pkey, reinterpret_cast<uchar *>(key.data()), &size)
            != 1)
        return QByteArray();
    key.resize(int(size));
    return key;
}

// Ed25519 takes no separate digest, hence the null argument, and signs the whole message in one
// call. It is deterministic: the same key and data give the same 64 bytes again.
QByteArray Signer::sign(const QByteArray &data) const
{
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key->pkey) == 1
        && EVP_DigestSign(ctx, reinterpret_cast<uchar *>(signature.data()), &size,
                          reinterpret_cast<const uchar *>(data.constData()), size_t(data.size()))
            == 1;
    EVP_MD_CTX_free(ctx);
    return ok ? signature : QByteArray();
}

namespace {

// The memory belongs to the BIO, so it is copied here and the BIO may be freed afterwards.
QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

} // namespace

TlsIdentity makeTlsIdentity()
{
    TlsIdentity identity;
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509 *cert = X509_new();
    if (!key || !cert) {
        EVP_PKEY_free(key);
        X509_free(cert);
        return identity;
    }
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until 24 hours ahead, so a certificate has to be made for the run,
    // not stored.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    // This name is owned by the certificate and must not be freed. Using it as issuer too makes
    // the certificate self-issued.
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const uchar *>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Clients match an IP address against the alternative name, and CA:TRUE lets the certificate
    // serve as its own trust anchor.
    for (const auto &extension : {std::make_pair(NID_subject_alt_name, "IP:127.0.0.1"),
                                  std::make_pair(NID_basic_constraints, "critical,CA:TRUE")}) {
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, extension.first, extension.second);
        if (ext) {
            // The certificate takes a copy, so the extension is still ours to free.
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    // Signing comes after every field and extension is set, because a later change would
    // invalidate the signature.
    X509_sign(cert, key, EVP_sha256());

    BIO *certBio = BIO_new(BIO_s_mem());
    BIO *keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    identity.certificate = QSslCertificate(bioBytes(certBio), QSsl::Pem);
    identity.key = QSslKey(bioBytes(keyBio), QSsl::Ec, QSsl::Pem);
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return identity;
}

} // namespace TestPackages
