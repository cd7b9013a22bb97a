// The search's condition text as the books form applies it: through the data
// module's filter on the copies, parsed and bound by the engine.

#include "catalogue/QueryString.h"

#include "platform/db/Errors.h"
#include "tests/catalogue/QueryRows.h"
#include "tests/data/rules/RulesFixture.h"

#include <QList>

namespace kolvu::test {
namespace {

using T = db::FieldType;

// The fixture adds six copies in SetUp, and the cases compare the filtered table against their
// ids. The expected values are QLists, so their order, which follows the order the copies were
// added, must also be the order in which the filtered table yields its rows.
class QueryFilterTest : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        grantAllRights();
        // Every case here is read with the language whose dates are typed day first and whose
        // decimals take a comma, as the cases below show.
        Formats::setForLanguage(1031);
        // An empty QVariant leaves a field without a value, and several cases rely on it: sally
        // has no Medientyp, obrien has no Datum, percent has no preis, and longTitle has none of
        // these and no Jahr either.
        const QVariant none;
        harry = copy(q("Harry Potter und der Stein der Weisen"), 2, 12.5, q("2024-01-05"), q("2001"));
        sally = copy(q("harry und sally"), none, 10.5, q("2024-05-01"), q("1999"));
        obrien = copy(q("O'Brien (Band 2)"), 3, 25, none, q("2010"));
        percent = copy(q("50% mehr [neu]"), 1, none, q("2023-12-24"), q("1980"));
        star = copy(q("Ha*ry"), 2, 20, q("2024-01-06"), q("2024"));
        // The 255-character title pairs with two cases: a 255-character prefix still begins it,
        // while a 500-character value finds nothing.
        longTitle = copy(QString(255, u'x'), 2, none, none, none);
    }
    void TearDown() override {
        // Set back so that a test which switched to 1033 leaves nothing behind for the next one.
        Formats::setForLanguage(1031);
        RulesTest::TearDown();
    }

    // Each call adds one copy and numbers it by pre-incrementing m_number, so the six copies get
    // Inventarnummer 1 to 6. The returned value is the id that later shows in the filtered table.
    int copy(const QString& titel, const QVariant& medientyp, const QVariant& preis, const QVariant& datum,
             const QVariant& jahr) {
        return addCopyRow({{q("Titel"), titel},
                           {q("Medientyp"), medientyp},
                           {q("preis"), preis},
                           {q("Datum"), datum},
                           {q("Jahr"), jahr},
                           {q("Inventarnummer"), ++m_number}});
    }

    // The ids the copies' table shows after the condition was applied as the books form applies it.
    QList<int> found(const std::vector<QueryRow>& rows, TRelation relationship = rlAnd,
                     TQueryType queryType = qtFilter, TWildCard wildcard = wcEqual) {
        // The build uses the given relation, kind and wildcard. A refused build is only a
        // non-fatal failure, so the filter is still applied with whatever text the build carries.
        const QueryBuild build = BuildQueryString(rows, relationship, queryType, wildcard);
        EXPECT_TRUE(build.ok());
        db::Table& buch = dm().tblBuch;
        // The ids are read only after the filter is set, walking the books table from first to
        // eof.
        dm().SetzeFilter(buch, build.text, true);
        QList<int> ids;
        for (buch.first(); !buch.eof(); buch.next()) {
            ids << buch.fieldByName(q("Id")).asInteger();
        }
        return ids;
    }

    // SetUp fills these with the ids the table assigned; they are zero only before SetUp runs.
    int harry = 0, sally = 0, obrien = 0, percent = 0, star = 0, longTitle = 0;

private:
    // Counter behind the Inventarnummer. It starts at zero, so the first copy gets 1.
    int m_number = 0;
};

