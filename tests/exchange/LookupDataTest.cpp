// The lookup on the library's data: the title-list fallback and the transfer into a copy.

#include "exchange/lookup/AntolinFallback.h"
#include "exchange/lookup/BookTransfer.h"
#include "platform/core/Formats.h"
#include "tests/data/dm/DataModuleFixture.h"

#include <gtest/gtest.h>

namespace kolvu {
namespace {

// Fixture for the lookup tests that need the data module. Each test adds its own rows through the
// helpers below and then reads the result back with plain SQL, not through the open tables.
class LookupDataTest : public test::DataModuleTest {
protected:
    // Starts the data module with every right granted and SetSpeichernfragen switched off. The
    // transfer can then write and post without any permission or save prompt getting in the way.
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        dm().SetAllRights(true);
        dm().SetSpeichernfragen(false);
    }

    // Inserts one row into the title list with the publisher fixed to Waldverlag, which the lookup
    // test later expects back. Pass an empty QString for whichever ISBN form the title should
    // lack.
    void addTitle(const QString& autor, const QString& titel, const QString& isbn, const QString& isbn13) {
        exec(QStringLiteral("INSERT INTO Antolin (Autor, Titel, Verlag, Isbn, Isbn13) "
                            "VALUES (:a, :t, 'Waldverlag', :i, :e)"),
             {{QStringLiteral("a"), autor},
              {QStringLiteral("t"), titel},
              {QStringLiteral("i"), isbn},
              {QStringLiteral("e"), isbn13}});
    }

    // Opens tblBuch on the copy.
    void onCopy(int id) {
        // The started data module has the table open already, without the new row.
        dm().tblBuch.close();
        // Reopening reloads tblBuch, so a row added since the module started becomes visible to
        // locate.
        dm().tblBuch.open();
        // Failing here only returns from this helper, as gtest asserts do, and the calling test
        // goes on.
        ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), id));
    }

    // Reads one column of one buch row straight from the database. This shows what was actually
    // posted. The column name is pasted into the SQL text, while the id is bound as a parameter.
    QVariant column(int id, const QString& name) {
        return value(QStringLiteral("SELECT %1 FROM buch WHERE Id = :id").arg(name),
                     {{QStringLiteral("id"), id}});
    }
};

// One lookup case: name becomes the gtest case name, code is the number passed to the lookup, and
// found says whether a result is expected.
struct FallbackCase {
    const char* name;
    const char* code;
    bool found;
};

class AntolinFallbackTest : public LookupDataTest, public ::testing::WithParamInterface<FallbackCase> {};

// Each title is stored with only one ISBN form, so the table cases check that a code in either
// form reaches it. For example, 3123456781 becomes 9783123456787: prefix 978, then a check digit
// recomputed with weights 1 and 3 over the twelve digits (sum 123, so 10−3=7).
TEST_P(AntolinFallbackTest, FindsTheTitleByEitherNumber) {
    addTitle(QStringLiteral("Lindgren, Astrid"), QStringLiteral("Ronja Räubertochter"),
             QStringLiteral("3123456781"), QString());
    addTitle(QStringLiteral("Funke, Cornelia"), QStringLiteral("Tintenherz"), QString(),
             QStringLiteral("9783000000003"));
    // The code is read as Latin-1, which covers the plain digit strings in the table.
    const std::optional<ItemInfo> info = AntolinLookup(dm(), QString::fromLatin1(GetParam().code));
    EXPECT_EQ(info.has_value(), GetParam().found);
    // The lookup uses the shared Query1 and must leave it closed afterwards.
    EXPECT_FALSE(dm().Query1.active());
}

