/*
 * Wraps libjpeg to decode JPEG bytes held in memory into a QImage and to encode a QImage back into
 * JPEG bytes. Every libjpeg call that can fail runs inside guarded(), whose setjmp catches
 * error_exit's longjmp; the caller then throws EJPEGException from ordinary C++ code through
 * LibJpegObject::fail. LibJpegObject owns the library object and destroys it on every exit, so an
 * exception after any step leaks nothing. Decoding caps the file size, scan count, memory, side
 * length and pixel count. It reads one row at a time straight into the QImage and refuses any
 * picture that produced a warning.
 */
#include "platform/ui/JpegCodec.h"

#include <QFile>
#include <QIODevice>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h expects size_t and FILE to be declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace kolvu::ui {

// The UTF-8 form is made once, when the exception is built.
MessageError::MessageError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return.
// Throwing a C++ exception through its C frames is undefined, so error_exit
// jumps back to the last runGuarded() and the caller throws from there.
struct ErrorManager {
    // pub comes first, so the jpeg_error_mgr pointer libjpeg hands to the callbacks can be cast to
    // the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Holds the text of the last fatal error or refusal until fail() reads it.
    char message[JMSG_LENGTH_MAX];
};

extern "C" void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Lands in runGuarded's setjmp, which then returns false.
    std::longjmp(err->jump, 1);
}

// Warnings are counted (num_warnings); nothing goes to the error output.
extern "C" void outputMessage(j_common_ptr) {}

// Our own refusals leave the same way as the library's errors.
[[noreturn]] void refuse(j_common_ptr cinfo, const char* text) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // Text longer than the buffer is cut to JMSG_LENGTH_MAX - 1 characters.
    std::snprintf(err->message, sizeof err->message, "%s", text);
    std::longjmp(err->jump, 1);
}

void installErrorManager(ErrorManager& err) {
    std::memset(&err, 0, sizeof err);
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = outputMessage;
    err.pub.trace_level = 0;
}

// Runs fn(context) with error_exit's jump target set; false when it jumped back.
// Kept out of line, so that no caller's locals live in the frame that setjmp saved.
[[gnu::noinline]] bool runGuarded(ErrorManager& err, void (*fn)(void*), void* context) {
    // setjmp returns 0 when the target is set, and nonzero when errorExit or refuse jumps back.
    if (setjmp(err.jump) != 0) {
        return false;
    }
    fn(context);
    return true;
}

// Calls f() under the jump target. f must own no object with a destructor:
// a jump out of it skips destructors.
template <class F> bool guarded(ErrorManager& err, F&& f) {
    using Fn = std::remove_reference_t<F>;
    // The capture-free lambda converts to a plain function pointer; the real callable travels as
    // void*.
    return runGuarded(
        err, [](void* p) { (*static_cast<Fn*>(p))(); }, &f);
}

// A decompressor or compressor with our error manager, destroyed on every path.
template <class Info, void (*destroy)(Info*)> struct LibJpegObject {
    ErrorManager err;
    Info c;
    bool created = false;

    LibJpegObject() {
        // Zeroed, so that destroying is safe even when creating failed part-way.
        std::memset(&c, 0, sizeof c);
        installErrorManager(err);
        // The error manager is attached before jpeg_create_*, which reports its own failures
        // through it.
        c.err = &err.pub;
    }
    ~LibJpegObject() {
        if (created) {
            // Only objects whose creation was at least begun are destroyed.
            destroy(&c);
        }
    }
    LibJpegObject(const LibJpegObject&) = delete;
    LibJpegObject& operator=(const LibJpegObject&) = delete;

    [[noreturn]] void fail() const { throw EJPEGException(QString::fromLocal8Bit(err.message)); }
};

// ---- Decoding ----------------------------------------------------------------

struct ScanMonitor {
    // pub comes first, so cinfo->progress can be cast back to ScanMonitor.
    jpeg_progress_mgr pub{};
    int maxScans = 0;
};

extern "C" void monitorScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) {
        return;
    }
    auto* monitor = reinterpret_cast<ScanMonitor*>(cinfo->progress);
    // A progressive file with more scans than maxScans is refused as it is read: with a limit of
    // 100, scan 101 stops it.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > monitor->maxScans) {
        refuse(cinfo, "Too many scans in the JPEG file");
    }
}

// One byte of the input; false when the source has none now.
bool nextByte(j_decompress_ptr cinfo, int& byte) {
    jpeg_source_mgr* src = cinfo->src;
    // The source's fill routine is asked for more only when its buffer is empty.
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) {
        return false;
    }
    --src->bytes_in_buffer;
    byte = GETJOCTET(*src->next_input_byte++);
    return true;
}

