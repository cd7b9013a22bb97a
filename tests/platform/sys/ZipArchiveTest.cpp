// ZIP archives: safe entry names, what is stored uncompressed, writing through
// the file layer (also onto a full disk), and reading archives that lie.

#include "platform/sys/ZipArchive.h"
#include "platform/sys/SysFakes.h"
#include "tests/platform/sys/RawZip.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace kolvu::test {
namespace {

using sys::ZipEntry;
using sys::ZipReader;
using sys::ZipWriter;

// A missing or unreadable file reads as an empty array, the same as an empty file, so comparisons
// with expected content simply fail.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A null safe field marks a name the check must refuse; otherwise it holds the name expected back,
// with backslashes turned into slashes.
struct NameCase {
    const char* name;
    const char* safe; // nullptr: refused
};

TEST(SafeEntryName, KeepsPlainRelativeNamesAndRefusesWhatCouldReachOut) {
    const NameCase cases[] = {
        {"Daten/kolvu.sqlite", "Daten/kolvu.sqlite"},
        {"Daten\\JPG\\9783.jpg", "Daten/JPG/9783.jpg"},
        {"Daten/JPG/", "Daten/JPG/"},
        {"Berichte/Leser Ausweis.xml", "Berichte/Leser Ausweis.xml"},
        {"Daten/a..b", "Daten/a..b"},
        {"Daten/Bücher.txt", "Daten/Bücher.txt"},
        {"../evil", nullptr},
        {"Daten/../../evil", nullptr},
        {"Daten/..", nullptr},
        {"/etc/passwd", nullptr},
        {"\\Windows\\x", nullptr},
        {"C:\\x.txt", nullptr},
        {"c:x.txt", nullptr},
        {"Daten//a", nullptr},
        {"Daten/./a", nullptr},
        {"Daten/a\x01", nullptr},
        {"", nullptr},
        {"/", nullptr},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> safe = sys::safeEntryName(QString::fromUtf8(c.name));
        if (c.safe) {
            ASSERT_TRUE(safe.has_value());
            EXPECT_EQ(*safe, QString::fromUtf8(c.safe));
        } else {
            // The message is built only when the check fails, which happens only when a value
            // exists, so the dereference never meets an empty optional.
            EXPECT_FALSE(safe.has_value()) << safe->toStdString();
        }
    }
}

// The cases show that the check ignores case and judges only the final part of the path: "jpg"
// alone and "x.jpg/readme" are compressed.
TEST(StoredUncompressed, GoesByTheExtensionOfTheFileName) {
    const struct {
        const char* name;
        bool stored;
    } cases[] = {
        {"Daten/JPG/9783.jpg", true},
        {"Daten/JPG/9783.JPG", true},
        {"a.jpeg", true},
        {"b.png", true},
        {"c.tar.gz", true},
        {"d.zip", true},
        {"kolvu.sqlite", false},
        {"Leser.xml", false},
        {"jpg", false},
        {"x.jpg/readme", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sys::storedUncompressed(QString::fromUtf8(c.name)), c.stored) << c.name;
    }
}

class ZipArchiveTest : public KolvuTest {
protected:
    // Writes an archive of a text file, a picture and a folder; empty reason when it worked.
    QString writeSample(const QString& archive, sys::FileLayer& layer) {
        writeFile(QStringLiteral("in/text.txt"), m_text);
        writeFile(QStringLiteral("in/cover.jpg"), m_picture);
        ZipWriter writer(archive, layer);
        QString error;
        // The chain stops at the first step that fails, and error then holds that step's reason;
        // later steps never run.
        if (!writer.open(&error) || !writer.addFolder(QStringLiteral("Daten/"), &error) ||
            !writer.addFolder(QStringLiteral("Daten/JPG/"), &error) ||
            !writer.addFile(QStringLiteral("Daten/text.txt"), tempPath(QStringLiteral("in/text.txt")),
                            &error) ||
            !writer.addFile(QStringLiteral("Daten/JPG/cover.jpg"), tempPath(QStringLiteral("in/cover.jpg")),
                            &error) ||
            !writer.close({}, &error)) {
            // Callers read an empty string as success, so a failure that left no reason must still
            // return a nonempty one.
            return error.isEmpty() ? QStringLiteral("failed without a reason") : error;
        }
        return {};
    }

