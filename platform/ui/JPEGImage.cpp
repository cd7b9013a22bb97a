/*
 * Implements the JPEG picture control on top of JpegCodec. Loading reads capped bytes into the
 * buffer, and Decode turns the buffer into the shown picture under the decode options. Saving
 * writes either the buffer or a fresh encoding. m_pictureFromBuffer records which of the two the
 * picture came from, and so decides what SaveToStream writes. Every option setter and every load
 * decodes again, and a decode that throws leaves the shown picture as it was, since showPicture
 * runs only after success.
 */
#include "platform/ui/JPEGImage.h"

#include <QFile>
#include <QIODevice>
#include <QPainter>
#include <QSaveFile>

#include <utility>

namespace kolvu::ui {

TCustomJPEGImage::TCustomJPEGImage(QWidget* parent) : QWidget(parent) {}

// Every decode-option setter passes through here; the option is stored first, then the whole
// buffer is decoded again.
void TCustomJPEGImage::setDecodeOption(const std::function<void(JpegDecodeOptions&)>& change) {
    change(m_decode);
    Decode();
}

void TCustomJPEGImage::setNumOfColors(TNumOfColors value) {
    setDecodeOption([value](JpegDecodeOptions& o) { o.NumOfColors = value; });
}

void TCustomJPEGImage::setDCTMethod(TDCTMethod value) {
    setDecodeOption([value](JpegDecodeOptions& o) { o.DCTMethod = value; });
}

void TCustomJPEGImage::setDither(TDither value) {
    setDecodeOption([value](JpegDecodeOptions& o) { o.Dither = value; });
}

void TCustomJPEGImage::setFastProcessing(bool value) {
    setDecodeOption([value](JpegDecodeOptions& o) { o.FastProcessing = value; });
}

void TCustomJPEGImage::setGrayScale(bool value) {
    setDecodeOption([value](JpegDecodeOptions& o) { o.GrayScale = value; });
}

void TCustomJPEGImage::setNoSmooth(bool value) {
    setDecodeOption([value](JpegDecodeOptions& o) { o.NoSmooth = value; });
}

void TCustomJPEGImage::setOnePass(bool value) {
    setDecodeOption([value](JpegDecodeOptions& o) { o.OnePass = value; });
}

void TCustomJPEGImage::setProgressStep(int value) {
    m_progressStep = qBound(1, value, 100);
}

void TCustomJPEGImage::setQuality(int value) {
    m_quality = qBound(0, value, 100);
}

void TCustomJPEGImage::Decode() {
    // An empty buffer shows no picture but still counts as from the buffer, so saving then writes
    // no bytes.
    if (m_buffer.isEmpty()) {
        showPicture(QImage(), true);
        return;
    }
    JpegProgress progress;
    if (OnProgress) {
        // Adapts OnProgress to the codec's callback; while it is empty, no progress is reported.
        progress = [this](int percent) { OnProgress(*this, percent); };
    }
    showPicture(JpegCodec::decode(m_buffer, m_decode, progress, m_progressStep), true);
}

void TCustomJPEGImage::loadBytes(QByteArray bytes) {
    // The old bytes are kept aside so a refused decode can put them back; the picture is untouched
    // because showPicture never ran.
    QByteArray previous = std::exchange(m_buffer, std::move(bytes));
    try {
        Decode();
    } catch (...) {
        m_buffer = std::move(previous);
        throw;
    }
}

void TCustomJPEGImage::LoadFromStream(QIODevice* stream) {
    // readLimited throws before loadBytes when the device holds more than maxFileBytes, so the
    // buffer stays as it was.
    loadBytes(stream ? JpegCodec::readLimited(*stream, JpegLimits().maxFileBytes) : QByteArray());
}

void TCustomJPEGImage::SaveToStream(QIODevice* stream) {
    if (!stream) {
        return;
    }
    QByteArray bytes;
    if (m_pictureFromBuffer) {
        bytes = m_buffer;
    } else {
        JpegEncodeOptions options;
        options.Quality = m_quality;
        options.Progressive = m_progressive;
        options.DCTMethod = m_decode.DCTMethod;
        options.FastProcessing = m_decode.FastProcessing;
        options.GrayScale = m_decode.GrayScale;
        JpegProgress progress;
        if (OnProgress) {
            progress = [this](int percent) { OnProgress(*this, percent); };
        }
        bytes = JpegCodec::encode(m_picture, options, progress, m_progressStep);
    }
    // A short write counts as failure, so SaveToFile never reaches its commit.
    if (stream->write(bytes) != bytes.size()) {
        throw EFileError(
            QStringLiteral("Das Bild konnte nicht geschrieben werden. %1").arg(stream->errorString()));
    }
}

void TCustomJPEGImage::SaveToFile(const QString& fileName) {
    // Written beside and renamed over the old file: a failed save never leaves half a picture.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht erstellt werden. %2")
                             .arg(fileName, file.errorString()));
    }
    SaveToStream(&file);
    // An exception from SaveToStream leaves before commit, and QSaveFile then discards the
    // temporary file.
    if (!file.commit()) {
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht erstellt werden. %2")
                             .arg(fileName, file.errorString()));
    }
}

void TCustomJPEGImage::setPicture(const QImage& picture) {
    showPicture(picture, false);
}

void TCustomJPEGImage::showPicture(QImage picture, bool fromBuffer) {
    m_picture = std::move(picture);
    m_pictureFromBuffer = fromBuffer;
    // A null picture keeps the control's current size.
    if (m_autoSize && !m_picture.isNull()) {
        resize(m_picture.size());
    }
    updateGeometry();
    update();
}

void TCustomJPEGImage::setStretch(bool value) {
    m_stretch = value;
    update();
}

void TCustomJPEGImage::setCenter(bool value) {
    m_center = value;
    update();
}

void TCustomJPEGImage::setAutoSize(bool value) {
    m_autoSize = value;
    if (m_autoSize && !m_picture.isNull()) {
        resize(m_picture.size());
    }
}

QSize TCustomJPEGImage::sizeHint() const {
    // 105 x 105 is the size an empty control asks for.
    return m_picture.isNull() ? QSize(105, 105) : m_picture.size();
}

void TCustomJPEGImage::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    if (m_stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_picture);
        return;
    }
    QPoint at(0, 0);
    if (m_center) {
        // Offsets turn negative when the picture is larger: 200 pixels wide in a 100-pixel control
        // gives -50, cropping both sides equally.
        at = QPoint((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2);
    }
    painter.drawImage(at, m_picture);
}

TJPEGImage::TJPEGImage(QWidget* parent) : TCustomJPEGImage(parent) {}

void TJPEGImage::LoadFromFile(const QString& fileName) {
    QByteArray bytes;
    if (!fileName.isEmpty()) {
        bytes = JpegCodec::readFileLimited(fileName, JpegLimits().maxFileBytes);
    }
    loadBytes(std::move(bytes));
    // Set only after the load succeeded, since readFileLimited and loadBytes throw first.
    m_fileName = fileName;
}

} // namespace kolvu::ui
