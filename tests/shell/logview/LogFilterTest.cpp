// The log window's filters: date range, kind of action and inventory number.

#include "tests/shell/logview/LogViewFixture.h"

#include "common/Translate.h"

namespace kolvu::test {
namespace {

class LogFilterTest : public LogViewTest {};

QDate march(int day) {
    return QDate(2024, 3, day);
}

// Each case sets the whole filter anew on the one window opened here and compares the shown row
// labels, in order, against the expected list.
TEST_F(LogFilterTest, FiltersTheLogByDateActionAndInventoryNumber) {
    openLog(LanguageGerman);

    struct Case {
        const char* what;
        QDate from;
        QDate to;
        const char* inventoryNumber;
        bool loans;
        bool returns;
        QStringList rows;
    };
    // The six labels of every log row the fixture holds; a case expecting all of them shows that
    // the filter dropped nothing.
    const QStringList all{QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
                          QStringLiteral("L4"), QStringLiteral("L5"), QStringLiteral("L6")};
    // Traced from the cases: the range is inclusive at both ends, so the 10th to the 14th gives L2
    // and L3, while an open start up to the 10th gives L1 and L2, which places L2 on the 10th and
    // L3 by the 14th.
    const Case cases[] = {
        {"today, as the window opens",
         march(15),
         march(15),
         "",
         true,
         true,
         {QStringLiteral("L4"), QStringLiteral("L5"), QStringLiteral("L6")}},
        {"both ends of the range count",
         march(10),
         march(14),
         "",
         true,
         true,
         {QStringLiteral("L2"), QStringLiteral("L3")}},
        {"the whole month", march(1), march(31), "", true, true, all},
        {"from after to lists nothing", march(15), march(1), "", true, true, {}},
        {"no from date: everything up to the to date",
         {},
         march(10),
         "",
         true,
         true,
         {QStringLiteral("L1"), QStringLiteral("L2")}},
        {"no dates at all", {}, {}, "", true, true, all},
        {"loans only",
         march(1),
         march(31),
         "",
         true,
         false,
         {QStringLiteral("L1"), QStringLiteral("L3"), QStringLiteral("L4"), QStringLiteral("L6")}},
        {"returns only", march(1), march(31), "", false, true, {QStringLiteral("L2")}},
        {"neither: only rows without an action", march(1), march(31), "", false, false, {}},
        {"an inventory number",
         march(1),
         march(31),
         "101",
         true,
         true,
         {QStringLiteral("L1"), QStringLiteral("L2")}},
        {"blanks around the number",
         march(1),
         march(31),
         "  102 ",
         true,
         true,
         {QStringLiteral("L3"), QStringLiteral("L5")}},
        {"a blank field shows every copy", march(1), march(31), "   ", true, true, all},
        {"a number and an action", march(1), march(31), "101", false, true, {QStringLiteral("L2")}},
        {"a number and a range",
         march(14),
         march(15),
         "102",
         true,
         true,
         {QStringLiteral("L3"), QStringLiteral("L5")}},
        {"no whole number: no rows", march(1), march(31), "10a", true, true, {}},
        {"a quote is only text", march(1), march(31), "1' OR '1'='1", true, true, {}},
        {"a copy that is gone has no number", march(1), march(31), "104", true, true, {}},
        {"a number no copy has", march(1), march(31), "999999999999999999", true, true, {}},
    };
    // The cases share one window, so a failure may depend on the filter the case before it left
    // behind.
    for (const Case& c : cases) {
        // Tags every failed expectation in this pass with the case's description, because the loop
        // alone would not say which case failed.
        SCOPED_TRACE(c.what);
        // An empty literal becomes an empty inventory field, which the cases treat as no number
        // filter.
        setFilter(c.from, c.to, QString::fromUtf8(c.inventoryNumber), c.loans, c.returns);
        EXPECT_EQ(shownRows(), c.rows);
    }
}

TEST_F(LogFilterTest, RowsOfDeletedReadersAndCopiesAreListedEmpty) {
    openLog(LanguageGerman);
    db::Query& log = dm().qryProtokoll;
    // A hard assert, since first() and last() below count on L4 being the first shown row and L6
    // the last.
    ASSERT_EQ(shownRows(), (QStringList{QStringLiteral("L4"), QStringLiteral("L5"), QStringLiteral("L6")}));

    log.first(); // L4: Carla is gone
    EXPECT_EQ(log.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Heidi"));
    EXPECT_EQ(log.fieldByName(QStringLiteral("Inventarnummer")).asInteger(), 103);
    // With the reader gone, every reader column reads as null while the copy's columns still come
    // through.
    for (const char* field : {"Name", "Vorname", "klasse"}) {
        EXPECT_TRUE(log.fieldByName(QString::fromLatin1(field)).isNull()) << field;
    }
    log.last(); // L6: Pippi is gone
    EXPECT_EQ(log.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Alt"));
    EXPECT_EQ(log.fieldByName(QStringLiteral("klasse")).asString(), QStringLiteral("3a"));
    // The mirror case: the copy is gone, so its title and number are null but the reader's columns
    // remain.
    EXPECT_TRUE(log.fieldByName(QStringLiteral("Titel")).isNull());
    EXPECT_TRUE(log.fieldByName(QStringLiteral("Inventarnummer")).isNull());
}

TEST_F(LogFilterTest, EveryRebuildMakesTheNewestRowCurrent) {
    openLog(LanguageGerman);
    db::Query& log = dm().qryProtokoll;
    // Each pair changes the start date or the returns flag, so the row set differs between passes.
    for (const auto& [from, returns] :
         {std::pair{march(1), true}, std::pair{march(1), false}, std::pair{march(10), true}}) {
        setFilter(from, march(31), {}, true, returns);
        // Without rows, recNo() and recordCount() could both be zero and the check below would
        // pass for nothing.
        ASSERT_GT(log.recordCount(), 0);
        // recNo() equal to recordCount() means the last row, taken here as the newest, is the
        // current one after the rebuild.
        EXPECT_EQ(log.recNo(), log.recordCount());
    }
    // A return shows its loan date.
    setFilter(march(1), march(31), QStringLiteral("101"), false, true);
    // Per the table, number 101 with returns only leaves just L2, so this reads L2's own field.
    EXPECT_EQ(log.fieldByName(QStringLiteral("Ausgabedatum")).asDate(), march(1));
}

} // namespace
} // namespace kolvu::test
