// The JPEG decoder and encoder: modes, progress, refusals of damaged and
// hostile input, and a fuzz run over mutated copies of small pictures.

#include "tests/platform/ui/JpegFixtures.h"
#include "tests/support/QtPrinters.h"

#include <QBuffer>
#include <QSet>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kolvu::ui {
namespace {

using namespace testing;

// Visits every pixel and counts distinct QRgb values, so the cost grows with width times height.
int distinctColours(const QImage& picture) {
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            colours.insert(picture.pixel(x, y));
        }
    }
    return int(colours.size());
}

// The message of the refusal, or "decoded" when there was none.
QString outcome(const QByteArray& bytes, const JpegLimits& limits = {}) {
    // Decodes with default options, no progress callback and step 10. Only EJPEGException is
    // caught, so any other exception escapes and fails the calling test.
    try {
        JpegCodec::decode(bytes, {}, {}, 10, limits);
        return QStringLiteral("decoded");
    } catch (const EJPEGException& e) {
        return e.message();
    }
}

// Table of decode options and the format and colour bound each must give. For true colour the
// bound is 40 × 30 = 1200, one colour per pixel at most. GrayScale gives Grayscale8 only with
// TrueColor; with the default 256 colours it stays Indexed8.
TEST(JpegCodecTest, EachModeGivesItsFormatAndColours) {
    const QByteArray jpeg = sampleJpeg(40, 30);
    struct Case {
        const char* name;
        JpegDecodeOptions options;
        QImage::Format format;
        int maxColours;
        bool grey;
    };
    JpegDecodeOptions c16;
    c16.NumOfColors = TNumOfColors::_16;
    JpegDecodeOptions c256;
    JpegDecodeOptions trueColour;
    trueColour.NumOfColors = TNumOfColors::TrueColor;
    JpegDecodeOptions grey = trueColour;
    grey.GrayScale = true;
    JpegDecodeOptions grey256;
    grey256.GrayScale = true;
    JpegDecodeOptions fast;
    fast.FastProcessing = true;
    JpegDecodeOptions fastTrue = trueColour;
    fastTrue.FastProcessing = true;
    JpegDecodeOptions ordered;
    ordered.Dither = TDither::Ordered;
    ordered.OnePass = true;
    JpegDecodeOptions noDither;
    noDither.Dither = TDither::None;
    noDither.NoSmooth = true;
    noDither.DCTMethod = TDCTMethod::FloatingPoint;
    const std::vector<Case> cases = {
        {"_16", c16, QImage::Format_Indexed8, 16, false},
        {"_256", c256, QImage::Format_Indexed8, 256, false},
        {"TrueColor", trueColour, QImage::Format_RGB888, 40 * 30, false},
        {"GrayScale", grey, QImage::Format_Grayscale8, 256, true},
        {"GrayScale _256", grey256, QImage::Format_Indexed8, 256, true},
        {"FastProcessing", fast, QImage::Format_Indexed8, 256, false},
        {"FastProcessing TrueColor", fastTrue, QImage::Format_RGB888, 40 * 30, false},
        {"Ordered OnePass", ordered, QImage::Format_Indexed8, 256, false},
        {"no dither", noDither, QImage::Format_Indexed8, 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = JpegCodec::decode(jpeg, c.options);
        EXPECT_EQ(picture.size(), QSize(40, 30));
        EXPECT_EQ(picture.format(), c.format);
        EXPECT_LE(distinctColours(picture), c.maxColours);
        // More than four colours rules out a blank or collapsed picture.
        EXPECT_GT(distinctColours(picture), 4);
        if (c.format == QImage::Format_Indexed8) {
            EXPECT_LE(picture.colorCount(), c.maxColours);
        }
        // In grey modes a sampled pixel, here (35, 2), must have equal red, green and blue.
        if (c.grey) {
            const QColor pixel = picture.pixelColor(35, 2);
            EXPECT_EQ(pixel.red(), pixel.green());
            EXPECT_EQ(pixel.green(), pixel.blue());
        }
    }
}

// Four sample points, in both baseline and progressive files, must each be within 12 per channel
// of the source picture.
TEST(JpegCodecTest, TrueColourDecodingIsCloseToTheOriginal) {
    const QImage original = samplePicture(40, 30);
    JpegDecodeOptions options;
    options.NumOfColors = TNumOfColors::TrueColor;
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const QImage picture = JpegCodec::decode(sampleJpeg(40, 30, progressive), options);
        ASSERT_EQ(picture.size(), original.size());
        for (const QPoint at : {QPoint(13, 10), QPoint(25, 19), QPoint(2, 28), QPoint(38, 1)}) {
            const QColor want = original.pixelColor(at);
            const QColor got = picture.pixelColor(at);
            EXPECT_NEAR(got.red(), want.red(), 12) << at.x() << "," << at.y();
            EXPECT_NEAR(got.green(), want.green(), 12) << at.x() << "," << at.y();
            EXPECT_NEAR(got.blue(), want.blue(), 12) << at.x() << "," << at.y();
        }
    }
}

