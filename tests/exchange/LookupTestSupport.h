#pragma once
// Recorded answers of the product-data service, pictures made on the spot and
// service settings that point at the local test server.

#include "exchange/lookup/ServiceSettings.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace kolvu::test {

// A recorded answer from tests/exchange/answers, with "{NAME}" placeholders replaced.
QByteArray recordedAnswer(const QString& name, const QMap<QString, QString>& values = {});
// A small picture in that format ("jpeg", "png"; "gif" is always one pixel).
QByteArray pictureBytes(const char* format, int width = 40, int height = 60);
// Settings of a service at host ("127.0.0.1:port"), stored in the user's settings too.
ServiceSettings testServiceSettings(const QString& host);

// The values of the signature example.
inline QString exampleSecret() {
    return QStringLiteral("1234567890abcdefghijklmnopqrstuvwxyzABCD");
}

} // namespace kolvu::test
