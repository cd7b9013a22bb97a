// The version resource: written, read back from an executable's section, and
// what TDFFileInfo makes of it (our own programs included).

#include "common/DFFileInfo.h"
#include "common/VersionResource.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

// Writes value little-endian, low byte first, into size bytes from at; higher bytes are dropped.
// For example, 0x3e with size 2 gives 3e 00.
void put(QByteArray& bytes, qsizetype at, quint64 value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
    }
}

// A minimal 64-bit executable image holding one section besides its name table.
QByteArray executableWith(const QByteArray& contents, const QByteArray& name = kVersionSection,
                          quint32 type = 1) {
    // The ELF header is 64 bytes: magic, class 2 for 64 bits, data 1 for little-endian, ident
    // version 1, then type 2 (executable), machine 0x3e (x86-64), version 1 and a header size of
    // 64.
    QByteArray image(64, '\0');
    image.replace(0, 4,
                  "\x7f"
                  "ELF");
    image[4] = 2; // 64 bits
    image[5] = 1; // little-endian
    image[6] = 1;
    put(image, 16, 2, 2);
    put(image, 18, 0x3e, 2);
    put(image, 20, 1, 4);
    put(image, 52, 64, 2);
    // The contents start right after the header, at offset 64.
    const qsizetype dataAt = image.size();
    image += contents;
    // The name table begins with a zero byte, so offset 0 names nothing. The section name sits at
    // offset 1 and ".shstrtab" follows its terminator. For ".rodata" (7 bytes), that is offset 9.
    const QByteArray names = QByteArray(1, '\0') + name + '\0' + ".shstrtab" + '\0';
    const qsizetype namesAt = image.size();
    image += names;
    // The padding puts the section header table on an 8-byte boundary.
    while (image.size() % 8 != 0) {
        image += '\0';
    }
    // Three 64-byte entries follow. Entry 0 stays all zero as the null section, entry 1 is the
    // content and entry 2 is the name table.
    const qsizetype tableAt = image.size();
    image += QByteArray(3 * 64, '\0');
    // Fills only sh_name (offset 0), sh_type (4), sh_offset (24) and sh_size (32) of an entry; the
    // other fields stay zero.
    auto section = [&](int index, quint32 nameAt, quint32 sectionType, qsizetype offset, qsizetype size) {
        const qsizetype at = tableAt + index * 64;
        put(image, at, nameAt, 4);
        put(image, at + 4, sectionType, 4);
        put(image, at + 24, quint64(offset), 8);
        put(image, at + 32, quint64(size), 8);
    };
    // Type 1 is SHT_PROGBITS. Passing 8 (SHT_NOBITS) claims the section has no bytes in the file.
    section(1, 1, type, dataAt, contents.size());
    // Type 3 is SHT_STRTAB. Its name offset skips the leading zero, the section name and that
    // name's terminator.
    section(2, quint32(1 + name.size() + 1), 3, namesAt, names.size());
    // Sets e_shoff to the table, an entry size of 64 and a count of 3, and e_shstrndx to 2 so
    // names are looked up in the last entry.
    put(image, 40, quint64(tableAt), 8);
    put(image, 58, 64, 2);
    put(image, 60, 3, 2);
    put(image, 62, 2, 2);
    return image;
}