// The 100-row picture makes row progress map directly onto percent. A step of 0 is treated as 1,
// so it yields 100 reports from 1 to 100; its expected list stays empty and is checked separately
// below.
TEST(JpegCodecTest, ProgressComesAtMultiplesOfTheStepNeverAtZero) {
    const QByteArray jpeg = sampleJpeg(16, 100);
    struct Case {
        int step;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {10, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {25, {25, 50, 75, 100}},
        {100, {100}},
        {0, {}}, // below 1 counts as 1: every percent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::vector<int> seen;
        JpegCodec::decode(
            jpeg, {}, [&](int percent) { seen.push_back(percent); }, c.step);
        if (c.step == 0) {
            ASSERT_EQ(seen.size(), 100u);
            EXPECT_EQ(seen.front(), 1);
            EXPECT_EQ(seen.back(), 100);
        } else {
            EXPECT_EQ(seen, c.expected);
        }
    }
    // Encoding 100 rows with step 50 reports 50 and 100, the same rule as decoding.
    std::vector<int> encoded;
    JpegCodec::encode(
        samplePicture(8, 100), {}, [&](int percent) { encoded.push_back(percent); }, 50);
    EXPECT_EQ(encoded, (std::vector<int>{50, 100}));
}

// Covers three things. Lower quality gives a smaller file. The progressive option writes an SOF2
// (0xC2) frame marker. A greyscale encoding decodes to Grayscale8 even when true colour is asked
// for. A null image encodes to empty bytes.
TEST(JpegCodecTest, EncodingOptionsShapeTheFile) {
    const QImage picture = samplePicture(64, 48);
    JpegEncodeOptions low;
    low.Quality = 10;
    JpegEncodeOptions high;
    high.Quality = 95;
    EXPECT_LT(JpegCodec::encode(picture, low).size(), JpegCodec::encode(picture, high).size());

    JpegEncodeOptions progressive;
    progressive.Progressive = true;
    bool sof2 = false;
    for (const Segment& s : segmentsOf(JpegCodec::encode(picture, progressive))) {
        sof2 = sof2 || s.marker == 0xC2;
    }
    EXPECT_TRUE(sof2);

    JpegEncodeOptions grey;
    grey.GrayScale = true;
    JpegDecodeOptions trueColour;
    trueColour.NumOfColors = TNumOfColors::TrueColor;
    EXPECT_EQ(JpegCodec::decode(JpegCodec::encode(picture, grey), trueColour).format(),
              QImage::Format_Grayscale8);
    EXPECT_TRUE(JpegCodec::encode(QImage()).isEmpty());
}

TEST(JpegCodecTest, DamagedAndHostileInputIsRefused) {
    const QByteArray jpeg = sampleJpeg(40, 30);
    const QByteArray progressive = sampleJpeg(40, 30, true);
    // One byte under the sample's own size, so the unaltered sample is refused.
    JpegLimits smallFile;
    smallFile.maxFileBytes = jpeg.size() - 1;
    JpegLimits fewScans;
    fewScans.maxScans = 5;
    JpegLimits littleMemory;
    littleMemory.maxMemory = 2000;

    struct Case {
        const char* name;
        QByteArray bytes;
        JpegLimits limits;
        const char* message; // part of the refusal's text
    };
    // An empty message matches any text, since contains("") is always true, so those cases check
    // only that decoding was refused. Comment lengths 0 and 1 are invalid because a JPEG segment
    // length counts its own two bytes.
    const std::vector<Case> cases = {
        {"cut after the header", jpeg.left(jpeg.size() / 2), {}, "There are warnings"},
        {"cut inside the header", jpeg.left(40), {}, ""},
        {"no JPEG at all", QByteArray("GIF89a, not a picture of ours"), {}, "Not a JPEG file"},
        {"huge dimensions", withDimensions(jpeg, 60000, 60000), {}, "too large"},
        {"one side too long", withDimensions(jpeg, 20000, 8), {}, "too large"},
        {"too many pixels", withDimensions(jpeg, 10000, 6000), {}, "too large"},
        {"zero width", withDimensions(jpeg, 0, 30), {}, ""},
        {"file over the size limit", jpeg, smallFile, "too large"},
        {"comment length 0", withComment(jpeg, 0), {}, "Bogus marker length"},
        {"comment length 1", withComment(jpeg, 1), {}, "Bogus marker length"},
        {"scan bomb", withRepeatedLastScan(progressive, 200), {}, "Too many scans"},
        {"scans over a low limit", progressive, fewScans, "Too many scans"},
        {"memory limit", progressive, littleMemory, ""},
        {"extraneous bytes", withBytesBeforeFrame(jpeg, "\x12\x34\x56"), {}, "There are warnings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = outcome(c.bytes, c.limits);
        EXPECT_NE(result, QStringLiteral("decoded"));
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.message))) << result.toStdString();
    }
    // What the limits leave alone still decodes.
    EXPECT_EQ(outcome(withComment(jpeg, 2, {})), QStringLiteral("decoded"));
    EXPECT_EQ(outcome(withComment(jpeg, 14, "comment text")), QStringLiteral("decoded"));
    EXPECT_EQ(outcome(progressive), QStringLiteral("decoded"));
    // Empty input yields a null image instead of an exception.
    EXPECT_TRUE(JpegCodec::decode(QByteArray()).isNull());
}

