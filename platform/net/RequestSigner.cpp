/*
 * Builds a canonical, HMAC-signed GET query. signQuery percent-encodes every name and value with
 * percentEncode, sorts the pairs by encoded name and joins them with '&'. It then signs "GET",
 * host, path and query under the key with hmacSha256 and appends the URL-ready Base64 signature to
 * the URL.
 */
#include "platform/net/RequestSigner.h"

#include <algorithm>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace kolvu::net {

QByteArray percentEncode(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    // Each byte becomes at most three characters ('%' and two hex digits), so this reserve covers
    // any input.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        const bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                                u == '-' || u == '.' || u == '_' || u == '~';
        if (unreserved) {
            out.append(c);
        } else {
            out.append('%');
            // High nibble, then low nibble: a space (0x20) becomes "%20", and 'é' (UTF-8 C3 A9)
            // becomes "%C3%A9".
            out.append(hex[u >> 4]);
            out.append(hex[u & 0x0f]);
        }
    }
    return out;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()),
         reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

SignedQuery signQuery(const QString& scheme, const QString& host, const QString& path,
                      QList<QueryParameter> parameters, const QByteArray& key) {
    QList<std::pair<QByteArray, QByteArray>> encoded;
    encoded.reserve(parameters.size());
    for (const auto& [name, value] : parameters) {
        encoded.append({percentEncode(name), percentEncode(value)});
    }
    // Sorting compares the encoded bytes, and stable_sort keeps repeated names in their given
    // order; e.g. b=2, a=1, b=1 gives "a=1&b=2&b=1".
    std::stable_sort(encoded.begin(), encoded.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    SignedQuery signedQuery;
    for (const auto& [name, value] : encoded) {
        if (!signedQuery.query.isEmpty()) {
            signedQuery.query.append('&');
        }
        signedQuery.query.append(name).append('=').append(value);
    }
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray pathBytes = path.toUtf8();
    signedQuery.stringToSign =
        QByteArrayLiteral("GET\n") + hostBytes + '\n' + pathBytes + '\n' + signedQuery.query;
    QByteArray signature = hmacSha256(key, signedQuery.stringToSign).toBase64();
    // Only '+' and '=' are escaped, and '/' from Base64 stays as is; both signature and url carry
    // this escaped form.
    signature.replace('+', QByteArrayLiteral("%2B"));
    signature.replace('=', QByteArrayLiteral("%3D"));
    signedQuery.signature = signature;
    signedQuery.url = scheme + QStringLiteral("://") + host + path + QLatin1Char('?') +
                      QString::fromLatin1(signedQuery.query) + QStringLiteral("&Signature=") +
                      QString::fromLatin1(signature);
    return signedQuery;
}

} // namespace kolvu::net