// Every field gets a distinct value so each accessor can be traced back. The MS and LS words hold
// the major version in the high 16 bits and the minor in the low 16 bits, so 0x00020005 reads as 2
// and 5. tableKey "040704b0" is the first translation 0x04b00407 with its low half written first.
VersionResourceContent fullContent() {
    VersionResourceContent content;
    FixedVersionBlock fixed;
    fixed.fileVersionMS = 0x00020005; // 2.5
    fixed.fileVersionLS = 0x00070009; // .7.9
    fixed.productVersionMS = 0x00030001;
    fixed.productVersionLS = 0x00040002;
    fixed.fileFlagsMask = 0x3f;
    fixed.fileFlags = 0x01 | 0x08 | 0x40; // debug, private build, and a bit outside the mask
    fixed.fileOS = 0x40004;
    fixed.fileType = 3; // a driver
    fixed.fileSubtype = 6;
    fixed.fileDateMS = 0x11112222;
    fixed.fileDateLS = 0x33334444;
    content.fixed = fixed;
    content.translations = {0x04b00407, 0x04e40409};
    content.tableKey = QStringLiteral("040704b0");
    content.strings = {
        {QStringLiteral("CompanyName"), QStringLiteral("Marbo")},
        {QStringLiteral("FileDescription"), QStringLiteral("Bücherei")},
        {QStringLiteral("FileVersion"), QStringLiteral("2.5.7.9")},
        {QStringLiteral("ProductName"), QStringLiteral("Kolvu")},
        {QStringLiteral("PrivateBuild"), QStringLiteral("Schule am See")},
    };
    return content;
}

class FileInfoTest : public KolvuTest {
protected:
    // Puts the written resource into the version section of a minimal image and returns the path
    // writeFile gives back.
    QString executable(const QString& name, const VersionResourceContent& content) {
        return writeFile(name, executableWith(writeVersionResource(content)));
    }
    // Samples the fixed numbers, the flags, the table texts and a string value, so a partly reset
    // object fails.
    static void expectCleared(const TDFFileInfo& info) {
        EXPECT_FALSE(info.IsVersionInfo());
        EXPECT_EQ(info.MajorFileVersionMS(), 0);
        EXPECT_EQ(info.FileFlags(), 0u);
        EXPECT_FALSE(info.IsFlagDebug());
        EXPECT_TRUE(info.FileOSAsString().isEmpty());
        EXPECT_TRUE(info.FileTypeAsString().isEmpty());
        EXPECT_TRUE(info.FileVersion().isEmpty());
        EXPECT_TRUE(info.CompanyName().isEmpty());
    }
};