// The stream is read from its start whatever its position. Its 1000 bytes fit a limit of 1000,
// while a limit of 999 throws.
TEST(JpegCodecTest, ReadingIsCappedAtTheLimit) {
    QByteArray bytes(1000, 'x');
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    device.seek(500); // a stream is read from its start
    EXPECT_EQ(JpegCodec::readLimited(device, 1000).size(), 1000);
    EXPECT_THROW(JpegCodec::readLimited(device, 999), EJPEGException);
    EXPECT_THROW(JpegCodec::readFileLimited(QStringLiteral("/nonexistent/cover.jpg"), 1000), EFileError);
}

// Mutated copies of three small pictures: each one is refused with
// EJPEGException or decoded into a picture within the limits; none crashes.
TEST(JpegCodecTest, FuzzedCopiesAreRefusedOrDecoded) {
    // Three fixtures with 150 mutations each, cycling through six kinds by i % 6. Each mutant is
    // decoded with two option sets, 900 decodes in all. The fixed seed makes every run repeat the
    // same inputs.
    const std::vector<QByteArray> fixtures = {sampleJpeg(40, 30), sampleJpeg(33, 17, true),
                                              sampleJpeg(24, 24, false, true)};
    std::mt19937 random(20240315);
    // A bound of 0 or less is treated as 1, so the modulo never divides by zero.
    auto below = [&random](int bound) { return int(random() % unsigned(bound > 0 ? bound : 1)); };
    JpegDecodeOptions trueColour;
    trueColour.NumOfColors = TNumOfColors::TrueColor;
    // A lower pixel limit keeps the run short: pictures of many megapixels decoded
    // from garbage would take most of its time without reaching other code.
    JpegLimits limits;
    limits.maxPixels = 2'000'000;
    int refused = 0;
    int decoded = 0;
    for (const QByteArray& fixture : fixtures) {
        for (int i = 0; i < 150; ++i) {
            QByteArray bytes = fixture;
            switch (i % 6) {
            case 0: // truncated
                // The kept length is below the full size, so the file always gets shorter and can
                // become empty.
                bytes.truncate(below(int(bytes.size())));
                break;
            case 1: // flipped bytes anywhere
                for (int n = 1 + below(8); n > 0; --n) {
                    bytes[below(int(bytes.size()))] = char(random());
                }
                break;
            case 2: // dimensions from 0 to 65535
                bytes = withDimensions(bytes, below(65536), below(65536));
                break;
            case 3: // flipped bytes in the headers
                // Offsets 2 to 201 leave the two start-of-image bytes intact, so the header
                // parsing is reached.
                for (int n = 1 + below(3); n > 0; --n) {
                    bytes[2 + below(200)] = char(random());
                }
                break;
            case 4: // inserted bytes
                // Inserts 1 to 16 copies of one random byte at a random position.
                bytes.insert(below(int(bytes.size())), QByteArray(1 + below(16), char(random())));
                break;
            case 5: // comment of any length
                bytes = withComment(bytes, below(65536));
                break;
            }
            for (const JpegDecodeOptions& options : {JpegDecodeOptions(), trueColour}) {
                try {
                    const QImage picture = JpegCodec::decode(bytes, options, {}, 10, limits);
                    ++decoded;
                    // Truncation to zero bytes decodes to a null image, so the null and size
                    // checks apply only to non-empty input. The area is computed in qint64 because
                    // 65535 × 65535 is about 4.29 billion, which overflows int.
                    if (!bytes.isEmpty()) {
                        ASSERT_FALSE(picture.isNull()) << "case " << i;
                        EXPECT_LE(qint64(picture.width()) * picture.height(), limits.maxPixels);
                    }
                } catch (const EJPEGException&) {
                    ++refused;
                }
            }
        }
    }
    // Both ways were taken, so the mutations reached the decoder's inside.
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
}

} // namespace
} // namespace kolvu::ui
