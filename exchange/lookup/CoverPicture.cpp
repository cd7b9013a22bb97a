/*
 * Decodes downloaded cover bytes into a held QImage and writes that image out as a JPEG file. load
 * first empties the picture, picks the format from the leading bytes and refuses oversized covers
 * before decoding, so a failed load leaves the picture empty. saveJpeg refuses an empty picture.
 */
#include "exchange/lookup/CoverPicture.h"

#include "common/StringTable.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace kolvu {

namespace {

// Only the leading bytes are compared; any other data gives an empty format, which load reports as
// unsupported.
QByteArray formatOf(const QByteArray& bytes) {
    if (bytes.startsWith(QByteArrayLiteral("\xFF\xD8\xFF"))) {
        return QByteArrayLiteral("jpeg");
    }
    if (bytes.startsWith(QByteArrayLiteral("GIF87a")) || bytes.startsWith(QByteArrayLiteral("GIF89a"))) {
        return QByteArrayLiteral("gif");
    }
    return {};
}

// Lets callers pass nullptr when they need no error text.
void setError(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
}

} // namespace

bool CoverPicture::load(const QByteArray& bytes, QString* error) {
    clear();
    const QByteArray format = formatOf(bytes);
    if (format.isEmpty()) {
        setError(error, S(60940));
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The reader then uses the format from formatOf instead of probing the data itself.
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // size() comes from the header; e.g. 8000×500 is refused because 8000 > 6000, while an unknown
    // size lets read() decide.
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) {
        setError(error, S(60939, QString::number(size.width()), QString::number(size.height())));
        return false;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        setError(error, S(60938, reader.errorString()));
        return false;
    }
    m_image = std::move(image);
    return true;
}

void CoverPicture::clear() {
    m_image = QImage();
}

bool CoverPicture::saveJpeg(const QString& path, QString* error) const {
    if (m_image.isNull()) {
        setError(error, S(60937));
        return false;
    }
    // QSaveFile replaces the target only on commit(), so a failed write leaves any existing file
    // untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("Die Datei \"%1\" konnte nicht angelegt werden: %2")
                            .arg(QFileInfo(path).fileName(), file.errorString()));
        return false;
    }
    QImageWriter writer(&file, QByteArrayLiteral("jpeg"));
    writer.setQuality(kQuality);
    // A picture with an alpha channel is converted to RGB32 first; commit() runs only after
    // write() succeeded.
    if (!writer.write(m_image.hasAlphaChannel() ? m_image.convertToFormat(QImage::Format_RGB32) : m_image) ||
        !file.commit()) {
        setError(error, S(60936, QFileInfo(path).fileName(), writer.errorString()));
        return false;
    }
    return true;
}

} // namespace kolvu
