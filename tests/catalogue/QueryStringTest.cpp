/*
 * Checks the condition text BuildQueryString makes from search rows, comparing it character for
 * character, blanks included. The filter kind is covered for each operator, field type and
 * control, then under 1033 with month-first dates and decimal points, then the SQL kind with like,
 * matches, null tests and in-lists. Every case passes its rows, a relation and a wildcard kind to
 * the one builder and reads back a QueryBuild. A refused build is checked for its problem, the
 * index of the row at fault, whether the to value is at fault, its message and an empty text.
 */
#include "catalogue/QueryString.h"

#include "tests/catalogue/QueryRows.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

using T = db::FieldType;

// Shared by the filter-kind cases. The relation defaults to and; only the or cases set it.
struct Case {
    const char* what;
    std::vector<QueryRow> rows;
    QString expected;
    TRelation relationship = rlAnd;
};

// Every test starts and ends under 1031, so a test that switches to 1033 cannot leak into the
// next.
class QueryStringTest : public KolvuTest {
protected:
    void SetUp() override { Formats::setForLanguage(1031); }
    void TearDown() override { Formats::setForLanguage(1031); }
};

TEST_F(QueryStringTest, BuildsEachOperatorAndFieldType) {
    const QString longValue(500, u'x');
    // 'beginnt mit' trims the value and appends one star unless the value already ends in one,
    // while '=' keeps blanks as typed. A quote is doubled even ahead of the appended star, so 's
    // Hertogen gives '''s Hertogen*'. Every value is quoted, numbers too, and a decimal comma
    // stays as typed.
    const std::vector<Case> cases = {
        {"no rows", {}, q("")},
        {"begins with", {plainRow("Titel", T::String, "beginnt mit", q("Harry"))}, q("Titel = 'Harry*'")},
        {"begins with, trimmed",
         {plainRow("Titel", T::String, "beginnt mit", q("  Harry "))},
         q("Titel = 'Harry*'")},
        {"begins with, own final star",
         {plainRow("Titel", T::String, "beginnt mit", q("Harry*"))},
         q("Titel = 'Harry*'")},
        {"begins with, an inner star stays as typed",
         {plainRow("Titel", T::String, "beginnt mit", q("Ha*ry"))},
         q("Titel = 'Ha*ry'")},
        {"equal keeps blanks", {plainRow("Titel", T::String, "=", q("  Harry "))}, q("Titel = '  Harry '")},
        {"greater", {plainRow("preis", T::Currency, ">", q("10,5"))}, q("preis > '10,5'")},
        {"less", {plainRow("preis", T::Currency, "<", q("10"))}, q("preis < '10'")},
        {"at least", {plainRow("Medientyp", T::Float, ">=", q("2"))}, q("Medientyp >= '2'")},
        {"at most", {plainRow("Inventarnummer", T::Integer, "<=", q("120"))}, q("Inventarnummer <= '120'")},
        {"not equal", {plainRow("Jahr", T::String, "<>", q("2001"))}, q("Jahr <> '2001'")},
        {"quote doubled", {plainRow("Titel", T::String, "=", q("O'Brien"))}, q("Titel = 'O''Brien'")},
        {"quote in begins with",
         {plainRow("Titel", T::String, "beginnt mit", q("'s Hertogen"))},
         q("Titel = '''s Hertogen*'")},
        {"percent, brackets and double quotes stay characters",
         {plainRow("Titel", T::String, "=", q("50% \"mehr\" (Band 2) [neu]"))},
         q("Titel = '50% \"mehr\" (Band 2) [neu]'")},
        {"long value", {plainRow("Titel", T::String, "=", longValue)}, q("Titel = '") + longValue + q("'")},
        {"between with and",
         {plainRow("preis", T::Currency, "zwischen", q("10"), q("20,5"))},
         q("preis >=  '10' and preis <=  '20,5'")},
        {"between with or",
         {plainRow("preis", T::Currency, "zwischen", q("10"), q("20"))},
         q("(preis >=  '10' and preis <=  '20')"),
         rlOr},
        {"not between, and",
         {plainRow("preis", T::Currency, "nicht zwischen", q("10"), q("20"))},
         q("(preis <  '10' or preis >  '20')")},
        {"not between, or",
         {plainRow("Jahr", T::String, "nicht zwischen", q("1990"), q("2000")),
          plainRow("Titel", T::String, "=", q("Emil"))},
         q("(Jahr <  '1990' or Jahr >  '2000') or Titel = 'Emil'"),
         rlOr},
        {"two rows with and",
         {plainRow("Titel", T::String, "=", q("Harry")), plainRow("Jahr", T::String, "=", q("2001"))},
         q("Titel = 'Harry' and Jahr = '2001'")},
        {"two rows with or",
         {plainRow("Titel", T::String, "=", q("Harry")), plainRow("Jahr", T::String, "=", q("2001"))},
         q("Titel = 'Harry' or Jahr = '2001'"),
         rlOr},
        {"empty rows ask for nothing",
         {plainRow("Titel", T::String, "", q("Harry")), plainRow("Jahr", T::String, "=", q("")),
          plainRow("Stichwort", T::String, ">", q("   ")),
          plainRow("preis", T::Currency, "zwischen", q(""), q("")), dateRow("Datum", "=", q("")),
          plainRow("Barcode", T::String, "=", q("123"))},
         q("Barcode = '123'")},
        {"date typed day first, written month first",
         {dateRow("Datum", "=", q("05.01.2024"))},
         q("Datum = '01.05.2024' ")},
        {"date with two numbers is this year",
         {dateRow("Datum", ">", q("5.1."))},
         q("Datum > '01.05.2024' ")},
        {"date between with or",
         {dateRow("Datum", "zwischen", q("05.01.2024"), q("6.1.24"))},
         q("(Datum  >=  '01.05.2024' and Datum  <=  '01.06.2024')"),
         rlOr},
        {"date not between",
         {dateRow("Antolin_Seit", "nicht zwischen", q("05.01.2024"), q("06.01.2024"))},
         q("(Antolin_Seit  <  '01.05.2024' or Antolin_Seit  >  '01.06.2024')")},
        {"date and text rows",
         {dateRow("Datum", ">", q("31.12.2023")), plainRow("Titel", T::String, "beginnt mit", q("Emil"))},
         q("Datum > '12.31.2023'  and Titel = 'Emil*'")},
        {"check box ticked, unticked, grey",
         {checkRow("IstSchulbuch", Qt::Checked), checkRow("Antolin", Qt::Unchecked),
          checkRow("PMark", Qt::PartiallyChecked)},
         q("IstSchulbuch =  'T' and Antolin =  'F'")},
        {"radio group",
         {radioRow("Geschlecht", 1, {q("W"), q("M")}), radioRow("Klasse", -1, {q("1")})},
         q("Geschlecht =  'M'")},
        {"field name that is no plain name",
         {plainRow("Mein Feld", T::String, "=", q("x"))},
         q("[Mein Feld] = 'x'")},
        {"field name that is a keyword", {plainRow("in", T::String, "=", q("x"))}, q("[in] = 'x'")},
    };
    // A between joined by and is left bare, with two blanks after '>=', and is wrapped in
    // parentheses under or. A not between is wrapped under both relations, which keeps its inner
    // or apart from an outer and. Rows with no operator, an empty or blank value, an empty range
    // or an empty date are left out, so only Barcode remains.
    for (const Case& c : cases) {
        const QueryBuild build = BuildQueryString(c.rows, c.relationship, qtFilter, wcEqual);
        // ok() is checked non-fatally, so a refused case still reports its text mismatch as well.
        EXPECT_TRUE(build.ok()) << c.what;
        // The comparison is exact, so blanks matter. A date condition ends with a blank, and a
        // date joined by and is followed by two. Check boxes and radio groups put two blanks after
        // '='. A grey check box and radio index -1 add nothing. Names containing a blank, or the
        // keyword in, are bracketed.
        EXPECT_EQ(build.text, c.expected) << c.what;
    }
}

