#pragma once

// The check that an update package comes from its publisher: an Ed25519
// signature over the exact bytes of the archive, against a public key built
// into the program.

#include <QByteArray>
#include <QString>

namespace Update {

enum class SignatureCheck {
    Valid,
    NoKey, // no public key to check against
    BadKey, // the key is not 32 bytes or not a usable Ed25519 key
    BadSignature, // the signature is not 64 bytes
    Mismatch, // the signature does not belong to these bytes and this key
};

// The key given at configure time (32 raw bytes), or empty when none was.
// Nothing read at run time changes it.
QByteArray builtInUpdatePublicKey();

// The 64 signature bytes of a ".sig" file holding them raw or in base64
// (outer white space ignored); empty when it holds neither.
QByteArray decodeSignatureFile(const QByteArray &contents);

SignatureCheck verifyPackageSignature(const QByteArray &data, const QByteArray &signature,
                                      const QByteArray &publicKey = builtInUpdatePublicKey());

// The same over a file's bytes, mapped rather than read; a file that cannot
// be read gives Mismatch and its error text in `error`.
SignatureCheck verifyPackageFileSignature(const QString &path, const QByteArray &signature,
                                          const QByteArray &publicKey, QString *error);

} // namespace Update
