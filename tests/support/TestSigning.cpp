/*
 * Wraps one OpenSSL Ed25519 key pair held in Key, whose destructor frees it. The constructor
 * generates the pair, publicKey() exports its raw bytes, and sign() makes a one-shot signature
 * over the data. Failing key generation or signing throws std::runtime_error.
 */
#include "tests/support/TestSigning.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace kolvu::test {

struct SigningKey::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

SigningKey::SigningKey() : m_key(std::make_unique<Key>()) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    // The context is freed on both paths. A failed key stays in Key, whose destructor frees it.
    if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &m_key->pkey) != 1) {
        EVP_PKEY_CTX_free(context);
        throw std::runtime_error("no Ed25519 key could be made");
    }
    EVP_PKEY_CTX_free(context);
}

SigningKey::~SigningKey() = default;

QByteArray SigningKey::publicKey() const {
    QByteArray key(32, '\0');
    size_t length = size_t(key.size());
    // length holds the written size afterwards, and the array is cut to it.
    EVP_PKEY_get_raw_public_key(m_key->pkey, reinterpret_cast<unsigned char*>(key.data()), &length);
    key.resize(qsizetype(length));
    return key;
}

QString SigningKey::publicKeyBase64() const {
    return QString::fromLatin1(publicKey().toBase64());
}

QByteArray SigningKey::sign(const QByteArray& data) const {
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, so the digest argument is null and the message goes whole
    // to the single EVP_DigestSign call.
    const bool ok =
        context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key->pkey) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(context);
    if (!ok) {
        throw std::runtime_error("signing failed");
    }
    return signature;
}

} // namespace kolvu::test