// Both numbered titles are reachable both by the number stored and by its converted twin. An
// unknown valid number, a five-digit string and an empty string must all give no result.
INSTANTIATE_TEST_SUITE_P(Table, AntolinFallbackTest,
                         ::testing::Values(FallbackCase{"isbn10", "3123456781", true},
                                           FallbackCase{"isbn13OfIsbn10", "9783123456787", true},
                                           FallbackCase{"isbn13", "9783000000003", true},
                                           FallbackCase{"isbn10OfIsbn13", "3000000003", true},
                                           FallbackCase{"unknown", "9783999999990", false},
                                           FallbackCase{"otherLength", "12345", false},
                                           FallbackCase{"empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The list stores authors as "surname, first names". The result gives the author both turned round
// into reading order and split into its parts. Both ISBN forms are copied as stored, including the
// X check digit.
TEST_F(LookupDataTest, TheFallbackGivesTheListsValuesWithTheAuthorTurnedRound) {
    addTitle(QStringLiteral("Lindgren, Astrid"), QStringLiteral("Ronja Räubertochter"),
             QStringLiteral("312345678X"), QStringLiteral("9783123456789"));
    const std::optional<ItemInfo> info = AntolinLookup(dm(), QStringLiteral("9783123456789"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, QStringLiteral("Ronja Räubertochter"));
    EXPECT_EQ(info->author, QStringLiteral("Astrid Lindgren"));
    EXPECT_EQ(info->authorName.surname, QStringLiteral("Lindgren"));
    EXPECT_EQ(info->authorName.firstNames, QStringLiteral("Astrid"));
    EXPECT_EQ(info->publisher, QStringLiteral("Waldverlag"));
    EXPECT_EQ(info->isbn, QStringLiteral("312345678X"));
    EXPECT_EQ(info->ean, QStringLiteral("9783123456789"));
    EXPECT_EQ(info->foundAt, QStringLiteral("Antolin"));
}

// One author string from the list with the surname and first names it should split into.
struct ListAuthorCase {
    const char* author;
    const char* surname;
    const char* firstNames;
};

// No data module is needed here: antolinAuthorName works on the string alone.
class ListAuthorTest : public ::testing::TestWithParam<ListAuthorCase> {};

TEST_P(ListAuthorTest, ReadsNameCommaFirstName) {
    const AuthorName name = antolinAuthorName(QString::fromUtf8(GetParam().author));
    EXPECT_EQ(name.surname, QString::fromUtf8(GetParam().surname));
    EXPECT_EQ(name.firstNames, QString::fromUtf8(GetParam().firstNames));
}

// A comma splits the string even without a following space, and a particle such as "von" stays
// with the surname. Without a comma, a single word is all surname. Otherwise the last word is
// taken as the surname.
INSTANTIATE_TEST_SUITE_P(Table, ListAuthorTest,
                         ::testing::Values(ListAuthorCase{"Lindgren, Astrid", "Lindgren", "Astrid"},
                                           ListAuthorCase{"von Goethe, Johann Wolfgang", "von Goethe",
                                                          "Johann Wolfgang"},
                                           ListAuthorCase{"Lindgren,Astrid", "Lindgren", "Astrid"},
                                           ListAuthorCase{"Lindgren", "Lindgren", ""},
                                           ListAuthorCase{"Astrid Lindgren", "Lindgren", "Astrid"}));

// A complete lookup result for the transfer tests. Both amount and listPrice are set on purpose:
// the expected price of 12.95 shows the amount of 1295 wins over the list price of 14,95.
ItemInfo foundTitle() {
    ItemInfo info;
    info.title = QStringLiteral("Pippi Langstrumpf");
    info.author = QStringLiteral("Astrid Lindgren");
    info.authorName = {QStringLiteral("Lindgren"), QStringLiteral("Astrid")};
    info.publisher = QStringLiteral("Waldverlag");
    info.publicationDate = QStringLiteral("2008-03-01T00:00");
    info.ean = QStringLiteral("9783123456789");
    info.isbn = QStringLiteral("312345678X");
    info.amount = QStringLiteral("1295");
    info.listPrice = QStringLiteral("EUR 14,95");
    return info;
}

// Ticks all seven transfer flags. The table cases below show the first flag is the title, the
// sixth the EAN and the seventh the price.
TransferChoice everything() {
    return {true, true, true, true, true, true, true};
}

// The copy starts with title and ISBN "alt" and an unrelated barcode, so every changed column
// proves the transfer wrote it. isEditing being false shows transferToCopy posted the record
// itself.
TEST_F(LookupDataTest, TakesEveryChosenValueOverAndPosts) {
    const int id = addCopy(QStringLiteral("alt"), QStringLiteral("4000000000000"), QStringLiteral("alt"));
    onCopy(id);
    ASSERT_TRUE(transferToCopy(dm(), foundTitle(), everything()));
    EXPECT_FALSE(dm().tblBuch.isEditing());
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Pippi Langstrumpf"));
    EXPECT_EQ(column(id, QStringLiteral("Barcode")).toString(), QStringLiteral("9783123456789"));
    EXPECT_EQ(column(id, QStringLiteral("ISBN")).toString(), QStringLiteral("312345678X"));
    // The column is ten characters wide.
    EXPECT_EQ(column(id, QStringLiteral("Jahr")).toString(), QStringLiteral("2008-03-01"));
    // The amount is read as cents: 1295 is stored as 12.95.
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("preis")).toDouble(), 12.95);
    // Author and publisher are stored as ids. The names are checked through their own tables.
    const int autor = column(id, QStringLiteral("Autor_id")).toInt();
    EXPECT_EQ(value(QStringLiteral("SELECT Name || '/' || Vorname FROM autor WHERE Id = :id"),
                    {{QStringLiteral("id"), autor}})
                  .toString(),
              QStringLiteral("Lindgren/Astrid"));
    const int verlag = column(id, QStringLiteral("Verlag_id")).toInt();
    EXPECT_EQ(
        value(QStringLiteral("SELECT Name FROM verlag WHERE Id = :id"), {{QStringLiteral("id"), verlag}})
            .toString(),
        QStringLiteral("Waldverlag"));
}

// One transfer case: the flags to tick and the expected column values afterwards.
struct TransferCase {
    const char* name;
    TransferChoice choice;
    const char* titel;
    const char* barcode;
    const char* isbn;
    const char* jahr;
    double preis;
};

class TransferTableTest : public LookupDataTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferTableTest, WritesOnlyTheTickedFields) {
    const int id = addCopy(QStringLiteral("alt"), QStringLiteral("4000000000000"), QStringLiteral("alt"));
    // Gives Jahr and preis known values so that untouched columns can be told apart from written
    // ones.
    exec(QStringLiteral("UPDATE buch SET Jahr = '1999', preis = 5 WHERE Id = :id"),
         {{QStringLiteral("id"), id}});
    onCopy(id);
    ASSERT_TRUE(transferToCopy(dm(), foundTitle(), GetParam().choice));
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QString::fromUtf8(GetParam().titel));
    EXPECT_EQ(column(id, QStringLiteral("Barcode")).toString(), QString::fromUtf8(GetParam().barcode));
    EXPECT_EQ(column(id, QStringLiteral("ISBN")).toString(), QString::fromUtf8(GetParam().isbn));
    EXPECT_EQ(column(id, QStringLiteral("Jahr")).toString(), QString::fromUtf8(GetParam().jahr));
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("preis")).toDouble(), GetParam().preis);
}

