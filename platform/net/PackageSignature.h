#pragma once
// Checking a downloaded file against a detached Ed25519 signature with the
// public key the caller was given: nothing downloaded is used as a program or
// package unless its signature holds.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kolvu::net {

// The key as a setting holds it: the 32 bytes of an Ed25519 public key in
// Base64 (blanks and line breaks ignored); empty when the text is not one.
QByteArray ed25519PublicKeyFromBase64(const QString& text);

struct SignatureCheck {
    bool valid = false;
    QString reason; // German, for the user; empty when valid
};

// Whether signature (the 64 raw bytes of an Ed25519 signature) signs data
// under the public key (32 raw bytes).
SignatureCheck verifyEd25519(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey);

// The same for a file and its signature file. A file over maxBytes is refused
// without being read.
SignatureCheck verifyFileSignature(const QString& file, const QString& signatureFile,
                                   QByteArrayView publicKey, qint64 maxBytes);

} // namespace kolvu::net
