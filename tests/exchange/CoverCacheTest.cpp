// The cover picture and the picture cache: formats, damaged data, safe file names.

#include "exchange/lookup/CoverPicture.h"
#include "exchange/lookup/PictureCache.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/LookupTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::pictureBytes;

// Checks that CoverPicture loads JPEG and GIF data and reports its pixel size, and that it refuses
// other or broken data with a message and leaves itself empty. It also checks how PictureCache
// turns a book code into a file name, and how it finds and stores covers in the JPG folder of the
// data folder. The table suites pass one code each to fileCode or readableCode and compare the
// name returned; an empty name means no file may be named. The fixture tests share the per-test
// folder() of the data module, so existingFolder, findFile, store, fileFor and folder all act on
// that one directory.
TEST(CoverPictureTest, LoadsJpegAndGifAndKnowsTheirSize) {
    CoverPicture picture;
    QString error;
    // pictureBytes takes the format and a width and height; the same picture object is loaded
    // twice, so the second load must replace the first size.
    ASSERT_TRUE(picture.load(pictureBytes("jpeg", 40, 60), &error)) << error.toStdString();
    EXPECT_EQ(picture.size(), QSize(40, 60));
    ASSERT_TRUE(picture.load(pictureBytes("gif"), &error)) << error.toStdString();
    // Called without a size, pictureBytes gives a 1x1 GIF, as this check shows.
    EXPECT_EQ(picture.size(), QSize(1, 1));
}

// The name becomes the gtest case name through the lambda at the end of the instantiation, so it
// must contain only letters, digits or underscores.
struct BadPictureCase {
    const char* name;
    QByteArray bytes;
};

class BadPictureTest : public ::testing::TestWithParam<BadPictureCase> {};