TEST_F(QueryStringTest, EnglishDatesAreTypedAndWrittenMonthFirst) {
    // Under 1033 a date typed month first keeps its order and its slashes, and the decimal point
    // takes the comma's place.
    Formats::setForLanguage(1033);
    const QueryBuild build =
        BuildQueryString({dateRow("Datum", "=", q("01/05/2024"))}, rlAnd, qtFilter, wcEqual);
    EXPECT_EQ(build.text, q("Datum = '01/05/2024' "));
    const QueryBuild comma =
        BuildQueryString({plainRow("preis", T::Currency, "=", q("10,5"))}, rlAnd, qtFilter, wcEqual);
    // '10,5' is refused as InvalidValue here, although it passes under 1031.
    EXPECT_EQ(comma.problem, QueryProblem::InvalidValue);
    EXPECT_EQ(
        BuildQueryString({plainRow("preis", T::Currency, "=", q("10.5"))}, rlAnd, qtFilter, wcEqual).text,
        q("preis = '10.5'"));
}

TEST_F(QueryStringTest, BuildsTheSqlKind) {
    TSQLOptions like;
    like.AllowIn = true;
    like.AllowNull = true;
    like.WildcardType = wcLike;
    TSQLOptions matches = like;
    matches.WildcardType = wcMatches;
    struct SqlCase {
        const char* what;
        QueryRow row;
        TWildCard wildcard;
        QString expected;
    };
    // Under like, the like operator trims the value and wraps it in percent signs unless it holds
    // its own, and begins-with appends one. Matches does the same with stars and keeps '?' as
    // typed. Null tests take no value. An in-list is split at commas; each item is trimmed, quoted
    // with its quotes doubled, and joined by a bare comma. Date items are rewritten month first.
    const std::vector<SqlCase> cases = {
        {"like contains", plainRow("Titel", T::String, "like", q(" arr "), {}, qtSQL, like), wcLike,
         q("Titel like '%arr%'")},
        {"like with own percent", plainRow("Titel", T::String, "like", q("H%y"), {}, qtSQL, like), wcLike,
         q("Titel like 'H%y'")},
        {"like begins with", plainRow("Titel", T::String, "beginnt mit", q("Har"), {}, qtSQL, like), wcLike,
         q("Titel like 'Har%'")},
        {"matches contains", plainRow("Titel", T::String, "matches", q("arr"), {}, qtSQL, matches), wcMatches,
         q("Titel matches '*arr*'")},
        {"matches with own wildcard", plainRow("Titel", T::String, "matches", q("H?rry"), {}, qtSQL, matches),
         wcMatches, q("Titel matches 'H?rry'")},
        {"matches begins with", plainRow("Titel", T::String, "beginnt mit", q("Har"), {}, qtSQL, matches),
         wcMatches, q("Titel matches 'Har*'")},
        {"is null", plainRow("Medientyp", T::Float, "is null", q(""), {}, qtSQL, like), wcLike,
         q("Medientyp is null")},
        {"is not null", plainRow("Medientyp", T::Float, "is not null", q(""), {}, qtSQL, like), wcLike,
         q("Medientyp is not null")},
        {"in, trimmed", plainRow("Medientyp", T::Float, "in", q("1, 2 ,3"), {}, qtSQL, like), wcLike,
         q("Medientyp in ('1','2','3')")},
        {"not in with a quote", plainRow("Titel", T::String, "not in", q("a'b,c"), {}, qtSQL, like), wcLike,
         q("Titel not in ('a''b','c')")},
        {"dates of a list", plainRow("Datum", T::Date, "in", q("05.01.2024, 6.1.2024"), {}, qtSQL, like),
         wcLike, q("Datum in ('01.05.2024','01.06.2024')")},
    };
    for (const SqlCase& c : cases) {
        // Each row is built alone with and in the SQL kind, with the wildcard kind matching the
        // row's options.
        const QueryBuild build = BuildQueryString({c.row}, rlAnd, qtSQL, c.wildcard);
        EXPECT_TRUE(build.ok()) << c.what;
        EXPECT_EQ(build.text, c.expected) << c.what;
    }
}

