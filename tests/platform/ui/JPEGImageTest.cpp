// The JPEG picture control: loading, clearing, decoding again on an option
// change, failures keeping the previous picture, and saving.

#include "platform/ui/JPEGImage.h"
#include "tests/platform/ui/JpegFixtures.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace kolvu::ui {
namespace {

using namespace testing;

class JPEGImageTest : public kolvu::test::KolvuTest {
protected:
    // Returns an empty array when the file cannot be opened, so a comparison with expected bytes
    // then fails instead of the helper throwing.
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Besides the defaults, this checks that setters clamp out-of-range values instead of storing
// them: a progress step of 0 becomes 1 and a quality of 130 becomes 100.
TEST_F(JPEGImageTest, StartsEmptyWithItsDefaults) {
    TJPEGImage image;
    EXPECT_FALSE(image.hasPicture());
    EXPECT_TRUE(image.buffer().isEmpty());
    EXPECT_EQ(image.NumOfColors(), TNumOfColors::_256);
    EXPECT_EQ(image.DCTMethod(), TDCTMethod::Integ);
    EXPECT_EQ(image.Dither(), TDither::FS);
    EXPECT_FALSE(image.FastProcessing() || image.GrayScale() || image.NoSmooth() || image.OnePass());
    EXPECT_EQ(image.ProgressStep(), 10);
    EXPECT_EQ(image.Quality(), 75);
    EXPECT_FALSE(image.Progressive());
    image.setProgressStep(0);
    EXPECT_EQ(image.ProgressStep(), 1);
    image.setQuality(130);
    EXPECT_EQ(image.Quality(), 100);
}

// Each case starts from a freshly loaded picture, so the clearing is observable. An opened but
// empty QBuffer is tested apart from a null stream pointer, because both must clear the picture.
TEST_F(JPEGImageTest, EmptySourcesClearThePicture) {
    const QString file = writeFile(QStringLiteral("cover.jpg"), sampleJpeg());
    QByteArray none;
    QBuffer empty(&none);
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    struct Case {
        const char* name;
        std::function<void(TJPEGImage&)> clear;
    };
    const std::vector<Case> cases = {
        {"empty file name", [](TJPEGImage& image) { image.LoadFromFile(QString()); }},
        {"null stream", [](TJPEGImage& image) { image.LoadFromStream(nullptr); }},
        {"empty stream", [&](TJPEGImage& image) { image.LoadFromStream(&empty); }},
    };
    // A new image per case keeps one clearing from hiding the effect of another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage image;
        image.LoadFromFile(file);
        ASSERT_TRUE(image.hasPicture());
        EXPECT_EQ(image.FileName(), file);
        c.clear(image);
        EXPECT_FALSE(image.hasPicture());
        EXPECT_TRUE(image.buffer().isEmpty());
    }
}

// The default 256 colours decodes to Indexed8, TrueColor gives RGB888, and GrayScale on top of
// TrueColor gives Grayscale8. The final buffer check shows each change decodes the stored bytes
// again rather than re-encoding the picture.
TEST_F(JPEGImageTest, AnOptionChangeDecodesTheSameBytesAgain) {
    TJPEGImage image;
    QByteArray jpeg = sampleJpeg(40, 30);
    QBuffer stream(&jpeg);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    image.LoadFromStream(&stream);
    EXPECT_EQ(image.picture().format(), QImage::Format_Indexed8);
    image.setNumOfColors(TNumOfColors::TrueColor);
    EXPECT_EQ(image.picture().format(), QImage::Format_RGB888);
    image.setGrayScale(true);
    EXPECT_EQ(image.picture().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(image.picture().size(), QSize(40, 30));
    EXPECT_EQ(image.buffer(), jpeg);
}

// Three kinds of bad source: the first half of a good file, the good file with its header
// dimensions rewritten to 60000 by 60000, and a path that was never written.
TEST_F(JPEGImageTest, AFailedLoadKeepsThePreviousPicture) {
    const QByteArray good = sampleJpeg(40, 30);
    const QString goodFile = writeFile(QStringLiteral("good.jpg"), good);
    const QString truncated = writeFile(QStringLiteral("cut.jpg"), good.left(good.size() / 2));
    const QString huge = writeFile(QStringLiteral("huge.jpg"), withDimensions(good, 60000, 60000));
    for (const QString& bad : {truncated, huge, tempPath(QStringLiteral("missing.jpg"))}) {
        SCOPED_TRACE(bad.toStdString());
        TJPEGImage image;
        image.LoadFromFile(goodFile);
        const QImage before = image.picture();
        // Either exception type is accepted, since a missing file and undecodable bytes fail
        // differently; a load that returns normally is itself a failure.
        try {
            image.LoadFromFile(bad);
            ADD_FAILURE() << "loaded";
        } catch (const EJPEGException&) {
        } catch (const EFileError&) {
        }
        // The picture, the stored bytes and the file name must all still be those of the good
        // load.
        EXPECT_EQ(image.picture(), before);
        EXPECT_EQ(image.buffer(), good);
        EXPECT_EQ(image.FileName(), goodFile);
    }
}

TEST_F(JPEGImageTest, SavingALoadedPictureWritesItsBytes) {
    const QByteArray jpeg = sampleJpeg(40, 30);
    TJPEGImage image;
    image.LoadFromFile(writeFile(QStringLiteral("in.jpg"), jpeg));
    const QString out = tempPath(QStringLiteral("out.jpg"));
    // The output path first holds longer text, so a save that overwrote without truncating would
    // leave a tail and fail the exact byte comparison below.
    writeFile(QStringLiteral("out.jpg"), QByteArray("an older, longer file that is replaced"));
    image.SaveToFile(out);
    EXPECT_EQ(readFile(out), jpeg);

    TJPEGImage again;
    again.LoadFromFile(out);
    EXPECT_EQ(again.picture(), image.picture());
    // A path whose folder does not exist must raise EFileError rather than fail silently.
    EXPECT_THROW(image.SaveToFile(tempPath(QStringLiteral("no-such-folder/out.jpg"))), EFileError);
}

// A picture set by code has no JPEG bytes behind it, so saving must encode it with the current
// quality. A progress step of 50 gives exactly two reports, 50 and 100, for the first save. Saving
// to a null stream must return without throwing.
TEST_F(JPEGImageTest, APictureSetByCodeIsEncoded) {
    TJPEGImage image;
    image.setPicture(samplePicture(64, 48));
    std::vector<int> steps;
    image.OnProgress = [&](TCustomJPEGImage& sender, int percent) {
        EXPECT_EQ(&sender, &image);
        steps.push_back(percent);
    };
    image.setProgressStep(50);
    QByteArray low;
    QBuffer lowStream(&low);
    lowStream.open(QIODevice::WriteOnly);
    image.setQuality(10);
    image.SaveToStream(&lowStream);
    EXPECT_EQ(steps, (std::vector<int>{50, 100}));
    QByteArray high;
    QBuffer highStream(&high);
    highStream.open(QIODevice::WriteOnly);
    image.setQuality(95);
    image.SaveToStream(&highStream);
    image.SaveToStream(nullptr);
    // Quality 10 must yield a smaller file than quality 95.
    EXPECT_LT(low.size(), high.size());

    QBuffer reading(&high);
    reading.open(QIODevice::ReadOnly);
    TJPEGImage loaded;
    loaded.LoadFromStream(&reading);
    EXPECT_EQ(loaded.picture().size(), QSize(64, 48));
}

// With the default step of 10 and a picture 100 rows tall, decoding reports every tenth percent,
// and each report passes the image itself as the sender.
TEST_F(JPEGImageTest, ProgressOfDecodingNamesTheControl) {
    TJPEGImage image;
    std::vector<int> steps;
    image.OnProgress = [&](TCustomJPEGImage& sender, int percent) {
        EXPECT_EQ(&sender, &image);
        steps.push_back(percent);
    };
    image.LoadFromFile(writeFile(QStringLiteral("tall.jpg"), sampleJpeg(10, 100)));
    EXPECT_EQ(steps, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

} // namespace
} // namespace kolvu::ui