TEST_F(QueryFilterTest, TheConditionSelectsTheCopiesItDescribes) {
    // 500 characters exceed the 255 of the long title, so neither equality nor begins-with can
    // find a copy with it.
    const QString longValue(500, u'x');
    struct Case {
        const char* what;
        std::vector<QueryRow> rows;
        QList<int> ids;
        // Most cases join their rows with and; only the or case sets rlOr.
        TRelation relationship = rlAnd;
    };
    // Traced through the data: 'HARRY' begins both harry titles, so begins-with ignores case.
    // 'ha*' ends in its own star and also begins 'Ha*ry'. 'Ha*r' keeps its inner star and gets no
    // star appended, so nothing matches. For a range, the bounds belong to it: Medientyp 1 to 2
    // keeps percent (1) and harry, star and longTitle (2). A copy without a value falls below
    // every bound, so sally counts for '< 1' and for 'not between 2 and 3', and the copies without
    // a date count as outside 1.1. to 5.1.2024.
    const std::vector<Case> cases = {
        {"begins with, any case", {plainRow("Titel", T::String, "beginnt mit", q("HARRY"))}, {harry, sally}},
        {"an own final star", {plainRow("Titel", T::String, "beginnt mit", q("ha*"))}, {harry, sally, star}},
        // An entry with a star of its own is compared as typed: only a final star begins.
        {"an inner star is taken as typed",
         {plainRow("Titel", T::String, "beginnt mit", q("Ha*ry"))},
         {star}},
        {"and begins nothing", {plainRow("Titel", T::String, "beginnt mit", q("Ha*r"))}, {}},
        {"a quote and brackets", {plainRow("Titel", T::String, "=", q("o'brien (band 2)"))}, {obrien}},
        {"percent and square brackets begin",
         {plainRow("Titel", T::String, "beginnt mit", q("50% mehr [n"))},
         {percent}},
        {"percent is no wildcard", {plainRow("Titel", T::String, "=", q("50%"))}, {}},
        {"500 characters match nothing", {plainRow("Titel", T::String, "=", longValue)}, {}},
        {"nor do they begin a title", {plainRow("Titel", T::String, "beginnt mit", longValue)}, {}},
        {"255 characters begin the long title",
         {plainRow("Titel", T::String, "beginnt mit", QString(255, u'x'))},
         {longTitle}},
        {"an empty number lies below 1", {plainRow("Medientyp", T::Float, "<", q("1"))}, {sally}},
        {"number between",
         {plainRow("Medientyp", T::Float, "zwischen", q("1"), q("2"))},
         {harry, percent, star, longTitle}},
        {"number not between",
         {plainRow("Medientyp", T::Float, "nicht zwischen", q("2"), q("3"))},
         {sally, percent}},
        {"decimal comma",
         {plainRow("preis", T::Currency, "zwischen", q("10,5"), q("20"))},
         {harry, sally, star}},
        {"decimal comma above", {plainRow("preis", T::Currency, ">", q("12,5"))}, {obrien, star}},
        {"a date typed day first", {dateRow("Datum", "=", q("05.01.2024"))}, {harry}},
        {"after a date", {dateRow("Datum", ">", q("31.12.2023"))}, {harry, sally, star}},
        {"dates outside a range",
         {dateRow("Datum", "nicht zwischen", q("1.1.2024"), q("5.1.2024"))},
         {sally, obrien, percent, star, longTitle}},
        {"text year between",
         {plainRow("Jahr", T::String, "zwischen", q("1990"), q("2005"))},
         {harry, sally}},
        {"a range joined with or",
         {dateRow("Datum", "zwischen", q("1.1.2024"), q("5.1.2024")),
          plainRow("Titel", T::String, "beginnt mit", q("O'"))},
         {harry, obrien},
         rlOr},
        {"three criteria joined with and",
         {plainRow("Titel", T::String, "beginnt mit", q("harry")),
          plainRow("preis", T::Currency, "zwischen", q("10"), q("15")), dateRow("Datum", ">", q("1.1.2024"))},
         {harry, sally}},
    };
    // The case's what text is streamed with each mismatch, so a failure names its case.
    for (const Case& c : cases) {
        EXPECT_EQ(found(c.rows, c.relationship), c.ids) << c.what;
    }
}

// With 1033, '01/05/2024' reads as January 5, which is harry's date, and '11.5' takes a decimal
// point. The copies without a preis, percent and longTitle, count as below 11.5 together with
// sally's 10.5.
TEST_F(QueryFilterTest, EnglishDatesAreReadMonthFirst) {
    Formats::setForLanguage(1033);
    EXPECT_EQ(found({dateRow("Datum", "=", q("01/05/2024"))}), QList<int>{harry});
    EXPECT_EQ(found({plainRow("preis", T::Currency, "<", q("11.5"))}),
              (QList<int>{sally, percent, longTitle}));
}

