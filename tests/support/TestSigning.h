#pragma once
// Ed25519 keys made afresh for a test run and signatures with them, so that no
// private key is ever kept anywhere.

#include <QByteArray>
#include <QString>
#include <memory>

namespace kolvu::test {

class SigningKey {
public:
    // A new random key pair.
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // The 32 bytes of the public key, and the same in Base64 as the build takes it.
    QByteArray publicKey() const;
    QString publicKeyBase64() const;
    // The 64-byte detached signature of data.
    QByteArray sign(const QByteArray& data) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

} // namespace kolvu::test