// Aggregate initialisation leaves unlisted flags false: {} ticks nothing and {true} ticks only the
// title. Each case checks that only its ticked column changed.
INSTANTIATE_TEST_SUITE_P(
    Table, TransferTableTest,
    ::testing::Values(
        TransferCase{"nothing", {}, "alt", "4000000000000", "alt", "1999", 5.0},
        TransferCase{"titleOnly", {true}, "Pippi Langstrumpf", "4000000000000", "alt", "1999", 5.0},
        TransferCase{
            "eanOnly", {false, false, false, false, false, true}, "alt", "9783123456789", "alt", "1999", 5.0},
        TransferCase{"priceOnly",
                     {false, false, false, false, false, false, true},
                     "alt",
                     "4000000000000",
                     "alt",
                     "1999",
                     12.95}),
    [](const auto& info) { return std::string(info.param.name); });

// The EAN is ticked, but the copy's barcode, which the test treats as in-house, is kept. The other
// ticked values such as the title are still written.
TEST_F(LookupDataTest, KeepsAnInHouseBarcode) {
    const int id = addCopy(QStringLiteral("alt"), QStringLiteral("2000001004173"));
    onCopy(id);
    ASSERT_TRUE(transferToCopy(dm(), foundTitle(), everything()));
    EXPECT_EQ(column(id, QStringLiteral("Barcode")).toString(), QStringLiteral("2000001004173"));
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Pippi Langstrumpf"));
}

