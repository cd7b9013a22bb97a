#pragma once
// The JPEG picture control: keeps the bytes of one JPEG picture and shows
// their decoding (the cover picture of a copy).

#include "platform/ui/JpegCodec.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class QIODevice;

namespace kolvu::ui {

// The shown picture is always the decoding of the buffer under the current
// options, or empty; a load that fails keeps the buffer and the picture it had.
// Decoding refuses damaged, oversized and warning-carrying pictures with
// EJPEGException (JpegCodec).
class TCustomJPEGImage : public QWidget {
    Q_OBJECT

public:
    explicit TCustomJPEGImage(QWidget* parent = nullptr);

    // ---- Decoding options: each write decodes the buffer again --------------
    TNumOfColors NumOfColors() const { return m_decode.NumOfColors; }
    void setNumOfColors(TNumOfColors value);
    TDCTMethod DCTMethod() const { return m_decode.DCTMethod; }
    void setDCTMethod(TDCTMethod value);
    TDither Dither() const { return m_decode.Dither; }
    void setDither(TDither value);
    bool FastProcessing() const { return m_decode.FastProcessing; }
    void setFastProcessing(bool value);
    bool GrayScale() const { return m_decode.GrayScale; }
    void setGrayScale(bool value);
    bool NoSmooth() const { return m_decode.NoSmooth; }
    void setNoSmooth(bool value);
    bool OnePass() const { return m_decode.OnePass; }
    void setOnePass(bool value);

    // ---- Plain values ---------------------------------------------------------
    int ProgressStep() const { return m_progressStep; }
    void setProgressStep(int value); // 1 .. 100
    int Quality() const { return m_quality; }
    void setQuality(int value); // 0 .. 100
    bool Progressive() const { return m_progressive; }
    void setProgressive(bool value) { m_progressive = value; }
    // Called during decoding and encoding at each multiple of ProgressStep (never for 0 %).
    std::function<void(TCustomJPEGImage& sender, int percent)> OnProgress;

    // ---- The picture ------------------------------------------------------------
    // The whole content of the device from its start; nullptr empties the buffer.
    void LoadFromStream(QIODevice* stream);
    // Writes the picture as JPEG; nothing for nullptr. A picture as loaded is
    // written as the bytes loaded (no second lossy pass, no reduced colours);
    // one set by setPicture is encoded with Quality, Progressive, DCTMethod,
    // FastProcessing and GrayScale.
    void SaveToStream(QIODevice* stream);
    // Creates or replaces the file; EFileError when it cannot be written.
    void SaveToFile(const QString& fileName);

    const QByteArray& buffer() const { return m_buffer; }
    const QImage& picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }
    // Shows a picture given by code (not from the buffer); saving encodes it.
    void setPicture(const QImage& picture);

    // ---- Showing ---------------------------------------------------------------------
    // Stretch: the picture fills the control; Center: it is centred at its size;
    // AutoSize: the control takes the picture's size.
    bool Stretch() const { return m_stretch; }
    void setStretch(bool value);
    bool Center() const { return m_center; }
    void setCenter(bool value);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool value);

    QSize sizeHint() const override;

    // Decodes the buffer again under the current options.
    void Decode();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Replaces the buffer and decodes it; on failure buffer and picture stay as they were.
    void loadBytes(QByteArray bytes);

private:
    void showPicture(QImage picture, bool fromBuffer);
    void setDecodeOption(const std::function<void(JpegDecodeOptions&)>& change);

    QByteArray m_buffer;
    QImage m_picture;
    bool m_pictureFromBuffer = true;
    JpegDecodeOptions m_decode;
    int m_progressStep = 10;
    int m_quality = 75;
    bool m_progressive = false;
    bool m_stretch = false;
    bool m_center = false;
    bool m_autoSize = false;
};

// The picture control with the name of the file it shows.
class TJPEGImage : public TCustomJPEGImage {
    Q_OBJECT

public:
    explicit TJPEGImage(QWidget* parent = nullptr);

    // The file last loaded.
    const QString& FileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { LoadFromFile(fileName); }
    // An empty name empties the buffer; EFileError when the file cannot be opened.
    void LoadFromFile(const QString& fileName);

private:
    QString m_fileName;
};

} // namespace kolvu::ui
