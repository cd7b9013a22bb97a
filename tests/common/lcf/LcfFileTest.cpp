// Reading language files: header cases, string slots, and damaged or hostile files.

#include "common/Lcf.h"
#include "common/StringTable.h"
#include "common/Translate.h"
#include "tests/common/lcf/LcfFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

// The message id used throughout; in the sample file its English text is "Kolvu cannot run twice".
constexpr int kMessage = 64728;

// One header case: the file to read, the language asked for, the result expected and, only for a
// loaded file, its position, string slot and code page; -1 marks values that are not checked.
struct HeaderCase {
    const char* name;
    std::function<QByteArray()> file;
    int languageId;
    int result;
    int position = -1;
    int stringSlot = -1;
    int codePage = -1;
};

// gtest prints this name instead of the struct's raw bytes when a case fails.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

// Wraps a header resource as the only resource of a module image, under LCHEADER unless another
// name is given.
QByteArray withHeader(const QByteArray& header, const QString& name = QStringLiteral("LCHEADER")) {
    return LcfWriter::moduleImage({{name, header}});
}

// Writes count as a little-endian 32-bit value at byte 12, after the 8-byte magic, while the
// header still lists two language ids, so 1000 or -1 disagrees with it.
QByteArray headerWithCount(qint32 count) {
    QByteArray header = LcfWriter::headerResource({1031, 1033});
    qToLittleEndian<qint32>(count, header.data() + 12);
    return withHeader(header);
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, ReportsResultAndLanguageSlots) {
    const HeaderCase& c = GetParam();
    // Starts at 99, so the test sees that fromBytes writes a result in every case.
    int result = 99;
    const auto lcf = TLcf::fromBytes(c.file(), c.languageId, &result);
    EXPECT_EQ(result, c.result);
    // A file is returned exactly when the result is Loaded.
    ASSERT_EQ(lcf != nullptr, c.result == TLcf::Loaded);
    if (lcf) {
        EXPECT_EQ(lcf->position(), c.position);
        EXPECT_EQ(lcf->stringSlot(), c.stringSlot);
        EXPECT_EQ(lcf->codePage(), c.codePage);
        EXPECT_EQ(lcf->languageId(), c.languageId);
    }
}

// The fixture's default file, with the header flags and code pages set per case.
LcfFixture twoLanguages(quint32 flags = 0, QList<int> codePages = {}) {
    LcfFixture f;
    f.flags = flags;
    f.codePages = codePages;
    return f;
}