// One price case: the two price texts, the language to format for, and the expected stored price.
struct PriceTransferCase {
    const char* name;
    const char* amount;
    const char* listPrice;
    int language;
    double preis;
};

class PriceTransferTest : public LookupDataTest, public ::testing::WithParamInterface<PriceTransferCase> {};

// The language is set before the transfer. The same price texts must give the same value whether
// the decimal mark of the chosen language is a comma or a point.
TEST_P(PriceTransferTest, ReadsThePriceWhateverTheLanguage) {
    Formats::setForLanguage(GetParam().language);
    const int id = addCopy(QStringLiteral("alt"));
    onCopy(id);
    ItemInfo info = foundTitle();
    info.amount = QString::fromLatin1(GetParam().amount);
    info.listPrice = QString::fromLatin1(GetParam().listPrice);
    // Only the price flag is ticked.
    ASSERT_TRUE(transferToCopy(dm(), info, {false, false, false, false, false, false, true}));
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("preis")).toDouble(), GetParam().preis);
}

// The amount in cents gives the same value in both languages. The list price is read with a comma
// decimal in both, and in the German case a point is taken as a thousands separator: "EUR
// 1.234,50" becomes 1234.5.
INSTANTIATE_TEST_SUITE_P(Table, PriceTransferTest,
                         ::testing::Values(PriceTransferCase{"amountGerman", "1295", "", 1031, 12.95},
                                           PriceTransferCase{"amountEnglish", "1295", "", 1033, 12.95},
                                           PriceTransferCase{"listGerman", "", "EUR 12,95", 1031, 12.95},
                                           PriceTransferCase{"listEnglish", "", "EUR 12,95", 1033, 12.95},
                                           PriceTransferCase{"thousands", "", "EUR 1.234,50", 1031, 1234.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// With author and publisher ticked but empty, one message is expected for each, in this order,
// each answered with Ok. The transfer still succeeds and writes the other values.
TEST_F(LookupDataTest, SaysWhenAChosenAuthorOrPublisherIsEmptyAndTakesTheRestOver) {
    const int id = addCopy(QStringLiteral("alt"));
    onCopy(id);
    ItemInfo info = foundTitle();
    info.authorName = {};
    info.publisher.clear();
    dialogs().expectMessage(
        QStringLiteral("Der Autor ist zur Übertragung markiert, aber der Name des Autors ist "
                       "leer. \r\nBite wählen Sie den Autor noch im Buch-Datensatz aus."),
        Ok);
    dialogs().expectMessage(
        QStringLiteral("Der Verlag ist zur Übertragung markiert, aber der Name des Verlags ist "
                       "leer. \r\nBite wählen Sie den Verlag noch im Buch-Datensatz aus."),
        Ok);
    ASSERT_TRUE(transferToCopy(dm(), info, everything()));
    EXPECT_EQ(column(id, QStringLiteral("Titel")).toString(), QStringLiteral("Pippi Langstrumpf"));
    // Either a null or a zero Autor_id counts as no author set.
    EXPECT_TRUE(column(id, QStringLiteral("Autor_id")).isNull() ||
                column(id, QStringLiteral("Autor_id")).toInt() == 0);
}

// An unreadable list price with no amount gives a message. The message quotes the text without its
// currency prefix, and the old price of 5 stays.
TEST_F(LookupDataTest, SaysWhenThePriceCannotBeReadAndLeavesIt) {
    const int id = addCopy(QStringLiteral("alt"));
    exec(QStringLiteral("UPDATE buch SET preis = 5 WHERE Id = :id"), {{QStringLiteral("id"), id}});
    onCopy(id);
    ItemInfo info = foundTitle();
    info.amount.clear();
    info.listPrice = QStringLiteral("EUR auf Anfrage");
    dialogs().expectMessage(
        QStringLiteral("Der Preis \"auf Anfrage\" konnte nicht gelesen werden und wurde nicht übernommen."),
        Ok);
    ASSERT_TRUE(transferToCopy(dm(), info, {false, false, false, false, false, false, true}));
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("preis")).toDouble(), 5.0);
}

} // namespace
} // namespace kolvu