TEST_F(QueryStringTest, RefusesRowsThatCannotBeRead) {
    struct Bad {
        const char* what;
        std::vector<QueryRow> rows;
        QueryProblem problem;
        int row;
        bool second;
        QString message;
    };
    // row is the index of the faulty row, so a bad date behind a valid title row reports 1. second
    // is true only when the to value is at fault, so an empty from value with a given to value
    // reports false. Radio index 2, past the two values, gives NoRadioValue, and a typed 'zw' that
    // is no listed operator gives InvalidOperator. Only InvalidValue carries a message, the same
    // text entryError gives.
    const std::vector<Bad> cases = {
        {"a day that does not exist",
         {dateRow("Datum", "=", q("31.02.2024"))},
         QueryProblem::InvalidDate,
         0,
         false,
         {}},
        {"no date at all",
         {plainRow("Titel", T::String, "=", q("x")), dateRow("Datum", ">", q("gestern"))},
         QueryProblem::InvalidDate,
         1,
         false,
         {}},
        {"a range without its to value",
         {dateRow("Datum", "zwischen", q("05.01.2024"), q(""))},
         QueryProblem::MissingBound,
         0,
         true,
         {}},
        {"a range without its from value",
         {plainRow("preis", T::Currency, "nicht zwischen", q(""), q("5"))},
         QueryProblem::MissingBound,
         0,
         false,
         {}},
        {"a bad to date",
         {dateRow("Datum", "zwischen", q("05.01.2024"), q("32.1.2024"))},
         QueryProblem::InvalidDate,
         0,
         true,
         {}},
        {"a fraction for a whole number",
         {plainRow("Inventarnummer", T::Integer, "=", q("1,5"))},
         QueryProblem::InvalidValue,
         0,
         false,
         q("Not a Valid Number. Field Type is Integer.")},
        {"grouped thousands",
         {plainRow("preis", T::Currency, "=", q("1.234,5"))},
         QueryProblem::InvalidValue,
         0,
         false,
         q("Not a Valid Number. Field Type is Float/Currency")},
        {"an exponent",
         {plainRow("preis", T::Currency, "zwischen", q("1"), q("1e3"))},
         QueryProblem::InvalidValue,
         0,
         true,
         q("Not a Valid Number. Field Type is Float/Currency")},
        {"a typed operator that is none",
         {plainRow("Titel", T::String, "zw", q("x"))},
         QueryProblem::InvalidOperator,
         0,
         false,
         {}},
        {"a radio item without a value",
         {radioRow("Geschlecht", 2, {q("W"), q("M")})},
         QueryProblem::NoRadioValue,
         0,
         false,
         {}},
    };
    for (const Bad& c : cases) {
        const QueryBuild build = BuildQueryString(c.rows, rlAnd, qtFilter, wcEqual);
        EXPECT_EQ(build.problem, c.problem) << c.what;
        EXPECT_EQ(build.row, c.row) << c.what;
        EXPECT_EQ(build.second, c.second) << c.what;
        EXPECT_EQ(build.message, c.message) << c.what;
        // Any refusal leaves the text empty, so a refused build never yields a partial condition.
        EXPECT_TRUE(build.text.isEmpty()) << c.what;
    }
}

} // namespace
} // namespace kolvu::test