// In the default file 1031 sits at position 0 and 1033 at 1; without flags the slot equals the
// position, flag bit 0 moves 1031's slot to 1, and LCHEADE2 code pages follow the positions, so
// {1250, 1251} gives 1251 for position 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTest,
    ::testing::Values(
        HeaderCase{"GermanAndEnglishForEnglish", [] { return twoLanguages().build(); }, 1033, 1, 1, 1, 1252},
        HeaderCase{"GermanAndEnglishForFrench", [] { return twoLanguages().build(); }, 1036, 0},
        HeaderCase{"FlagBit0ShiftsTheStringSlot", [] { return twoLanguages(1).build(); }, 1031, 1, 0, 1,
                   1252},
        HeaderCase{"Lcheade2CarriesCodePages",
                   [] {
                       return twoLanguages(0, {1250, 1251}).build();
                   },
                   1033, 1, 1, 1, 1251},
        HeaderCase{"Lcheade2WithoutCodePages",
                   [] { return withHeader(LcfWriter::headerResource({1033}), QStringLiteral("LCHEADE2")); },
                   1033, -1},
        HeaderCase{"HeaderUnder16Bytes", [] { return withHeader(QByteArray("LCHEADER\0\0\0\0", 12)); }, 1033,
                   -1},
        HeaderCase{"WrongMagic",
                   [] { return withHeader(LcfWriter::headerResource({1033}).replace(0, 8, "LCHEADXX")); },
                   1033, -1},
        HeaderCase{"CountBeyondTheIds", [] { return headerWithCount(1000); }, 1033, -1},
        HeaderCase{"NegativeCount", [] { return headerWithCount(-1); }, 1033, -1},
        HeaderCase{"NoHeaderResource",
                   [] {
                       // Resources exist but none is a header, so the file is refused.
                       return LcfWriter::moduleImage({{QStringLiteral("64728"), QByteArray(16, '\0')}});
                   },
                   1033, -1},
        HeaderCase{"NoModuleAtAll", [] { return QByteArray("LCHEADER plain text, no module"); }, 1033, -1},
        HeaderCase{"EmptyFile", [] { return QByteArray(); }, 1033, -1}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(LcfStrings, FlagBit0ReadsTheSlotAfterThePositionButFormsDoNot) {
    LcfFixture f;
    f.languages = {1033};
    f.flags = 1;
    // Two slots for the one message: with flag bit 0 and position 0 the string is read from slot
    // 1.
    f.strings[kMessage] = {QStringLiteral("slot 0"), QStringLiteral("slot 1")};
    // The form entry has a single slot, which is read as slot 0 whatever the flag says.
    f.forms[QStringLiteral("TFRMFIXTURE")] = {{"Button1-Caption", {QStringLiteral("form slot 0")}}};
    int result = 0;
    const auto lcf = TLcf::fromBytes(f.build(), 1033, &result);
    ASSERT_TRUE(lcf);
    EXPECT_EQ(lcf->text(kMessage), QStringLiteral("slot 1"));
    // The class name is asked for in another letter case than it was stored in, and is still
    // found.
    const auto entries = lcf->formEntries(QStringLiteral("TFrmFixture"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ(entries->first().text, QStringLiteral("form slot 0"));
    // The key Button1-Caption is split at the hyphen into component and property path.
    EXPECT_EQ(entries->first().component, QStringLiteral("Button1"));
    EXPECT_EQ(entries->first().propertyPath, QStringLiteral("Caption"));
}

TEST(LcfStrings, EmptyNegativeMissingAndUnknownTexts) {
    LanguageFolder folder;
    LcfFixture f;
    f.languages = {1033};
    f.strings[kMessage] = {QString()}; // byte length 0
    f.strings[64662] = {std::nullopt}; // negative: the program's own text
    folder.write(f.build());
    ASSERT_EQ(LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1033), 1);
    // An empty English text is a text of its own and does not fall back to German.
    EXPECT_EQ(S(kMessage), QString());
    EXPECT_EQ(S(64662), builtinText(64662));
    EXPECT_EQ(S(64700), builtinText(64700)); // no resource
    EXPECT_EQ(S(65500), QString());          // neither the file nor the program
    // Ids come in ascending order and include the one with a negative length, but not ids without
    // a resource.
    EXPECT_EQ(currentLanguageFile()->stringIds(), (QList<int>{64662, kMessage}));
}

TEST(LcfStrings, UnknownLanguageLeavesTheProgramsTexts) {
    LanguageFolder folder;
    LcfFixture f = LcfFixture::english();
    f.languages = {1031, 1033};
    f.strings[kMessage] = {std::nullopt, QStringLiteral("Kolvu cannot run twice")};
    folder.write(f.build());
    // 1036 is in neither slot of the header: result 0, nothing is loaded, and S keeps the built-in
    // German.
    EXPECT_EQ(LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1036), 0);
    EXPECT_EQ(currentLanguageFile(), nullptr);
    EXPECT_EQ(S(kMessage), builtinText(kMessage));
}

// --- Damaged and hostile files ---------------------------------------------------

// What the damage must cost: the whole file, its message text, or its form entry.
enum class Expect { Refused, NoMessage, NoFormEntry };

// One damage case: a change to the sample's bytes and what it must cost.
struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
    Expect expect;
};

void PrintTo(const Damage& c, std::ostream* os) {
    *os << c.name;
}

// Writes value as a little-endian 32-bit number at the given byte offset.
void put32(QByteArray& bytes, qint64 at, quint32 value) {
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

// The sample has three resources, sorted "64728", "LCHEADER", "TFRMFIXTURE"; the
// writer puts their data entries after the directories.
qint64 dataEntry(int index) {
    constexpr int n = 3;
    // Past the 16-byte root with its one 8-byte type entry (24), the 16-byte name directory
    // header, three 8-byte name entries and three language directories of 16 plus 8 bytes come the
    // 16-byte data entries: index 1, the header, is at the start plus 24+16+24+72+16, that is 152.
    return LcfWriter::kResourceSectionStart + 24 + 16 + n * 8 + n * 24 + index * 16;
}

qint64 nameEntry(int index) {
    // The 8-byte name entries follow the name directory's 16-byte header at 24; their first word
    // locates the name, their second the language subdirectory.
    return LcfWriter::kResourceSectionStart + 24 + 16 + index * 8;
}

// File offset of a resource's data, read back from its data entry.
qint64 dataOf(const QByteArray& bytes, int index) {
    // A data entry's first word is an address relative to the image; subtracting the section's
    // address and adding its file start gives the file offset.
    return qFromLittleEndian<quint32>(bytes.constData() + dataEntry(index)) - LcfWriter::kResourceRva +
           LcfWriter::kResourceSectionStart;
}

QByteArray sample() {
    return LcfFixture::english().build();
}

class DamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamageTest, LosesOnlyWhatIsDamaged) {
    LanguageFolder folder;
    QByteArray bytes = sample();
    GetParam().apply(bytes);
    folder.write(bytes);
    // Result -1 means the whole file was refused.
    const int result = LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1033);
    if (GetParam().expect == Expect::Refused) {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(currentLanguageFile(), nullptr);
        return;
    }
    ASSERT_EQ(result, 1);
    const auto entries = currentLanguageFile()->formEntries(QStringLiteral("TFRMFIXTURE"));
    // A lost message falls back to German while the form entry still reads Quit.
    if (GetParam().expect == Expect::NoMessage) {
        EXPECT_EQ(S(kMessage), builtinText(kMessage));
        ASSERT_TRUE(entries && entries->size() == 1);
        EXPECT_EQ(entries->first().text, QStringLiteral("Quit"));
    } else {
        // A lost form entry leaves the message's English text intact.
        EXPECT_EQ(S(kMessage), QStringLiteral("Kolvu cannot run twice"));
        EXPECT_TRUE(!entries || entries->isEmpty());
    }
}

