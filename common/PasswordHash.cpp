/*
 * Writes and checks salted PBKDF2-HMAC-SHA256 strings made of four '$'-separated fields.
 * hashPassword draws a salt, derives with the current count and joins scheme, count, salt and
 * hash. verifyPassword parses a stored string and derives again with that string's own salt and
 * count. The count is one process-wide value that also bounds which stored counts parse.
 * storedPasswordMatches compares against the old scramble for any stored value that does not
 * parse.
 */
#include "common/PasswordHash.h"

#include "common/Scramble.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace kolvu {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

int g_iterations = kPasswordIterations;

bool acceptedIterations(int iterations) {
    // A count is accepted when it is within a factor of two of the current one; with 600000, any
    // count from 300000 to 1200000 passes. The qint64 casts keep the doubling from overflowing
    // int.
    return 2 * qint64(iterations) >= g_iterations && iterations <= 2 * qint64(g_iterations);
}

QByteArray derive(const QString& plain, const QByteArray& salt, int iterations) {
    // NFC normalisation makes a password typed with combining marks derive the same bytes as its
    // precomposed form.
    const QByteArray password = plain.normalized(QString::NormalizationForm_C).toUtf8();
    QByteArray out(kHashBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes,
                                     reinterpret_cast<unsigned char*>(out.data()));
    // An empty result marks a failed derivation, and verifyPassword treats any size other than
    // kHashBytes as no match.
    return ok == 1 ? out : QByteArray();
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString& stored, Parsed* parsed) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme) {
        return false;
    }
    bool ok = false;
    parsed->iterations = parts[1].toInt(&ok);
    if (!ok || parsed->iterations < 1 || !acceptedIterations(parsed->iterations)) {
        return false;
    }
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The salt only has to be non-empty, so salts of other lengths still parse; the hash must
    // decode to exactly 32 bytes.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes) {
        return false;
    }
    parsed->salt = salt.decoded;
    parsed->hash = hash.decoded;
    return true;
}

} // namespace

int passwordIterations() {
    return g_iterations;
}

void setPasswordIterations(int iterations) {
    g_iterations = iterations > 0 ? iterations : kPasswordIterations;
}

QString hashPassword(const QString& plain) {
    const int iterations = g_iterations;
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1) {
        return {};
    }
    const QByteArray hash = derive(plain, salt, iterations);
    if (hash.isEmpty()) {
        return {};
    }
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}
        .join(QLatin1Char('$'));
}

bool verifyPassword(const QString& plain, const QString& stored) {
    Parsed p;
    if (!parse(stored, &p)) {
        return false;
    }
    const QByteArray hash = derive(plain, p.salt, p.iterations);
    return hash.size() == kHashBytes && CRYPTO_memcmp(hash.constData(), p.hash.constData(), kHashBytes) == 0;
}

bool isPasswordHash(const QString& stored) {
    Parsed p;
    return parse(stored, &p);
}

bool storedPasswordMatches(const QString& typed, const QString& stored) {
    if (stored.isEmpty()) {
        return false;
    }
    return isPasswordHash(stored) ? verifyPassword(typed, stored) : ScrambleString(typed) == stored;
}

} // namespace kolvu