// Each case first loads the full file, so the test proves that setFileName clears earlier values
// rather than only that a fresh object is empty. FileName still reports the new name even when
// nothing can be read. The cases cover another section name (".rodata"), a section of type NOBITS
// and a section holding junk.
TEST_F(FileInfoTest, AFileWithoutAResourceLeavesEverythingCleared) {
    const QString full = executable(QStringLiteral("full"), fullContent());
    const struct Case {
        const char* name;
        QString file;
    } cases[] = {
        {"no name", QString()},
        {"missing file", tempPath(QStringLiteral("missing"))},
        {"a folder", env().rootDir()},
        {"a text file", writeFile(QStringLiteral("text.txt"), "FileVersion 1.0\n")},
        {"an executable without the section",
         writeFile(QStringLiteral("other"), executableWith(writeVersionResource(fullContent()), ".rodata"))},
        {"the section without contents in the file",
         writeFile(QStringLiteral("nobits"),
                   executableWith(writeVersionResource(fullContent()), kVersionSection, 8))},
        {"the section holding no resource",
         writeFile(QStringLiteral("junk"), executableWith("not a resource"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDFFileInfo info;
        info.setFileName(full);
        ASSERT_TRUE(info.IsVersionInfo());
        info.setFileName(c.file);
        EXPECT_EQ(info.FileName(), c.file);
        expectCleared(info);
    }
}

TEST_F(FileInfoTest, TheFixedBlockAndTheStringsOfTheFirstTranslationAreRead) {
    TDFFileInfo info;
    info.setFileName(executable(QStringLiteral("full"), fullContent()));
    ASSERT_TRUE(info.IsVersionInfo());
    EXPECT_EQ(info.MajorFileVersionMS(), 2);
    EXPECT_EQ(info.MinorFileVersionMS(), 5);
    EXPECT_EQ(info.MajorFileVersionLS(), 7);
    EXPECT_EQ(info.MinorFileVersionLS(), 9);
    EXPECT_EQ(info.MajorProductVersionMS(), 3);
    EXPECT_EQ(info.MinorProductVersionMS(), 1);
    EXPECT_EQ(info.MajorProductVersionLS(), 4);
    EXPECT_EQ(info.MinorProductVersionLS(), 2);
    EXPECT_EQ(info.MajorFileDataMS(), 0x1111);
    EXPECT_EQ(info.MinorFileDataMS(), 0x2222);
    EXPECT_EQ(info.MajorFileDataLS(), 0x3333);
    EXPECT_EQ(info.MinorFileDataLS(), 0x4444);
    EXPECT_EQ(info.FileOSAsString(), QStringLiteral("VOS_NT_WINDOWS32"));
    EXPECT_EQ(info.FileTypeAsString(), QStringLiteral("VFT_DRV"));
    EXPECT_EQ(info.FileSubTypeAsString(), QStringLiteral("VFT2_DRV_NETWORK"));
    // A flag counts when it is in the mask and among the flags.
    EXPECT_TRUE(info.IsFlagDebug());
    EXPECT_TRUE(info.IsFlagPrivateBuild());
    EXPECT_FALSE(info.IsFlagPreRelease());
    EXPECT_FALSE(info.IsFlagPatched());
    EXPECT_FALSE(info.IsFlagInfoinferred());
    EXPECT_FALSE(info.IsFlagSpecialBuild());
    EXPECT_EQ(info.CompanyName(), QStringLiteral("Marbo"));
    EXPECT_EQ(info.FileDesciption(), QStringLiteral("Bücherei"));
    EXPECT_EQ(info.FileVersion(), QStringLiteral("2.5.7.9"));
    EXPECT_EQ(info.ProductName(), QStringLiteral("Kolvu"));
    EXPECT_EQ(info.PrivateBuild(), QStringLiteral("Schule am See"));
    // Values the resource lacks are empty; the others are read all the same.
    EXPECT_TRUE(info.LegalCopyright().isEmpty());
    EXPECT_TRUE(info.Comments().isEmpty());
    // The key lookup ignores case, so "companyname" finds the CompanyName value.
    EXPECT_EQ(info.QueryStringValue(QStringLiteral("companyname")), QStringLiteral("Marbo"));
}

// IsVersionInfo follows only the fixed block. Without a translation list, the fixed block is still
// read but no strings are. A wrong signature or a missing fixed block loses the numbers, yet the
// strings are still read.
TEST_F(FileInfoTest, PartialResourcesGiveWhatTheyHold) {
    VersionResourceContent noTranslation = fullContent();
    noTranslation.translations.clear();
    VersionResourceContent badSignature = fullContent();
    badSignature.signature = 0x12345678;
    VersionResourceContent noFixedBlock = fullContent();
    noFixedBlock.fixed.reset();
    const struct Case {
        const char* name;
        VersionResourceContent content;
        bool fixed;
        bool strings;
    } cases[] = {
        {"no translation list", noTranslation, true, false},
        {"a wrong signature", badSignature, false, true},
        {"no fixed block", noFixedBlock, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDFFileInfo info;
        info.setFileName(executable(QString::fromLatin1(c.name), c.content));
        EXPECT_EQ(info.IsVersionInfo(), c.fixed);
        EXPECT_EQ(info.MajorFileVersionMS(), c.fixed ? 2 : 0);
        EXPECT_EQ(info.FileVersion(), c.strings ? QStringLiteral("2.5.7.9") : QString());
    }
}

// Loading the odd file after the full one must clear the earlier OS and subtype texts. fileOS
// 0x50000 has no text, and type 1 (application) has no subtype texts even though 6 would name a
// network driver.
TEST_F(FileInfoTest, TextsOutsideTheTablesAreEmptyAlsoAfterAFileThatHadThem) {
    VersionResourceContent odd = fullContent();
    odd.fixed->fileOS = 0x50000;
    odd.fixed->fileType = 1;    // an application: no subtype text
    odd.fixed->fileSubtype = 6; // would be a network driver
    TDFFileInfo info;
    info.setFileName(executable(QStringLiteral("full"), fullContent()));
    ASSERT_FALSE(info.FileOSAsString().isEmpty());
    ASSERT_FALSE(info.FileSubTypeAsString().isEmpty());
    info.setFileName(executable(QStringLiteral("odd"), odd));
    EXPECT_TRUE(info.IsVersionInfo());
    EXPECT_TRUE(info.FileOSAsString().isEmpty());
    EXPECT_EQ(info.FileTypeAsString(), QStringLiteral("VFT_APP"));
    EXPECT_TRUE(info.FileSubTypeAsString().isEmpty());
    // The static helpers map numbers without a file: type 4 (font) with subtype 3 gives the
    // TrueType text, and type 6 has no text.
    EXPECT_EQ(TDFFileInfo::fileSubTypeText(4, 3), QStringLiteral("VFT2_FONT_TRUETYPE"));
    EXPECT_TRUE(TDFFileInfo::fileTypeText(6).isEmpty());
}

TEST_F(FileInfoTest, DamagedResourcesAreReadNoFurtherThanTheyReach) {
    const QByteArray good = writeVersionResource(fullContent());
    // Overwrites the first two bytes, the resource's own total length, little-endian. 0xffff
    // claims more bytes than exist, and 3 is shorter than the six-byte header.
    auto withLength = [&](quint16 length) {
        QByteArray bytes = good;
        qToLittleEndian(length, bytes.data());
        return bytes;
    };
    const struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut in the header", good.left(4)},
        {"cut in the fixed block", good.left(60)},
        {"cut in the strings", good.left(good.size() - 20)},
        {"longer than its bytes", withLength(0xffff)},
        {"shorter than a header", withLength(3)},
        {"a key without its end", QByteArray("\x40\x00\x00\x00\x00\x00", 6) + QByteArray(58, 'A')},
    };
    // Damaged input may yield nothing or the true values, but never numbers or strings from a
    // block cut short.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDFFileInfo info;
        info.setFileName(writeFile(QString::fromLatin1(c.name), executableWith(c.bytes)));
        // Whatever was read is consistent: no version from a block that is not all there.
        if (info.IsVersionInfo()) {
            EXPECT_EQ(info.MajorFileVersionMS(), 2);
        }
        EXPECT_TRUE(info.FileVersion().isEmpty() || info.FileVersion() == QStringLiteral("2.5.7.9"));
    }
    // The parser itself refuses what is not a resource.
    EXPECT_FALSE(VersionResource::parse(QByteArray("\x06\x00\x00\x00\x00\x00", 6)));
}

TEST_F(FileInfoTest, OurProgramsCarryTheProjectsVersion) {
    for (const QString& program :
         {QStringLiteral(KOLVU_PROGRAM_FILE), QCoreApplication::applicationFilePath()}) {
        SCOPED_TRACE(program.toStdString());
        TDFFileInfo info;
        info.setFileName(program);
        ASSERT_TRUE(info.IsVersionInfo());
        EXPECT_EQ(info.FileVersion(), QStringLiteral(KOLVU_PROJECT_VERSION));
        EXPECT_EQ(info.ProductVersion(), QStringLiteral(KOLVU_PROJECT_VERSION));
        EXPECT_EQ(QStringLiteral("%1.%2").arg(info.MajorFileVersionMS()).arg(info.MinorFileVersionMS()),
                  QStringLiteral(KOLVU_PROJECT_VERSION));
        EXPECT_EQ(info.ProductName(), QStringLiteral("Kolvu"));
        EXPECT_EQ(info.FileTypeAsString(), QStringLiteral("VFT_APP"));
        EXPECT_FALSE(info.IsFlagDebug());
    }
}

} // namespace
} // namespace kolvu::test