// Refused cases break the module's structure or the path to the header (data entry 1), with 0x3C
// holding the PE header's offset and 20 and 16 into the section header its data's file offset and
// size; NoMessage cases damage only resource 0 and NoFormEntry cases only resource 2, the class.
INSTANTIATE_TEST_SUITE_P(
    Variants, DamageTest,
    ::testing::Values(
        Damage{"TruncatedByOneByte", [](QByteArray& b) { b.chop(1); }, Expect::Refused},
        Damage{"TruncatedToHalf", [](QByteArray& b) { b.truncate(b.size() / 2); }, Expect::Refused},
        Damage{"TruncatedInTheHeaders", [](QByteArray& b) { b.truncate(0x100); }, Expect::Refused},
        Damage{"TruncatedBeforeThePeOffset", [](QByteArray& b) { b.truncate(0x3C); }, Expect::Refused},
        Damage{"PeOffsetOutside", [](QByteArray& b) { put32(b, 0x3C, 0xFFFFFFF0u); }, Expect::Refused},
        Damage{"SectionDataOutside",
               [](QByteArray& b) { put32(b, LcfWriter::kSectionHeader + 20, 0x7FFFFFF0u); }, Expect::Refused},
        Damage{"SectionSizeOutside",
               [](QByteArray& b) { put32(b, LcfWriter::kSectionHeader + 16, 0xFFFFFFFFu); }, Expect::Refused},
        Damage{"ResourceRvaOutside",
               [](QByteArray& b) { put32(b, LcfWriter::kResourceDirectoryEntry, 0x00900000u); },
               Expect::Refused},
        Damage{"HugeNameDirectory",
               [](QByteArray& b) {
                   // The name directory's count of named entries, 12 bytes into its header,
                   // becomes 65535, far more entries than the section holds.
                   qToLittleEndian<quint16>(0xFFFF, b.data() + LcfWriter::kResourceSectionStart + 24 + 12);
               },
               Expect::Refused},
        Damage{"HeaderDataOutside", [](QByteArray& b) { put32(b, dataEntry(1), 0x7FFFFFF0u); },
               Expect::Refused},
        Damage{"HeaderSizeOutside", [](QByteArray& b) { put32(b, dataEntry(1) + 4, 0xFFFFFFF0u); },
               Expect::Refused},
        Damage{"HeaderNameOutside", [](QByteArray& b) { put32(b, nameEntry(1), 0xFFFFFFF0u); },
               Expect::Refused},
        Damage{"HeaderLanguageLoopsToTheRoot", [](QByteArray& b) { put32(b, nameEntry(1) + 4, 0x80000000u); },
               Expect::Refused},
        Damage{"MessageDataOutside", [](QByteArray& b) { put32(b, dataEntry(0), 0x7FFFFFF0u); },
               Expect::NoMessage},
        Damage{"MessageSlotOffsetOutside", [](QByteArray& b) { put32(b, dataOf(b, 0), 0xFFFFFFF0u); },
               Expect::NoMessage},
        Damage{"MessageSlotLengthOutside", [](QByteArray& b) { put32(b, dataOf(b, 0) + 4, 0x7FFFFFF0u); },
               Expect::NoMessage},
        Damage{"FormNoteLengthOutside", [](QByteArray& b) { put32(b, dataOf(b, 2), 0x7FFFFFF0u); },
               Expect::NoFormEntry},
        Damage{"FormEntryCountHuge", [](QByteArray& b) { put32(b, dataOf(b, 2) + 4, 0x0FFFFFFFu); },
               Expect::NoFormEntry},
        Damage{"FormEntryOffsetOutside", [](QByteArray& b) { put32(b, dataOf(b, 2) + 8, 0xFFFFFF00u); },
               Expect::NoFormEntry},
        Damage{"FormKeyLengthOutside",
               [](QByteArray& b) {
                   // The class resource begins with a note length and an entry count, then the
                   // first offset, read relative to its own place at byte 8; adding them finds the
                   // first entry.
                   const qint64 entry =
                       dataOf(b, 2) + 8 + qFromLittleEndian<quint32>(b.constData() + dataOf(b, 2) + 8);
                   // The entry's second word, a key length, is pushed past the file's end.
                   put32(b, entry + 4, 0x7FFFFFF0u);
               },
               Expect::NoFormEntry},
        Damage{"FormTextOffsetOutside",
               [](QByteArray& b) {
                   const qint64 entry =
                       dataOf(b, 2) + 8 + qFromLittleEndian<quint32>(b.constData() + dataOf(b, 2) + 8);
                   // The entry's third word, a text offset, is pushed past the file's end.
                   put32(b, entry + 8, 0xFFFFFFF0u);
               },
               Expect::NoFormEntry}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// --- Files that ask for far more work than their size ---------------------------------

constexpr quint32 kSubdirectory = 0x80000000u;
constexpr qint64 kNameDirectory = 24; // the writer's name directory, after the type directory

// The sample with count more resources ("X00000" ... sorted after the sample's three).
LcfFixture withResources(int count) {
    LcfFixture f = LcfFixture::english();
    for (int i = 0; i < count; ++i) {
        // Names are X plus five zero-padded digits, so they sort after the sample's three
        // resources and take indices 3 onward.
        f.extra.append({QStringLiteral("X%1").arg(i, 5, 10, QLatin1Char('0')), QByteArray(8, 'x')});
    }
    return f;
}

// A class resource whose entry table points count times at one entry with one long text.
QByteArray sharedTextForm(int count, int textLength) {
    // A form with one entry whose single slot holds textLength W's; after its first 16 bytes comes
    // the entry itself.
    const QByteArray one =
        LcfWriter::formResource({{"Button1-Caption", {QString(textLength, QLatin1Char('W'))}}}, 1);
    QByteArray form = one.left(4); // the empty note's length
    // Four bytes of count plus 8 bytes per slot: 50000 slots make 400004 bytes.
    QByteArray table(4 + qint64(count) * 8, '\0');
    qToLittleEndian<qint32>(count, table.data());
    for (int i = 0; i < count; ++i) {
        // Each slot's first word is count * 8, where the entry begins when counted from the first
        // slot, so every slot names the same entry.
        qToLittleEndian<quint32>(quint32(count) * 8, table.data() + 4 + qint64(i) * 8);
    }
    return form + table + one.mid(16); // the entry, its offsets relative to itself
}

struct Hostile {
    const char* name;
    std::function<QByteArray()> file;
};

void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.name;
}

class HostileTest : public ::testing::TestWithParam<Hostile> {};

// Each of these took seconds to minutes, or gigabytes, before the first window; a file
// that asks for more than it holds is refused whole.
TEST_P(HostileTest, IsRefusedWithoutTheWorkItAsksFor) {
    const QByteArray bytes = GetParam().file();
    // The files stay at most 2 MiB, so the cost lies in what they ask for, not in their size.
    ASSERT_LE(bytes.size(), 2 * 1024 * 1024);
    int result = 0;
    EXPECT_EQ(TLcf::fromBytes(bytes, 1033, &result), nullptr);
    EXPECT_EQ(result, TLcf::Invalid);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileTest,
    ::testing::Values(
        Hostile{"FormEntriesShareOneLargeText",
                [] {
                    LcfFixture f = LcfFixture::english();
                    f.languages = {1033};
                    // 50000 entries sharing one 200000-character text would expand to 10 billion
                    // characters.
                    f.extra.append({QStringLiteral("TFRMGROSS"), sharedTextForm(50000, 200000)});
                    return f.build();
                }},
        Hostile{"NameEntriesPointBackAtTheirDirectory",
                [] {
                    const int count = 20000;
                    // 20000 extra resources give 20000 name entries, at indices 3 onward after the
                    // sample's three.
                    QByteArray b = withResources(count).build();
                    for (int i = 3; i < 3 + count; ++i) {
                        // Each language pointer is set to the name directory itself with the
                        // subdirectory bit, a loop back to where it came from.
                        put32(b, nameEntry(i) + 4, kSubdirectory | quint32(kNameDirectory));
                    }
                    return b;
                }},
        Hostile{"NameEntriesShareOneLanguageDirectory",
                [] {
                    const int count = 20000;
                    QByteArray b = withResources(count).build();
                    // The first extra's language directory pointer, copied below into every later
                    // entry.
                    const quint32 first = qFromLittleEndian<quint32>(b.constData() + nameEntry(3) + 4);
                    for (int i = 4; i < 3 + count; ++i) {
                        put32(b, nameEntry(i) + 4, first);
                    }
                    return b;
                }},
        Hostile{"NamesShareOneLongName",
                [] {
                    const int count = 20000;
                    LcfFixture f = withResources(count);
                    // One name of 30000 Y's, which sorts last, at index 3 + count.
                    f.extra.append({QString(30000, QLatin1Char('Y')), QByteArray(8, 'y')});
                    QByteArray b = f.build();
                    const quint32 longName = qFromLittleEndian<quint32>(b.constData() + nameEntry(3 + count));
                    for (int i = 3; i < 3 + count; ++i) {
                        // Every extra name points at the long name: 20000 reads of 30000
                        // characters, 600 million in all.
                        put32(b, nameEntry(i), longName);
                    }
                    return b;
                }}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// Every activation asks for the file: an unchanged file is not read and parsed again.
TEST(LcfLoading, AnUnchangedFileIsNotReadAgain) {
    LanguageFolder folder;
    const QByteArray good = sample();
    folder.write(good);
    const QString path = QDir(folder.path()).filePath(QStringLiteral("vudadov.lcf"));
    ASSERT_EQ(LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1033), TLcf::Loaded);
    const TLcf* parsed = currentLanguageFile();
    // Size and modification time are what mark the file as unchanged below.
    const QDateTime written = QFileInfo(path).lastModified();

    // The same size and time: taken for the same file, its texts stay.
    QByteArray damaged = good;
    // Two bytes changed in place keep the size, and setting the old time back makes the file look
    // unchanged.
    damaged.replace(0, 2, "XX");
    folder.write(damaged);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1033), TLcf::Loaded);
    // The very same parsed object stays current, and its English text with it.
    EXPECT_EQ(currentLanguageFile(), parsed);
    EXPECT_EQ(S(kMessage), QStringLiteral("Kolvu cannot run twice"));

    // Replaced: read again, and refused, also on the next activation.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A newer time marks the file as changed, so it is read again and now refused.
    ASSERT_TRUE(file.setFileTime(written.addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1033), TLcf::Invalid);
    EXPECT_EQ(currentLanguageFile(), nullptr);
    // A second call refuses again and leaves the built-in German, instead of keeping the earlier
    // good parse.
    EXPECT_EQ(LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1033), TLcf::Invalid);
    EXPECT_EQ(S(kMessage), builtinText(kMessage));

    // Another language of the same file is a load of its own.
    folder.write(good);
    // The good file again, asked for 1031, which it lacks: result 0; the next call with 1033 loads
    // it anew.
    EXPECT_EQ(LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1031), TLcf::LanguageMissing);
    EXPECT_EQ(LoadLanguageFile(QStringLiteral("vudadov.lcf"), 1033), TLcf::Loaded);
}