    // 25 characters repeated 2,000 times give 50,000 bytes of highly repetitive text, which the
    // packing test expects to shrink below a tenth.
    const QByteArray m_text = QByteArray("Ein Buch, noch ein Buch. ").repeated(2000);
    // 30,000 bytes computed from their index, the same on every run; being a .jpg, the file is
    // stored without packing whatever its bytes.
    const QByteArray m_picture = [] {
        QByteArray bytes;
        for (int i = 0; i < 30000; ++i) {
            bytes.append(char((i * 7919) % 251));
        }
        return bytes;
    }();
};

TEST_F(ZipArchiveTest, AnArchiveReadsBackWithItsFoldersAndFilesStoredOrPacked) {
    const QString archive = tempPath(QStringLiteral("a.zip"));
    sys::DiskFileLayer disk;
    ASSERT_EQ(writeSample(archive, disk), QString());

    ZipReader reader;
    QString error;
    ASSERT_TRUE(reader.open(archive, &error)) << error.toStdString();
    QStringList names;
    for (const ZipEntry& entry : reader.entries()) {
        names << entry.name;
        if (entry.name.endsWith(QLatin1String(".jpg"))) {
            // A stored entry keeps its bytes as they are, so its packed size equals its real size.
            EXPECT_EQ(entry.compressedSize, entry.size) << "pictures are stored";
        }
        if (entry.name.endsWith(QLatin1String(".txt"))) {
            // 50,000 bytes must pack below 5,000.
            EXPECT_LT(entry.compressedSize * 10, entry.size) << "text is packed";
        }
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Daten/"), QStringLiteral("Daten/JPG/"),
                                  QStringLiteral("Daten/text.txt"), QStringLiteral("Daten/JPG/cover.jpg")}));
    EXPECT_TRUE(reader.entries().at(1).folder);
    for (const ZipEntry& entry : reader.entries()) {
        if (entry.folder) {
            continue;
        }
        // Each entry is extracted to its own file named by its index, so no output overwrites
        // another.
        const QString out = tempPath(QStringLiteral("out/") + QString::number(entry.index));
        QDir().mkpath(tempPath(QStringLiteral("out")));
        ASSERT_TRUE(reader.extract(entry, out, disk, {}, &error)) << error.toStdString();
        // Only the picture ends in .jpg, so every other file entry must unpack to the text.
        EXPECT_EQ(readAll(out), entry.name.endsWith(QLatin1String(".jpg")) ? m_picture : m_text);
    }
}