TEST_F(QueryFilterTest, TheSqlKindIsParsedAndBoundTheSameWay) {
    TSQLOptions options;
    options.AllowIn = true;
    options.AllowNull = true;
    options.WildcardType = wcLike;
    // A copy of the like options that differs only in its wildcard kind.
    TSQLOptions matches = options;
    matches.WildcardType = wcMatches;
    // 'like' with 'UND' finds the word inside both harry titles whatever its case, so the value is
    // searched for anywhere in the title.
    EXPECT_EQ(
        found({plainRow("Titel", T::String, "like", q("UND"), {}, qtSQL, options)}, rlAnd, qtSQL, wcLike),
        (QList<int>{harry, sally}));
    EXPECT_EQ(found({plainRow("Titel", T::String, "beginnt mit", q("50%"), {}, qtSQL, options)}, rlAnd, qtSQL,
                    wcLike),
              QList<int>{percent});
    // 'matches' with 'ry' finds the text inside 'Harry', 'harry' and 'Ha*ry'.
    EXPECT_EQ(found({plainRow("Titel", T::String, "matches", q("ry"), {}, qtSQL, matches)}, rlAnd, qtSQL,
                    wcMatches),
              (QList<int>{harry, sally, star}));
    // Only sally lacks a Medientyp. percent and longTitle have no preis, and they are the two that
    // 'is not null' leaves out.
    EXPECT_EQ(
        found({plainRow("Medientyp", T::Float, "is null", {}, {}, qtSQL, options)}, rlAnd, qtSQL, wcLike),
        QList<int>{sally});
    EXPECT_EQ(
        found({plainRow("preis", T::Currency, "is not null", {}, {}, qtSQL, options)}, rlAnd, qtSQL, wcLike),
        (QList<int>{harry, sally, obrien, star}));
    // '1, 3' is split at the comma and each item trimmed, which selects percent with 1 and obrien
    // with 3.
    EXPECT_EQ(
        found({plainRow("Medientyp", T::Float, "in", q("1, 3"), {}, qtSQL, options)}, rlAnd, qtSQL, wcLike),
        (QList<int>{obrien, percent}));
    // The and-joined 'is not null' row drops obrien and longTitle, which have no Datum. 'not in'
    // drops harry (5.1.) and star (6.1.), leaving sally and percent.
    EXPECT_EQ(found({plainRow("Datum", T::Date, "not in", q("5.1.2024, 6.1.2024"), {}, qtSQL, options),
                     plainRow("Datum", T::Date, "is not null", {}, {}, qtSQL, options)},
                    rlAnd, qtSQL, wcLike),
              (QList<int>{sally, percent}));
}

// Every field of the books form's template grid resolves on the copies' table;
// a name the table lacks is refused, never passed on.
TEST_F(QueryFilterTest, FieldNamesAreResolvedAgainstTheTable) {
    // Each entry pairs a template field with the type the books table must report for it. The
    // check runs before the field's row is added.
    const std::pair<const char*, T> template_[] = {
        {"Medientyp", T::Float},      {"Inventarnummer", T::Integer},
        {"Titel", T::String},         {"Barcode", T::String},
        {"ISBN", T::String},          {"preis", T::Currency},
        {"Jahr", T::String},          {"RLabel", T::String},
        {"Stichwort", T::String},     {"IstSchulbuch", T::String},
        {"Schulfach", T::String},     {"Antolin", T::String},
        {"Antolingelesen", T::Float}, {"lesealter", T::String},
        {"Freitext1", T::String},     {"Freitext2", T::String},
        {"Freitext3", T::String},     {"Freitext4", T::String},
        {"Freitext5", T::String},
    };
    std::vector<QueryRow> rows;
    for (const auto& [name, type] : template_) {
        EXPECT_EQ(dm().tblBuch.findField(q(name))->type(), type) << name;
        rows.push_back(plainRow(name, type, "<>", q("999")));
    }
    rows.push_back(dateRow("Datum", "<>", q("1.1.1900")));
    rows.push_back(dateRow("Antolin_Seit", "<>", q("1.1.1900")));
    // Every copy has an Inventarnummer from 1 to 6, never 999, so the or-joined rows select all
    // six copies.
    EXPECT_EQ(found(rows, rlOr).size(), 6);

    EXPECT_THROW(
        {
            try {
                found({plainRow("Unbekannt", T::String, "=", q("x"))});
            } catch (const db::Error& error) {
                EXPECT_TRUE(error.message().contains(q("Feld 'Unbekannt' nicht gefunden")))
                    << error.message().toStdString();
                // The message is checked inside the catch and the error is then rethrown. Without
                // the rethrow the block would end normally and EXPECT_THROW would fail.
                throw;
            }
        },
        db::Error);
}

} // namespace
} // namespace kolvu::test