// Every single damaged byte and every length of the file: reading must stay inside it.
TEST(LcfDamage, EveryByteAndEveryLength) {
    const QByteArray good = sample();
    // Reads a file and touches every accessor; a text may have at most half as many characters as
    // the file has bytes.
    auto readAll = [](const QByteArray& bytes) {
        int result = 0;
        if (const auto lcf = TLcf::fromBytes(bytes, 1033, &result)) {
            const auto text = lcf->text(kMessage);
            EXPECT_TRUE(!text || text->size() * 2 <= bytes.size());
            lcf->formEntries(QStringLiteral("TFRMFIXTURE"));
            lcf->stringIds();
        }
        return result;
    };
    for (qsizetype i = 0; i < good.size(); ++i) {
        // Each byte is flipped in turn with three masks, all bits, the top bit and the low bit;
        // here only a crash or an oversized text fails.
        for (char flip : {char(0xFF), char(0x80), char(0x01)}) {
            QByteArray bytes = good;
            bytes[i] = char(bytes[i] ^ flip);
            readAll(bytes);
        }
    }
    for (qsizetype length = 0; length < good.size(); ++length) {
        // Every proper prefix must be refused, the empty file included.
        EXPECT_EQ(readAll(good.left(length)), -1) << "length " << length;
    }
    // The untouched sample loads.
    EXPECT_EQ(readAll(good), 1);
}

} // namespace
} // namespace kolvu::test
