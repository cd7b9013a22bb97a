#pragma once
// Signed query strings: the parameters in byte order of their names, every value
// percent-encoded, the text to sign "GET\n<host>\n<path>\n<query>" and its
// HMAC-SHA256 in Base64 appended as "Signature".

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace kolvu::net {

// A parameter as plain text: name and value are encoded when the query is built.
using QueryParameter = std::pair<QString, QString>;

// The UTF-8 bytes with everything but the RFC 3986 unreserved characters
// (A-Z a-z 0-9 - . _ ~) written as %XX with upper-case hex digits.
QByteArray percentEncode(const QString& text);

// HMAC-SHA256 (RFC 2104) of data under key, 32 bytes.
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);

struct SignedQuery {
    QByteArray query;        // the canonical query, without the signature
    QByteArray stringToSign; // "GET\n" host "\n" path "\n" query
    QByteArray signature;    // Base64 of the HMAC with "+" as %2B and "=" as %3D, as it goes into the URL
    QString url;             // scheme "://" host path "?" query "&Signature=" signature
};

// Builds and signs the query. host may carry a port ("127.0.0.1:8080"); it is
// signed as given. Parameters of equal names keep their order.
SignedQuery signQuery(const QString& scheme, const QString& host, const QString& path,
                      QList<QueryParameter> parameters, const QByteArray& key);

} // namespace kolvu::net