TEST_P(BadPictureTest, IsRefusedWithAMessageAndLeavesThePictureEmpty) {
    CoverPicture picture;
    // A good JPEG is loaded first, so the isEmpty check shows that a failed load clears an earlier
    // picture rather than one that was never filled.
    ASSERT_TRUE(picture.load(pictureBytes("jpeg")));
    QString error;
    EXPECT_FALSE(picture.load(GetParam().bytes, &error));
    EXPECT_TRUE(picture.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

// Five inputs: a real PNG in a format that is not accepted, an HTML error page, no bytes at all,
// the bare bytes of the jpegHeaderOnly case, and the first 40 bytes of a real JPEG.
INSTANTIATE_TEST_SUITE_P(Table, BadPictureTest,
                         ::testing::Values(BadPictureCase{"png", pictureBytes("png")},
                                           BadPictureCase{"html", "<html><body>404</body></html>"},
                                           BadPictureCase{"empty", QByteArray()},
                                           BadPictureCase{"jpegHeaderOnly",
                                                          QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF")},
                                           BadPictureCase{"damagedJpeg", pictureBytes("jpeg").left(40)}),
                         [](const auto& info) { return std::string(info.param.name); });

// code is the input; name is the result expected from fileCode, empty where no file may be named.
struct FileCodeCase {
    const char* code;
    const char* name;
};

class FileCodeTest : public ::testing::TestWithParam<FileCodeCase> {};

TEST_P(FileCodeTest, NamesAFileOnlyWithDigitsAndX) {
    EXPECT_EQ(PictureCache::fileCode(QString::fromUtf8(GetParam().code)), QString::fromUtf8(GetParam().name))
        << GetParam().code;
}

// fileCode upper-cases a final x and trims outer spaces (" 312345678X " gives 312345678X), while
// slashes, dots, hyphens, other letters, punctuation, the empty code and the 21-digit code all
// give an empty name.
INSTANTIATE_TEST_SUITE_P(Table, FileCodeTest,
                         ::testing::Values(FileCodeCase{"9783123456789", "9783123456789"},
                                           FileCodeCase{"312345678X", "312345678X"},
                                           FileCodeCase{"312345678x", "312345678X"},
                                           FileCodeCase{" 312345678X ", "312345678X"},
                                           FileCodeCase{"../../etc/passwd", ""}, FileCodeCase{"..", ""},
                                           FileCodeCase{"12&34=5", ""}, FileCodeCase{"3-12-345678-X", ""},
                                           FileCodeCase{"ABC123", ""}, FileCodeCase{"123/456", ""},
                                           FileCodeCase{"123456789012345678901", ""}, FileCodeCase{"", ""}));

// Same shape as FileCodeCase, used for readableCode, which keeps hyphens and other letters.
struct ReadableCodeCase {
    const char* code;
    const char* name;
};

class ReadableCodeTest : public ::testing::TestWithParam<ReadableCodeCase> {};

TEST_P(ReadableCodeTest, NamesAFileOnlyWithDigitsLettersAndHyphens) {
    EXPECT_EQ(PictureCache::readableCode(QString::fromUtf8(GetParam().code)),
              QString::fromUtf8(GetParam().name))
        << GetParam().code;
}

// readableCode upper-cases letters (abc123 gives ABC123, 3-12-345678-x gives 3-12-345678-X) but
// refuses spaces, backslashes, dots, slashes, the non-ASCII letter in Müller, 21 digits and the
// empty code.
INSTANTIATE_TEST_SUITE_P(Table, ReadableCodeTest,
                         ::testing::Values(ReadableCodeCase{"9783123456789", "9783123456789"},
                                           ReadableCodeCase{"3-12-345678-x", "3-12-345678-X"},
                                           ReadableCodeCase{"abc123", "ABC123"},
                                           ReadableCodeCase{"../../etc/passwd", ""},
                                           ReadableCodeCase{"..", ""}, ReadableCodeCase{"a b", ""},
                                           ReadableCodeCase{"12\\34", ""}, ReadableCodeCase{"Müller", ""},
                                           ReadableCodeCase{"123456789012345678901", ""},
                                           ReadableCodeCase{"", ""}));

// DataModuleTest supplies folder(), the data folder that holds JPG, and rootDir(); the first check
// below relies on JPG not existing yet.
class PictureCacheTest : public test::DataModuleTest {};

TEST_F(PictureCacheTest, FindsACoverWhateverTheCaseOfItsName) {
    // existingFolder returns empty while JPG is absent, and the message adds that a lookup must
    // not create the folder.
    EXPECT_TRUE(PictureCache::existingFolder().isEmpty()) << "reading makes no folder";
    const QString jpg = folder() + QStringLiteral("JPG/");
    ASSERT_TRUE(QDir().mkpath(jpg));
    // Once the folder is made, existingFolder returns its path with the trailing slash, the same
    // string that is passed to findFile.
    EXPECT_EQ(PictureCache::existingFolder(), jpg);
    // The names mix the case of the extension and of the x and the letters, so each lookup below
    // shows that findFile matches without regard to case.
    for (const char* name : {"312345678X.jpg", "978312345678x.JPG", "3-12-345678-9.jpg", "Abc-1.jPg"}) {
        QFile file(jpg + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* code;
        const char* file;
    };
    // The last two codes find nothing: 3123456789 has no file yet, and a code with a path part
    // finds nothing even though 312345678X.jpg exists.
    for (const Case& c : {Case{"312345678x", "312345678X.jpg"}, Case{"978312345678X", "978312345678x.JPG"},
                          Case{"3-12-345678-9", "3-12-345678-9.jpg"}, Case{"abc-1", "Abc-1.jPg"},
                          Case{"3123456789", ""}, Case{"../JPG/312345678X", ""}}) {
        SCOPED_TRACE(c.code);
        // An empty file field means the code is expected to find nothing, so findFile must return
        // an empty string.
        const QString expected = *c.file ? jpg + QString::fromUtf8(c.file) : QString();
        EXPECT_EQ(PictureCache::findFile(jpg, QString::fromUtf8(c.code)), expected);
    }
    // A cover added later is found at once.
    QFile later(jpg + QStringLiteral("3123456789.JPG"));
    ASSERT_TRUE(later.open(QIODevice::WriteOnly));
    later.close();
    // findFile returns the name as it lies on disk, upper-case extension included, so it equals
    // later.fileName().
    EXPECT_EQ(PictureCache::findFile(jpg, QStringLiteral("3123456789")), later.fileName());
}

TEST_F(PictureCacheTest, StoresAJpegInTheFolderJpgOfTheDataFolder) {
    CoverPicture picture;
    ASSERT_TRUE(picture.load(pictureBytes("jpeg", 30, 20)));
    QString error;
    // store is given a lower-case x and must write the upper-case name that fileCode gives,
    // creating JPG on the way.
    ASSERT_TRUE(PictureCache::store(picture, QStringLiteral("312345678x"), &error)) << error.toStdString();
    const QString file = folder() + QStringLiteral("JPG/312345678X.jpg");
    EXPECT_EQ(PictureCache::fileFor(QStringLiteral("312345678x")), file);
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray bytes = stored.readAll();
    // The stored file is checked by its leading bytes and by decoding it with QImage, which must
    // give back the 30x20 size that was loaded.
    EXPECT_TRUE(bytes.startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(QImage::fromData(bytes).size(), QSize(30, 20));
}

TEST_F(PictureCacheTest, WritesNothingForACodeThatNamesNoFile) {
    CoverPicture picture;
    ASSERT_TRUE(picture.load(pictureBytes("jpeg")));
    // A relative path, its percent-encoded form and a query-like string are each refused, and each
    // failure message starts with the fixed text.
    for (const QString& code :
         {QStringLiteral("../../x"), QStringLiteral("..%2F..%2Fx"), QStringLiteral("a&b=c")}) {
        QString error;
        EXPECT_FALSE(PictureCache::store(picture, code, &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Das Titelbild wurde nicht gespeichert")))
            << error.toStdString();
        // fileFor gives empty for the same codes, so no path can be derived from them either.
        EXPECT_TRUE(PictureCache::fileFor(code).isEmpty());
    }
    // No file was written in JPG, and no jpg file appeared in rootDir().
    EXPECT_TRUE(QDir(folder() + QStringLiteral("JPG")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(rootDir()).entryList({QStringLiteral("*.jpg")}, QDir::Files).isEmpty());
}

TEST_F(PictureCacheTest, SaysWhenTheFolderCannotBeMade) {
    // A plain file named JPG stands where the folder should go, so the folder cannot be made.
    QFile blocker(folder() + QStringLiteral("JPG"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // folder returns empty and writes the message into error; only the fixed start and end of the
    // message are checked.
    EXPECT_TRUE(PictureCache::folder(&error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("Das Verzeichnis ")));
    EXPECT_TRUE(
        error.endsWith(QStringLiteral(" ist nicht vorhanden und konnte auch nicht angelegt werden.")));
}

} // namespace
} // namespace kolvu
