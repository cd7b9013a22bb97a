#include "tests/exchange/LookupTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

namespace kolvu::test {

QByteArray recordedAnswer(const QString& name, const QMap<QString, QString>& values) {
    QFile file(QStringLiteral(KOLVU_ANSWERS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.readAll();
    for (auto it = values.begin(); it != values.end(); ++it) {
        bytes.replace(QByteArrayLiteral("{") + it.key().toUtf8() + '}', it.value().toUtf8());
    }
    return bytes;
}

QByteArray pictureBytes(const char* format, int width, int height) {
    if (qstrcmp(format, "gif") == 0) {
        // Qt reads GIF but cannot write it: one red pixel.
        return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00!\xf9\x04\x01\x00\x00"
                          "\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                          43);
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, QColor(20, 20, 160));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

ServiceSettings testServiceSettings(const QString& host) {
    ServiceSettings settings;
    settings.endpoint = host;
    settings.accessKeyId = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
    settings.secretKey = exampleSecret();
    settings.associateTag = QStringLiteral("bibliothekabc-21");
    settings.libraryName = QStringLiteral("Schulbücherei Am Wald");
    settings.libraryMail = QStringLiteral("buecherei@schule.example");
    settings.supportName = QStringLiteral("Support");
    settings.supportMail = QStringLiteral("support@kolvu.example");
    settings.save();
    return settings;
}

} // namespace kolvu::test
