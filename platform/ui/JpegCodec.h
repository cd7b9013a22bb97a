#pragma once
// Decoding and encoding JPEG pictures through libjpeg, without widgets.
//
// The bytes come from outside (covers downloaded from the web, files in a
// shared folder), so the decoder refuses what would cost unbounded memory or
// time: a file over the size limit, a picture over the dimension limits
// (checked right after the header), more progressive scans than a real picture
// has, and anything libjpeg finds damaged. Every refusal is an EJPEGException;
// no input crashes the decoder.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <exception>
#include <functional>

class QIODevice;

namespace kolvu::ui {

// An error with a text for the user.
class MessageError : public std::exception {
public:
    explicit MessageError(QString message);
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A picture the JPEG library refused, or one that decoded with warnings.
class EJPEGException : public MessageError {
public:
    using MessageError::MessageError;
};

// A file that could not be opened or created.
class EFileError : public MessageError {
public:
    using MessageError::MessageError;
};

enum class TNumOfColors { _16, _256, TrueColor };
enum class TDCTMethod { Integ, FastInteg, FloatingPoint };
enum class TDither { None, FS, Ordered };

struct JpegDecodeOptions {
    TNumOfColors NumOfColors = TNumOfColors::_256;
    TDCTMethod DCTMethod = TDCTMethod::Integ;
    TDither Dither = TDither::FS;
    bool FastProcessing = false;
    bool GrayScale = false;
    bool NoSmooth = false;
    bool OnePass = false;
};

struct JpegEncodeOptions {
    int Quality = 75; // 0 .. 100
    bool Progressive = false;
    TDCTMethod DCTMethod = TDCTMethod::Integ;
    bool FastProcessing = false;
    bool GrayScale = false;
};

// What the decoder accepts at most.
struct JpegLimits {
    qint64 maxFileBytes = 32ll * 1024 * 1024;
    int maxSide = 16384;
    qint64 maxPixels = 50'000'000;
    // libjpeg's own memory limit (its large buffers of multi-scan pictures).
    long maxMemory = 384l * 1024 * 1024;
    // A real progressive picture has about ten scans; thousands of empty ones
    // would keep the decoder busy for minutes on a small file.
    int maxScans = 100;
};

// Called with the percentage reached; only at multiples of the step, never for 0.
using JpegProgress = std::function<void(int percent)>;

class JpegCodec {
public:
    // The decoded picture: Indexed8 with the quantized colour table, Grayscale8,
    // or RGB888 (true colour). Throws EJPEGException for damaged, unsupported or
    // too large input and for a picture that decoded with warnings.
    static QImage decode(const QByteArray& bytes, const JpegDecodeOptions& options = {},
                         const JpegProgress& progress = {}, int progressStep = 10,
                         const JpegLimits& limits = {});
    // The picture as a JPEG file. Throws EJPEGException when the library fails.
    static QByteArray encode(const QImage& picture, const JpegEncodeOptions& options = {},
                             const JpegProgress& progress = {}, int progressStep = 10);

    // The whole content of a device from its start, refused (EJPEGException) when
    // it holds more than maxBytes; reads at most maxBytes + 1 bytes.
    static QByteArray readLimited(QIODevice& device, qint64 maxBytes);
    // The same for a file; EFileError when it cannot be opened.
    static QByteArray readFileLimited(const QString& fileName, qint64 maxBytes);
};

} // namespace kolvu::ui
