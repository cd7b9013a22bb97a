// Reading the title list: encodings, line ends, quoted fields, and what is no list.

#include "exchange/antolin/AntolinList.h"
#include "tests/exchange/antolin/AntolinTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kolvu {
namespace {

// One decode case: the raw bytes and the text decode must turn them into.
struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

class ListDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// The same decode is expected whether the bytes carry a byte-order mark, valid UTF-8, or bytes
// that are not valid UTF-8.
TEST_P(ListDecodeTest, ReadsUtf8AndWindows1252) {
    EXPECT_EQ(AntolinList::decode(GetParam().bytes), GetParam().text);
}

// Each case's name becomes the test's suffix, so names must be unique identifiers; the mixed case
// shows the choice is made for the whole file, which reads even valid UTF-8 sequences as single
// Windows-1252 characters.
INSTANTIATE_TEST_SUITE_P(
    Table, ListDecodeTest,
    ::testing::Values(
        DecodeCase{"utf8", QByteArray("M\xC3\xBCller \xE2\x82\xAC"), QStringLiteral("Müller €")},
        DecodeCase{"utf8WithMark", QByteArray("\xEF\xBB\xBF\xC3\x84rger"), QStringLiteral("Ärger")},
        DecodeCase{"cp1252", QByteArray("M\xFCller \x80 \x84Zitat\x93 \x96 \xDF"),
                   QStringLiteral("Müller € „Zitat“ – ß")},
        // One byte that is no UTF-8 makes the whole file Windows-1252.
        DecodeCase{"mixed", QByteArray("\xC3\xBC and \xFC"), QStringLiteral("Ã¼ and ü")},
        DecodeCase{"ascii", QByteArray("plain"), QStringLiteral("plain")}),
    [](const auto& info) { return std::string(info.param.name); });

// The second line ends with a bare LF and the third has only two fields, so splitting must accept
// both line ends and fieldCount is per line, not the header's.
TEST(AntolinListTest, SplitsLinesAtCrLfOrLfAndReadsTheQuotedFields) {
    const AntolinList list =
        AntolinList::fromBytes("\"Autor\";\"Titel\";\"Verlag\"\r\n\"Lindgren, Astrid\";\"Pippi's "
                               "Welt\";\"Oetinger\"\n\"a\";\"b\"\r\n");
    ASSERT_EQ(list.lineCount(), 3);
    EXPECT_EQ(list.field(1, 0), QStringLiteral("Lindgren, Astrid"));
    // The shared field reader turns apostrophes into acute accents.
    EXPECT_EQ(list.field(1, 1), QStringLiteral("Pippi´s Welt"));
    EXPECT_EQ(list.field(1, 2), QStringLiteral("Oetinger"));
    // A column past the line's end and a line past the list's end both give an empty string
    // instead of failing.
    EXPECT_EQ(list.field(1, 7), QString());
    EXPECT_EQ(list.field(5, 0), QString());
    EXPECT_EQ(list.fieldCount(0), 3);
    EXPECT_EQ(list.fieldCount(2), 2);
    // Only three header fields are present, yet headerFields is padded with empty strings to
    // kFieldsOffered entries, so index 10 is valid and empty.
    EXPECT_EQ(list.headerFields().size(), AntolinList::kFieldsOffered);
    EXPECT_EQ(list.headerFields().at(1), QStringLiteral("Titel"));
    EXPECT_EQ(list.headerFields().at(10), QString());
}

// One input and the text its problem message must contain.
struct ProblemCase {
    const char* name;
    QByteArray text;
    const char* problem; // empty: a list the match reads
};

class ListProblemTest : public ::testing::TestWithParam<ProblemCase> {};

// The streamed message is only built when EXPECT_FALSE fails, that is when problem holds a value,
// so it never dereferences an empty optional.
TEST_P(ListProblemTest, RefusesWhatIsNoTitleList) {
    const std::optional<QString> problem = AntolinList::fromBytes(GetParam().text).problem();
    if (QByteArray(GetParam().problem).isEmpty()) {
        EXPECT_FALSE(problem) << problem->toStdString();
    } else {
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->contains(QString::fromUtf8(GetParam().problem))) << problem->toStdString();
    }
}

// An empty file and a header without titles are both refused for lacking titles; a header with
// fewer fields than the list needs is refused with its field count, and commas do not separate
// fields.
INSTANTIATE_TEST_SUITE_P(
    Table, ListProblemTest,
    ::testing::Values(
        ProblemCase{"aList", test::listText({test::ListTitle{QStringLiteral("A"), QStringLiteral("B")}}), ""},
        ProblemCase{"empty", "", "keine Titel"},
        ProblemCase{"headerOnly", test::listHeader().toUtf8() + "\r\n", "keine Titel"},
        ProblemCase{"commaSeparated",
                    "Autor,Titel,Verlag,ISBN,Datum,Klasse,gelesen,EAN,ISBN13\r\na,b,c,d,e,f,g,h,i\r\n",
                    "Kopfzeile hat 1 Felder"},
        ProblemCase{"tooFewColumns", "\"Autor\";\"Titel\";\"ISBN\"\r\n\"a\";\"b\";\"c\"\r\n",
                    "Kopfzeile hat 3 Felder"}),
    [](const auto& info) { return std::string(info.param.name); });

class ListFileTest : public test::KolvuTest {};

// fromFile gives nullopt and fills the error for a missing file; a file with a header and one
// title reads as two lines.
TEST_F(ListFileTest, SaysWhyAFileCannotBeRead) {
    QString error;
    EXPECT_FALSE(AntolinList::fromFile(tempPath(QStringLiteral("missing.csv")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("gibt es nicht"))) << error.toStdString();

    const QString file =
        test::writeFile(tempPath(QStringLiteral("antolin.csv")),
                        test::listText({test::ListTitle{QStringLiteral("A"), QStringLiteral("B")}}));
    const std::optional<AntolinList> list = AntolinList::fromFile(file, &error);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->lineCount(), 2);
}

} // namespace
} // namespace kolvu
