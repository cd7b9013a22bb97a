// CSV files: fields in quotes with quotes doubled, UTF-8 with a byte-order mark, CR LF.

#include "common/Csv.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

namespace kolvu::test {
namespace {

// Each case checks csvField on its own. The value is wrapped in double quotes and every quote
// inside becomes two, so a lone quote turns into four characters. Commas and CR LF inside a value
// stay within the quotes.
TEST(Csv, EveryFieldIsQuotedAndQuotesInsideAreDoubled) {
    const struct {
        const char* value;
        const char* field;
    } cases[] = {
        {"Momo", "\"Momo\""},
        {"", "\"\""},
        {"Die \"unendliche\" Geschichte", "\"Die \"\"unendliche\"\" Geschichte\""},
        {"\"", "\"\"\"\""},
        {"Ende, Michael", "\"Ende, Michael\""},
        {"zwei\r\nZeilen", "\"zwei\r\nZeilen\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvField(QString::fromUtf8(c.value)), QString::fromUtf8(c.field)) << c.value;
    }
    // csvLine joins the quoted fields with a comma by default. A null QString still gives an empty
    // quoted field, so the column count is kept.
    EXPECT_EQ(csvLine({QStringLiteral("a"), QStringLiteral("b\"c"), QString()}),
              QStringLiteral("\"a\",\"b\"\"c\",\"\""));
    // The optional second argument replaces the separator between fields.
    EXPECT_EQ(csvLine({QStringLiteral("a"), QStringLiteral("b")}, QLatin1Char(';')),
              QStringLiteral("\"a\";\"b\""));
}

TEST(Csv, TheFileIsUtf8WithAByteOrderMarkAndCrLf) {
    // csvFileBytes does not quote the lines again. It writes them after the UTF-8 byte-order mark
    // with CR LF after each one, and ä becomes the two bytes C3 A4.
    EXPECT_EQ(csvFileBytes({QString::fromUtf8("\"Bär\""), QStringLiteral("\"x\"")}),
              QByteArray("\xEF\xBB\xBF\"B\xC3\xA4r\"\r\n\"x\"\r\n"));
    // With no lines, only the byte-order mark is written.
    EXPECT_EQ(csvFileBytes({}), QByteArray("\xEF\xBB\xBF"));
}

class CsvFileTest : public KolvuTest {};

TEST_F(CsvFileTest, WritingReplacesAnOldFileAndSaysWhyWhenItCannot) {
    const QString path = tempPath(QStringLiteral("InvExp.csv"));
    QString error;
    ASSERT_TRUE(
        writeCsvFile(path, {QStringLiteral("alt"), QStringLiteral("alt"), QStringLiteral("alt")}, &error));
    // The second write has one line, so the file must hold only "neu" and nothing of the three
    // earlier lines.
    ASSERT_TRUE(writeCsvFile(path, {QStringLiteral("neu")}, &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBFneu\r\n"));

    // The test never creates the folder "fehlt", so this write must fail and fill error with the
    // German reason.
    EXPECT_FALSE(writeCsvFile(tempPath(QStringLiteral("fehlt/InvExp.csv")), {QStringLiteral("x")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("konnte nicht geschrieben werden"))) << error.toStdString();
}

} // namespace
} // namespace kolvu::test