// Comments are skipped, never kept. A length below 2 would make the skip
// negative: the marker is corrupt.
extern "C" boolean skipComment(j_decompress_ptr cinfo) {
    int high = 0;
    int low = 0;
    if (!nextByte(cinfo, high) || !nextByte(cinfo, low)) {
        return FALSE;
    }
    // The big-endian length counts its own two bytes: 0x00, 0x05 gives 5, so 3 bytes of comment
    // are skipped.
    const long length = (long(high) << 8) | low;
    if (length < 2) {
        // ERREXIT goes through errorExit and jumps out of libjpeg.
        ERREXIT(cinfo, JERR_BAD_LENGTH);
    }
    if (length > 2) {
        (*cinfo->src->skip_input_data)(cinfo, length - 2);
    }
    return TRUE;
}

J_DCT_METHOD dctOf(TDCTMethod method) {
    switch (method) {
    case TDCTMethod::FastInteg:
        return JDCT_IFAST;
    case TDCTMethod::FloatingPoint:
        return JDCT_FLOAT;
    case TDCTMethod::Integ:
        break;
    }
    // Integ, and any value outside the three cases, gets the slow, accurate integer method.
    return JDCT_ISLOW;
}

// Reading the header resets these, so they are applied after it.
void applyOptions(jpeg_decompress_struct& c, const JpegDecodeOptions& o) {
    switch (o.NumOfColors) {
    case TNumOfColors::_16:
        c.quantize_colors = TRUE;
        c.desired_number_of_colors = 16;
        break;
    case TNumOfColors::_256:
        c.quantize_colors = TRUE;
        c.desired_number_of_colors = 256;
        break;
    case TNumOfColors::TrueColor:
        break;
    }
    c.dct_method = dctOf(o.DCTMethod);
    switch (o.Dither) {
    case TDither::None:
        c.dither_mode = JDITHER_NONE;
        break;
    case TDither::FS:
        c.dither_mode = JDITHER_FS;
        break;
    case TDither::Ordered:
        c.dither_mode = JDITHER_ORDERED;
        break;
    }
    // Fast processing comes after the dither and DCT choices above, so it overrides them.
    if (o.FastProcessing) {
        c.two_pass_quantize = FALSE;
        c.dither_mode = JDITHER_ORDERED;
        if (!c.quantize_colors) {
            c.desired_number_of_colors = 216;
        }
        c.dct_method = JDCT_IFAST;
        c.do_fancy_upsampling = FALSE;
    }
    if (o.GrayScale) {
        // Decode then picks Grayscale8, or Indexed8 with one component when colours are also
        // quantized.
        c.out_color_space = JCS_GRAYSCALE;
    }
    if (o.NoSmooth) {
        c.do_fancy_upsampling = FALSE;
    }
    if (o.OnePass) {
        c.two_pass_quantize = FALSE;
    }
}

// Reports the percentage after a batch of rows: only when it changed and is a multiple of the step.
class ProgressSteps {
public:
    ProgressSteps(const JpegProgress& progress, int step)
        : m_progress(progress), m_step(step < 1 ? 1 : step) {}
    void reached(unsigned done, unsigned total) {
        // Row 37 of 120 gives 30 %, which is reported with step 10; row 38 gives 31 %, which is
        // not. Because m_last starts at 0, 0 % is never reported, and a total of zero rows counts
        // as 100 %.
        const int percent = total == 0 ? 100 : int(qint64(done) * 100 / total);
        if (percent != m_last && percent % m_step == 0) {
            m_last = percent;
            if (m_progress) {
                m_progress(percent);
            }
        }
    }

private:
    // A reference: the JpegProgress passed to decode or encode must outlive this object, which it
    // does within one call.
    const JpegProgress& m_progress;
    int m_step;
    int m_last = 0;
};

struct Decompressor : LibJpegObject<jpeg_decompress_struct, jpeg_destroy_decompress> {
    ScanMonitor monitor;
};

} // namespace

