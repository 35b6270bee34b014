/*
 * Checks Ed25519 signatures of update packages, held in memory or in a file, against a public key.
 * The key set at build time and the contents of a signature file are first decoded to raw bytes,
 * with an empty array for anything that does not decode to the right size. Both package checks
 * lead to verifyBytes(), which returns Valid only when the sizes fit and OpenSSL confirms the
 * signature.
 */
#include "packagesignature.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

#ifndef CORVALIS_UPDATE_PUBLIC_KEY
#define CORVALIS_UPDATE_PUBLIC_KEY ""
#endif

namespace Update {

namespace {

// Sizes in bytes of the raw Ed25519 forms; hex and base64 texts have to be decoded before they are
// compared with these.
constexpr int publicKeySize = 32;
constexpr int signatureSize = 64;

// The deleters let unique_ptr free the OpenSSL objects on every return path.
struct PkeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxDeleter
{
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// Valid when key and signature have the form to be checked at all.
SignatureCheck checkForm(const QByteArray &signature, const QByteArray &publicKey)
{
    // The key is judged before the signature, so a missing key gives NoKey whatever the signature
    // looks like.
    if (publicKey.isEmpty())
        return SignatureCheck::NoKey;
    if (publicKey.size() != publicKeySize)
        return SignatureCheck::BadKey;
    if (signature.size() != signatureSize)
        return SignatureCheck::BadSignature;
    return SignatureCheck::Valid;
}

SignatureCheck verifyBytes(const uchar *data, size_t size, const QByteArray &signature,
                           const QByteArray &publicKey)
{
    const SignatureCheck form = checkForm(signature, publicKey);
    if (form != SignatureCheck::Valid)
        return form;

    // OpenSSL reads exactly 32 bytes from the pointer, which the form check above has ensured are
    // there.
    const std::unique_ptr<EVP_PKEY, PkeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar *>(publicKey.constData()),
        publicKeySize));
    if (!key)
        return SignatureCheck::BadKey;
    const std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // The digest argument must be null for Ed25519. A context that cannot be created or set up is
    // reported as BadKey too.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return SignatureCheck::BadKey;

    // Ed25519 signs the message itself, so it is checked in one pass.
    static const uchar empty = 0;
    // An empty message may come with a null pointer, so a real address is passed with length 0.
    const int verdict
        = EVP_DigestVerify(ctx.get(), reinterpret_cast<const uchar *>(signature.constData()),
                           signatureSize, size ? data : &empty, size);
    // OpenSSL returns 0 or a negative number for a failed check, so only 1 may count as valid.
    return verdict == 1 ? SignatureCheck::Valid : SignatureCheck::Mismatch;
}

} // namespace

QByteArray builtInUpdatePublicKey()
{
    // The build checks the form; 64 hex digits or base64 of the 32 bytes.
    const QByteArray configured = QByteArrayLiteral(CORVALIS_UPDATE_PUBLIC_KEY).trimmed();
    if (configured.isEmpty())
        return QByteArray();
    QByteArray key;
    // The length tells the forms apart: 32 bytes are 64 hex digits but 44 base64 characters with
    // padding.
    if (configured.size() == 2 * publicKeySize)
        key = QByteArray::fromHex(configured);
    else
        key = QByteArray::fromBase64(configured);
    return key.size() == publicKeySize ? key : QByteArray();
}

QByteArray decodeSignatureFile(const QByteArray &contents)
{
    // Tested before any trimming, because a raw signature may begin or end with a byte that looks
    // like white space. Base64 of 64 bytes has 88 padded characters, so it is not mistaken for the
    // raw form.
    if (contents.size() == signatureSize)
        return contents;
    const auto decoded = QByteArray::fromBase64Encoding(contents.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == signatureSize)
        return decoded.decoded;
    return QByteArray();
}

SignatureCheck verifyPackageSignature(const QByteArray &data, const QByteArray &signature,
                                      const QByteArray &publicKey)
{
    return verifyBytes(reinterpret_cast<const uchar *>(data.constData()), size_t(data.size()),
                       signature, publicKey);
}

SignatureCheck verifyPackageFileSignature(const QString &path, const QByteArray &signature,
                                          const QByteArray &publicKey, QString *error)
{
    // Refuse on the key and the signature before touching the file.
    const SignatureCheck form = checkForm(signature, publicKey);
    if (form != SignatureCheck::Valid)
        return form;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        // A file that cannot be opened or mapped also gives Mismatch; the text in error, when the
        // caller passed a pointer, tells it from a wrong signature.
        return SignatureCheck::Mismatch;
    }
    const qint64 size = file.size();
    // An empty file cannot be mapped, so it is checked as an empty message.
    if (size == 0)
        return verifyBytes(nullptr, 0, signature, publicKey);
    const uchar *mapped = file.map(0, size);
    if (!mapped) {
        if (error)
            *error = file.errorString();
        return SignatureCheck::Mismatch;
    }
    // The mapping must last until the check is done, since verifyBytes() reads the file's bytes
    // directly from it.
    const SignatureCheck check = verifyBytes(mapped, size_t(size), signature, publicKey);
    file.unmap(const_cast<uchar *>(mapped));
    return check;
}

} // namespace Update