TEST_F(ZipArchiveTest, AFullDiskFailsTheArchiveAndLeavesNothing) {
    const QString archive = tempPath(QStringLiteral("a.zip"));
    sys::LimitedFileLayer full;
    // 20,000 bytes cannot hold the 30,000-byte picture, which is stored unpacked, so writing runs
    // out of room before the archive is complete.
    full.bytesLeft = 20000;
    const QString error = writeSample(archive, full);
    EXPECT_TRUE(error.contains(QStringLiteral("Datenträger ist voll"))) << error.toStdString();
    // A failed write leaves no partial archive behind.
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(ZipArchiveTest, AWriteProtectedFolderRefusesTheArchive) {
    QDir().mkpath(tempPath(QStringLiteral("stick")));
    const QString archive = tempPath(QStringLiteral("stick/a.zip"));
    sys::LimitedFileLayer layer;
    // The layer treats this folder as write protected, and the refusal must say so.
    layer.readOnlyFolders << tempPath(QStringLiteral("stick"));
    const QString error = writeSample(archive, layer);
    EXPECT_TRUE(error.contains(QStringLiteral("schreibgeschützt"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(ZipArchiveTest, FilesThatAreNoCompleteArchiveAreRefused) {
    const QString good = tempPath(QStringLiteral("good.zip"));
    sys::DiskFileLayer disk;
    ASSERT_EQ(writeSample(good, disk), QString());
    const QByteArray bytes = readAll(good);
    // The cases cover a file with no ZIP structure, an empty file, and a real archive cut at half
    // or short by its last 10 bytes, which reaches into the end record a ZIP reader looks for.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"text", QByteArray("Das ist keine Sicherung.\n").repeated(40)},
        {"empty", QByteArray()},
        {"cut in the middle", bytes.left(bytes.size() / 2)},
        {"without its last bytes", bytes.left(bytes.size() - 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is overwritten for each case, so every reader sees only that case's bytes.
        const QString path = writeFile(QStringLiteral("bad.zip"), c.content);
        ZipReader reader;
        QString error;
        EXPECT_FALSE(reader.open(path, &error));
        // Every refusal starts with the same prefix, whatever the cause.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Das Archiv"))) << error.toStdString();
    }
}

TEST_F(ZipArchiveTest, EntriesSayWhetherTheyAreLinksOrFolders) {
    const QString path = tempPath(QStringLiteral("kinds.zip"));
    // Modes go into the external attributes; the DOS entry carries none, and the bare one has
    // permission bits but no file type.
    ASSERT_TRUE(writeRawZip(path, {storedEntry(QStringLiteral("Daten/link"), "/etc/passwd", S_IFLNK | 0777),
                                   storedEntry(QStringLiteral("Daten/dir/"), {}, S_IFDIR | 0755),
                                   storedEntry(QStringLiteral("Daten/fifo"), {}, S_IFIFO | 0644),
                                   storedEntry(QStringLiteral("Daten/plain"), "x", S_IFREG | 0644),
                                   storedEntry(QStringLiteral("Daten/dos"), "y"),
                                   // Permission bits without a file type, as common tools write them.
                                   storedEntry(QStringLiteral("Daten/bare"), "z", 0644)}));
    ZipReader reader;
    QString error;
    ASSERT_TRUE(reader.open(path, &error)) << error.toStdString();
    const QList<ZipEntry>& entries = reader.entries();
    ASSERT_EQ(entries.size(), 6);
    EXPECT_TRUE(entries[0].link);
    EXPECT_TRUE(entries[1].folder);
    EXPECT_TRUE(entries[2].special);
    // A regular mode, no mode at all and bare permission bits all read as plain files.
    for (int i : {3, 4, 5}) {
        EXPECT_FALSE(entries[i].link || entries[i].folder || entries[i].special) << i;
    }
}

TEST_F(ZipArchiveTest, ContentThatDisagreesWithItsDeclarationIsNotWritten) {
    // 100,000 bytes of one letter deflate very small, so a tiny archive can unpack far beyond what
    // it declares.
    const QByteArray content(100000, 'a');
    RawZipEntry longer = deflatedEntry(QStringLiteral("Daten/longer"), content);
    longer.declaredSize = 1000; // says 1,000 bytes, unpacks to 100,000
    RawZipEntry shorter = deflatedEntry(QStringLiteral("Daten/shorter"), content);
    // Declares 200,000 but unpacks to 100,000: the content ends short of its declaration.
    shorter.declaredSize = 200000;
    RawZipEntry damaged = deflatedEntry(QStringLiteral("Daten/damaged"), content);
    // Flipping the lowest bit keeps the sizes honest but makes the checksum wrong.
    damaged.crc ^= 1;
    const QString path = tempPath(QStringLiteral("lies.zip"));
    ASSERT_TRUE(writeRawZip(path, {longer, shorter, damaged}));

    ZipReader reader;
    QString error;
    ASSERT_TRUE(reader.open(path, &error)) << error.toStdString();
    sys::LimitedFileLayer layer;
    // The empty reason matches any message, so for the short entry only the nonempty check below
    // says anything.
    const char* const reasons[] = {"größer als im Archiv angegeben", "", "Prüfsumme"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(reader.entries()[i].name.toStdString());
        const QString out = tempPath(QStringLiteral("out-%1").arg(i));
        // One layer counts bytes across all three extractions, so each is measured against the
        // count taken before it.
        const qint64 before = layer.bytesWritten;
        error.clear();
        EXPECT_FALSE(reader.extract(reader.entries()[i], out, layer, {}, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(reasons[i]))) << error.toStdString();
        EXPECT_FALSE(error.isEmpty());
        // A refused extraction leaves no output file behind.
        EXPECT_FALSE(QFileInfo::exists(out));
        // Never more than the declared size reaches the disk.
        EXPECT_LE(layer.bytesWritten - before, reader.entries()[i].size);
    }
}

} // namespace
} // namespace kolvu::test