QImage JpegCodec::decode(const QByteArray& bytes, const JpegDecodeOptions& options,
                         const JpegProgress& progress, int progressStep, const JpegLimits& limits) {
    if (bytes.isEmpty()) {
        return {};
    }
    // Checked before libjpeg sees anything.
    if (bytes.size() > limits.maxFileBytes) {
        throw EJPEGException(QStringLiteral("JPEG file too large"));
    }
    Decompressor d;
    jpeg_decompress_struct& c = d.c;
    bool tooLarge = false;
    const bool started = guarded(d.err, [&] {
        d.created = true; // jpeg_destroy_decompress is safe on a zeroed or partly created object
        jpeg_create_decompress(&c);
        // Bounds libjpeg's own working memory for this picture.
        c.mem->max_memory_to_use = limits.maxMemory;
        d.monitor.pub.progress_monitor = monitorScans;
        d.monitor.maxScans = limits.maxScans;
        c.progress = &d.monitor.pub;
        // The source reads the QByteArray in place; bytes lives for the whole call.
        jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     (unsigned long)bytes.size());
        jpeg_set_marker_processor(&c, JPEG_COM, skipComment);
        jpeg_read_header(&c, TRUE);
        // Checked before anything is allocated for the picture itself.
        if (c.image_width > unsigned(limits.maxSide) || c.image_height > unsigned(limits.maxSide) ||
            qint64(c.image_width) * c.image_height > limits.maxPixels) {
            // A flag instead of a throw, because the guarded lambda must own nothing with a
            // destructor, and the exception's QString would be one.
            tooLarge = true;
            return;
        }
        applyOptions(c, options);
        jpeg_start_decompress(&c);
    });
    if (!started) {
        d.fail();
    }
    if (tooLarge) {
        throw EJPEGException(
            QStringLiteral("JPEG picture too large (%1 x %2 pixels)").arg(c.image_width).arg(c.image_height));
    }

    QImage::Format format = QImage::Format_RGB888;
    if (c.quantize_colors) {
        format = QImage::Format_Indexed8;
    } else if (c.out_color_space == JCS_GRAYSCALE) {
        format = QImage::Format_Grayscale8;
    } else if (c.out_color_space != JCS_RGB || c.output_components != 3) {
        // Any other output colour space or component count, such as CMYK, ends here.
        throw EJPEGException(QStringLiteral("Only grayscale and RGB JPEG pictures can be shown"));
    }
    // Quantized output must be one index byte per pixel to fit Indexed8.
    if (c.quantize_colors && c.output_components != 1) {
        throw EJPEGException(QStringLiteral("Only grayscale and RGB JPEG pictures can be shown"));
    }
    QImage picture(int(c.output_width), int(c.output_height), format);
    // A null QImage means its memory could not be allocated.
    if (picture.isNull()) {
        throw EJPEGException(QStringLiteral("Not enough memory for the JPEG picture"));
    }

    ProgressSteps steps(progress, progressStep);
    while (c.output_scanline < c.output_height) {
        // libjpeg writes each row straight into the QImage: three bytes in RGB order for RGB888,
        // and one byte for Grayscale8 and Indexed8.
        JSAMPROW row = picture.scanLine(int(c.output_scanline));
        JDIMENSION read = 0;
        if (!guarded(d.err, [&] { read = jpeg_read_scanlines(&c, &row, 1); })) {
            d.fail();
        }
        if (read == 0) {
            // A row count of 0 means no progress; stopping here keeps the loop from spinning.
            throw EJPEGException(QStringLiteral("Premature end of JPEG file"));
        }
        steps.reached(c.output_scanline, c.output_height);
    }
    if (c.quantize_colors) {
        QList<QRgb> table;
        table.reserve(c.actual_number_of_colors);
        for (int i = 0; i < c.actual_number_of_colors; ++i) {
            const int r = GETJSAMPLE(c.colormap[0][i]);
            // A grayscale colormap has one component, so r is copied to green and blue.
            const int g = c.out_color_components >= 3 ? GETJSAMPLE(c.colormap[1][i]) : r;
            const int b = c.out_color_components >= 3 ? GETJSAMPLE(c.colormap[2][i]) : r;
            table.append(qRgb(r, g, b));
        }
        picture.setColorTable(table);
    }
    if (!guarded(d.err, [&] { jpeg_finish_decompress(&c); })) {
        d.fail();
    }
    // Any warning, such as one for data libjpeg had to patch over, refuses the whole picture.
    if (d.err.pub.num_warnings > 0) {
        throw EJPEGException(QStringLiteral("There are warnings"));
    }
    return picture;
}

// ---- Encoding ----------------------------------------------------------------

