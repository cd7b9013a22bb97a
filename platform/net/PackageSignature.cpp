/*
 * Checks downloaded data against a detached Ed25519 signature using OpenSSL's one-shot verify.
 * verifyFileSignature applies the size limits, reads the signature file and maps the data file
 * into memory, then hands both to verifyEd25519. verifyEd25519 checks the key and signature
 * lengths before OpenSSL sees them and returns a SignatureCheck that carries a user text when it
 * refuses.
 */
#include "platform/net/PackageSignature.h"

#include "platform/net/NetTexts.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <openssl/evp.h>

namespace kolvu::net {

namespace {

constexpr qsizetype kKeyBytes = 32;
constexpr qsizetype kSignatureBytes = 64;

SignatureCheck refused(const QString& reason) {
    return {false, reason};
}

const unsigned char* bytes(QByteArrayView view) {
    return reinterpret_cast<const unsigned char*>(view.data());
}

QString notASignatureText() {
    return netText(txt::NotASignature);
}

} // namespace

QByteArray ed25519PublicKeyFromBase64(const QString& text) {
    // simplified() turns line breaks and runs of whitespace into single spaces and the next line
    // drops those, so a key pasted over several lines still decodes.
    QByteArray compact = text.toLatin1().simplified();
    compact.replace(' ', QByteArray());
    // AbortOnBase64DecodingErrors makes any stray character fail the decode; a decode of the wrong
    // length is treated the same way, and both give an empty array.
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeyBytes) {
        return {};
    }
    return decoded.decoded;
}

SignatureCheck verifyEd25519(QByteArrayView data, QByteArrayView signature, QByteArrayView publicKey) {
    if (publicKey.size() != kKeyBytes) {
        return refused(netText(txt::NoKeyBuiltIn));
    }
    if (signature.size() != kSignatureBytes) {
        return refused(notASignatureText());
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(publicKey.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Raw key bytes OpenSSL rejects, a failed context allocation and a failed init all end as "not
    // checked", never as "does not fit".
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return refused(netText(txt::SignatureNotChecked));
    }
    // Ed25519 signs the whole message at once: there is no streaming form.
    const int result = EVP_DigestVerify(context.get(), bytes(signature), size_t(signature.size()),
                                        bytes(data), size_t(data.size()));
    if (result != 1) {
        return refused(netText(txt::SignatureDoesNotFit));
    }
    return {true, {}};
}

SignatureCheck verifyFileSignature(const QString& file, const QString& signatureFile,
                                   QByteArrayView publicKey, qint64 maxBytes) {
    QFile signature(signatureFile);
    if (!signature.exists()) {
        return refused(netText(txt::NoSignature));
    }
    // A signature file larger than 64 bytes is refused without reading it; a shorter one is read
    // and then refused by the length check in verifyEd25519.
    if (signature.size() > kSignatureBytes || !signature.open(QIODevice::ReadOnly)) {
        return refused(notASignatureText());
    }
    const QByteArray signatureBytes = signature.readAll();
    QFile data(file);
    const QString name = QFileInfo(file).fileName();
    if (!data.exists()) {
        return refused(netText(txt::FileMissing, {name}));
    }
    if (data.size() > maxBytes) {
        return refused(netText(txt::FileTooLarge, {name}));
    }
    if (!data.open(QIODevice::ReadOnly)) {
        return refused(netText(txt::FileNotRead, {name, data.errorString()}));
    }
    const qint64 size = data.size();
    // Mapped, so that a package of many megabytes is not copied into memory.
    uchar* mapped = size > 0 ? data.map(0, size) : nullptr;
    if (!mapped) {
        return verifyEd25519(data.readAll(), signatureBytes, publicKey);
    }
    const SignatureCheck check = verifyEd25519(
        QByteArrayView(reinterpret_cast<const char*>(mapped), qsizetype(size)), signatureBytes, publicKey);
    data.unmap(mapped);
    return check;
}

} // namespace kolvu::net