namespace {

// A growing memory destination of our own: jpeg_mem_dest's buffer cannot be
// freed safely after an error part-way.
struct MemoryDestination {
    // pub comes first, so cinfo->dest can be cast back to MemoryDestination.
    jpeg_destination_mgr pub{};
    unsigned char* data = nullptr;
    size_t capacity = 0;
    size_t size = 0;
};

constexpr size_t kFirstChunk = 64 * 1024;

extern "C" void initDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // A buffer left from an earlier init is reused rather than allocated again.
    if (!dest->data) {
        dest->data = static_cast<unsigned char*>(std::malloc(kFirstChunk));
        if (!dest->data) {
            // Jumps out through errorExit while nothing is allocated yet.
            ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
        }
        dest->capacity = kFirstChunk;
    }
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

extern "C" boolean growDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // libjpeg calls this only when the buffer is full, so the new space starts at the old
    // capacity: a full 64 KiB grows to 128 KiB with 64 KiB free.
    const size_t grown = dest->capacity * 2;
    auto* data = static_cast<unsigned char*>(std::realloc(dest->data, grown));
    if (!data) {
        // On failure, data still points at the old block, which ~Compressor frees.
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 2);
    }
    dest->data = data;
    dest->pub.next_output_byte = data + dest->capacity;
    dest->pub.free_in_buffer = grown - dest->capacity;
    dest->capacity = grown;
    return TRUE;
}

extern "C" void termDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

struct Compressor : LibJpegObject<jpeg_compress_struct, jpeg_destroy_compress> {
    MemoryDestination dest{};
    Compressor() = default;
    // Runs before the base destructor destroys the compressor, and also frees the buffer after a
    // failure.
    ~Compressor() { std::free(dest.data); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
};

} // namespace

QByteArray JpegCodec::encode(const QImage& picture, const JpegEncodeOptions& options,
                             const JpegProgress& progress, int progressStep) {
    if (picture.isNull()) {
        return {};
    }
    // Converted so every row is three bytes in RGB order, matching input_components and
    // in_color_space.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    Compressor k;
    jpeg_compress_struct& c = k.c;
    const bool started = guarded(k.err, [&] {
        k.created = true;
        jpeg_create_compress(&c);
        // in_color_space must be set before jpeg_set_defaults, which derives its defaults from it.
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        c.image_width = JDIMENSION(rgb.width());
        c.image_height = JDIMENSION(rgb.height());
        c.input_components = 3;
        // Chooses the stored colour space from the input one; GrayScale then overrides it.
        jpeg_default_colorspace(&c);
        if (options.GrayScale) {
            jpeg_set_colorspace(&c, JCS_GRAYSCALE);
        }
        c.dct_method = dctOf(options.DCTMethod);
        // Without fast processing, the Huffman tables are optimized for this picture.
        c.optimize_coding = options.FastProcessing ? FALSE : TRUE;
        // FALSE lets low qualities use quantization values above the baseline limit.
        jpeg_set_quality(&c, qBound(0, options.Quality, 100), FALSE);
        if (options.Progressive) {
            jpeg_simple_progression(&c);
        }
        k.dest.pub.init_destination = initDestination;
        k.dest.pub.empty_output_buffer = growDestination;
        k.dest.pub.term_destination = termDestination;
        c.dest = &k.dest.pub;
        jpeg_start_compress(&c, TRUE);
    });
    if (!started) {
        k.fail();
    }
    ProgressSteps steps(progress, progressStep);
    while (c.next_scanline < c.image_height) {
        // libjpeg takes non-const rows but only reads them.
        auto row = const_cast<JSAMPROW>(rgb.constScanLine(int(c.next_scanline)));
        if (!guarded(k.err, [&] { jpeg_write_scanlines(&c, &row, 1); })) {
            k.fail();
        }
        steps.reached(c.next_scanline, c.image_height);
    }
    if (!guarded(k.err, [&] { jpeg_finish_compress(&c); })) {
        k.fail();
    }
    // Copied out, because ~Compressor frees the library buffer.
    return QByteArray(reinterpret_cast<const char*>(k.dest.data), qsizetype(k.dest.size));
}

// ---- Reading with a cap ----------------------------------------------------------

QByteArray JpegCodec::readLimited(QIODevice& device, qint64 maxBytes) {
    // A random-access device is read from its start, a sequential one from where it stands.
    if (!device.isSequential()) {
        device.seek(0);
    }
    // One byte more than the cap is asked for, so a file of exactly maxBytes passes and any longer
    // one is caught.
    QByteArray bytes = device.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        throw EJPEGException(QStringLiteral("JPEG file too large"));
    }
    return bytes;
}

QByteArray JpegCodec::readFileLimited(const QString& fileName, qint64 maxBytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden. %2")
                             .arg(fileName, file.errorString()));
    }
    return readLimited(file, maxBytes);
}

} // namespace kolvu::ui
