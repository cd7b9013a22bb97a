/*
 * Checks the row filter language from parsing, with its German error messages, through evaluating
 * comparisons, prefixes, lists, patterns, nulls, numbers and dates against test rows. Each filter
 * text goes through parsed() and eval(). eval() evaluates it once through a name look-up (matches)
 * and once after bind() through column indexes (matchesIndexed), and fails the test when the two
 * results differ. Row supplies both the look-up by name and the index for bind. Options carries
 * the case and partial flags into both calls, and book() is the row most cases run against.
 */
#include "platform/db/FilterExpression.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

using kolvu::db::FilterError;
using kolvu::db::FilterExpression;

namespace {

// A row of named values; names ignore case as the tables' do.
struct Row {
    // Parallel lists: names[i] belongs to values[i], and with() keeps them the same length.
    QStringList names;
    QVariantList values;

    // Returns the row so calls chain, as in book(). A repeated name is appended again, but indexOf
    // only ever finds the first one.
    Row& with(const QString& name, const QVariant& value) {
        names << name;
        values << value;
        return *this;
    }
    // Linear search that ignores case, so 'AKTIV' finds 'aktiv'. It returns -1 when the name is
    // absent, which is also what bind() receives for an unknown field.
    int indexOf(const QString& name) const {
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return -1;
    }
    // The look-up by name that FilterExpression::matches takes.
    std::function<QVariant(const QString&, bool*)> byName() const {
        // The lambda captures this, so the Row must outlive the returned function; each caller
        // here keeps it alive for the whole call. For an unknown name, found is set false and an
        // invalid QVariant is returned.
        return [this](const QString& name, bool* found) {
            const int i = indexOf(name);
            *found = i >= 0;
            return i >= 0 ? values[i] : QVariant();
        };
    }
};

// The defaults compare case-sensitively with trailing-star prefixes on. Tests pass {true, true} or
// {false, false} in this field order.
struct Options {
    bool caseInsensitive = false;
    bool partial = true;
};

// EXPECT rather than ASSERT: a parse failure is recorded with the parser's message and null is
// returned, so callers must check the result.
std::unique_ptr<FilterExpression> parsed(const QString& text) {
    QString error;
    auto e = FilterExpression::parse(text, &error);
    EXPECT_TRUE(e) << text.toStdString() << ": " << error.toStdString();
    return e;
}

// Evaluates by name and by bound index and insists that both agree.
bool eval(const QString& text, const Row& row, Options o = {}) {
    // A text that does not parse has already failed the test in parsed(). Returning false keeps
    // the next lines off a null pointer.
    auto e = parsed(text);
    if (!e) {
        return false;
    }
    // The name path runs first, on the still unbound expression. bind() comes after, so both paths
    // see the same parsed tree.
    const bool byName = e->matches(row.byName(), o.caseInsensitive, o.partial);
    QString error;
    // The index look-up is the same Row::indexOf, so the bound indexes address values directly.
    EXPECT_TRUE(e->bind([&](const QString& name) { return row.indexOf(name); }, &error))
        << error.toStdString();
    const bool byIndex =
        e->matchesIndexed([&](int i) { return row.values[i]; }, o.caseInsensitive, o.partial);
    // Only the name result is returned. A mismatch between the two paths is reported here, and the
    // case is still checked against its expectation.
    EXPECT_EQ(byName, byIndex) << text.toStdString();
    return byName;
}

struct Case {
    const char* filter;
    bool expected;
};

// Runs every case through eval with the same options and prints the filter text with any failure.
void expectAll(const Row& row, std::initializer_list<Case> cases, Options o = {}) {
    for (const Case& c : cases) {
        EXPECT_EQ(eval(QString::fromUtf8(c.filter), row, o), c.expected) << c.filter;
    }
}

// One row holds each kind of value the filters meet: plain text, a year stored as text, integers,
// a double, an invalid QVariant, a typed but null QDate, an empty QString, a date, a bool, a name
// with a blank, and texts with umlaut and ß. Lower-case names such as 'preis' sit beside
// capitalised ones.
Row book() {
    return Row()
        .with(QStringLiteral("Titel"), QStringLiteral("Harry Potter"))
        .with(QStringLiteral("Jahr"), QStringLiteral("2001"))
        .with(QStringLiteral("Inventarnummer"), qint64(123))
        .with(QStringLiteral("preis"), 10.5)
        .with(QStringLiteral("Medientyp"), QVariant())
        .with(QStringLiteral("Barcode"), qint64(2000001000010))
        .with(QStringLiteral("Datum"), QDate(2024, 1, 5))
        .with(QStringLiteral("reserviert_bis"), QVariant(QMetaType(QMetaType::QDate)))
        .with(QStringLiteral("Stichwort"), QString())
        .with(QStringLiteral("aktiv"), QStringLiteral("T"))
        .with(QStringLiteral("Autor Name"), QStringLiteral("Müller"))
        .with(QStringLiteral("Ort"), QStringLiteral("Straße 1"))
        .with(QStringLiteral("Schulbuch"), true);
}

} // namespace

// Each text must be refused with a null result and a message containing 'Filterausdruck'. The
// trailing comments say which rule each text breaks.
TEST(FilterExpressionParse, MalformedTextsGiveGermanMessages) {
    const char* const texts[] = {
        "Titel = 'Harry",         // open quote
        "Titel =",                // no value
        "= 'x'",                  // no field
        "(Titel = 'x'",           // open bracket
        "Titel = 'x')",           // one bracket too many
        "Titel 'x'",              // no operator
        "Titel = 'x' and",        // dangling join
        "Titel = 'x' Jahr = '2'", // missing join
        "[Titel = 'x'",           // open field bracket
        "[] = 'x'",               // empty field name
        "Titel is 'x'",           // IS without NULL
        "Titel in 'x'",           // IN without list
        "Titel in ('a', Jahr)",   // IN with a field
        "Titel ~ 'x'",            // unknown character
        "Titel like Jahr",        // pattern must be a text
        "null = null",            // nothing to test
        "Titel < null",           // NULL only with = and <>
        "12ab = 'x'",             // broken number
        "and = 'x'",              // keyword as field
        "not",                    // nothing after NOT
    };
    for (const char* text : texts) {
        QString error;
        EXPECT_EQ(FilterExpression::parse(QString::fromUtf8(text), &error), nullptr) << text;
        EXPECT_TRUE(error.contains(QStringLiteral("Filterausdruck")))
            << text << " -> " << error.toStdString();
    }
}

TEST(FilterExpressionParse, ErrorNamesThePosition) {
    QString error;
    // Counting from 1, 'aktiv = 'T' and Titel' takes 21 characters and a blank follows, so the
    // stray quote before x is character 23, which the message must name.
    EXPECT_EQ(FilterExpression::parse(QStringLiteral("aktiv = 'T' and Titel 'x'"), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("Stelle 23"))) << error.toStdString();
}

TEST(FilterExpressionParse, EmptyTextLetsEveryRowPass) {
    for (const QString& text : {QString(), QStringLiteral("   ")}) {
        // Preset so the test sees parse clear the error on success.
        QString error = QStringLiteral("stale");
        auto e = FilterExpression::parse(text, &error);
        ASSERT_TRUE(e);
        EXPECT_TRUE(error.isEmpty());
        EXPECT_TRUE(e->isEmpty());
        EXPECT_TRUE(e->fieldNames().isEmpty());
        // The empty expression lets book() pass as well.
        EXPECT_TRUE(eval(text, book()));
    }
}

TEST(FilterExpressionParse, FieldNamesOnceInFirstSpelling) {
    // TITEL repeats Titel in another case and is dropped. The brackets around Autor Name are
    // stripped, and buch.Jahr is kept whole with its dot.
    auto e = parsed(QStringLiteral("Titel = 'a' or TITEL = 'b' or [Autor Name] = 'c' or buch.Jahr > 2000"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->fieldNames(), (QStringList{QStringLiteral("Titel"), QStringLiteral("Autor Name"),
                                            QStringLiteral("buch.Jahr")}));
}

// The default options compare case-sensitively. The number constant 2001 equals the stored text
// '2001', and double quotes delimit a constant just as single quotes do.
TEST(FilterExpression, TextComparisons) {
    expectAll(book(), {
                          {"Titel = 'Harry Potter'", true},
                          {"Titel = 'harry potter'", false},
                          {"Titel <> 'Harry Potter'", false},
                          {"Titel != 'Harry'", true},
                          {"Titel > 'Harry'", true},
                          {"Titel < 'Harry'", false},
                          {"Titel >= 'Harry Potter'", true},
                          {"Titel <= 'Harry Potter'", true},
                          {"Titel = ' Harry Potter'", false}, // blanks in a constant count
                          {"'Harry Potter' = Titel", true},
                          {"'Zorro' > Titel", true}, // the constant stands left: turned round
                          {"aktiv='T'", true},
                          {"AKTIV='t'", false},
                          {"Jahr = '2001'", true},
                          {"Jahr = 2001", true},
                          {"Jahr = \"2001\"", true},
                      });
}

TEST(FilterExpression, KeywordsIgnoreCase) {
    expectAll(book(), {
                          {"aktiv = 'T' AND Jahr = '2001'", true},
                          {"aktiv = 'F' Or Jahr = '2001'", true},
                          {"nOt aktiv = 'F'", true},
                          {"Medientyp IS NULL", true},
                          {"Medientyp is Not Null", false},
                      });
}

TEST(FilterExpression, AndBindsTighterThanOrAndNotTighterThanAnd) {
    const Row row = Row()
                        .with(QStringLiteral("a"), QStringLiteral("1"))
                        .with(QStringLiteral("b"), QStringLiteral("0"))
                        .with(QStringLiteral("c"), QStringLiteral("0"));
    // Trace of the first case: AND goes first, so b = '1' and c = '1' is false, and a = '1' or
    // false is true. Bracketing the OR gives true and false, which is false. NOT takes only its
    // own comparison: not a = '1' and b = '0' is false and true.
    expectAll(row, {
                       {"a = '1' or b = '1' and c = '1'", true},
                       {"(a = '1' or b = '1') and c = '1'", false},
                       {"b = '1' and c = '1' or a = '1'", true},
                       {"not a = '1' or b = '0'", true},
                       {"not (a = '1' or b = '0')", false},
                       {"not a = '1' and b = '0'", false},
                       {"not not a = '1'", true},
                       {"((a = '1'))", true},
                   });
}

TEST(FilterExpression, TrailingStarMatchesPrefix) {
    const Row row = book();
    // With the default options a trailing star matches any continuation, including none, and <>
    // negates the prefix test. A null Medientyp still matches '*', while an empty Stichwort fails
    // 'a*'.
    expectAll(row, {
                       {"Titel = 'Harry*'", true},
                       {"Titel = 'Harry Potter*'", true}, // the empty rest matches too
                       {"Titel = 'harry*'", false},
                       {"Titel = 'Potter*'", false},
                       {"Titel <> 'Harry*'", false},
                       {"Titel <> 'Pott*'", true},
                       {"Titel = '*'", true},
                       {"Titel = 'H*y Potter'", false}, // only a trailing star is a wildcard
                       {"Jahr = '20*'", true},
                       {"Inventarnummer = '12*'", true}, // a number is read as its text
                       {"Medientyp = '*'", true},
                       {"Stichwort = 'a*'", false},
                   });
    // Case-insensitive with partial on: the prefix test folds case too.
    expectAll(row, {{"Titel = 'harry*'", true}, {"Titel = 'HARRY P*'", true}}, {true, true});
    // With partial comparing off the star is an ordinary character.
    expectAll(row, {{"Titel = 'Harry*'", false}, {"Titel <> 'Harry*'", true}}, {false, false});
    // With partial off, a value that really ends in a star equals the constant.
    expectAll(Row().with(QStringLiteral("Titel"), QStringLiteral("Harry*")), {{"Titel = 'Harry*'", true}},
              {false, false});
}

TEST(FilterExpression, CaseInsensitiveOptionFoldsUmlautsAndSharpS) {
    const Row row = book();
    // The option fields are {caseInsensitive, partial}. The folding treats ß, ẞ and SS as equal
    // but keeps Ü apart from both U and UE.
    const Options ci{true, true};
    expectAll(row,
              {
                  {"[Autor Name] = 'MÜLLER'", true},
                  {"[Autor Name] = 'müller'", true},
                  {"[Autor Name] = 'Muller'", false}, // an umlaut is no plain vowel
                  {"[Autor Name] = 'Mueller'", false},
                  {"[Autor Name] = 'MÜL*'", true},
                  {"Ort = 'STRASSE 1'", true},
                  {"Ort = 'strasse*'", true},
                  {"Ort = 'STRAẞE 1'", true},
                  {"Titel = 'HARRY POTTER'", true},
                  {"Titel <> 'HARRY POTTER'", false},
                  {"aktiv = 't'", true},
              },
              ci);
    // Under the default options the same upper-case constants fail, so the folding comes from the
    // option alone.
    expectAll(row, {{"[Autor Name] = 'MÜLLER'", false}, {"Ort = 'STRASSE 1'", false}});
}

TEST(FilterExpression, TextOrderIsGerman) {
    const Row row = Row().with(QStringLiteral("Name"), QStringLiteral("Äpfel"));
    // An umlaut sorts with its base letter: Äpfel falls between Apfel and Arzt. Case decides only
    // at a tie, and with case counting 'Äpfel' is not below 'äpfel'.
    expectAll(row, {
                       {"Name < 'Birne'", true}, // not after "Z" as the code points would have it
                       {"Name > 'Apfel'", true},
                       {"Name < 'Arzt'", true},
                       {"Name >= 'apfel'", true},
                       {"Name < 'äpfel'", false},
                   });
    // Ignoring case, Äpfel, ÄPFEL and äpfel compare equal, so both >= and <= hold.
    expectAll(row, {{"Name >= 'ÄPFEL'", true}, {"Name <= 'äpfel'", true}}, {true, true});
}

TEST(FilterExpression, NumbersCompareAsNumbers) {
    const Row row = book();
    // Against a numeric field a constant is read as a number, with a comma or a point as the
    // decimal separator. So '0123' equals 123, and '10,49' is below 10.5. A constant that is no
    // number, such as 'abc', makes = false and <> true.
    expectAll(row, {
                       {"Inventarnummer = '123'", true},
                       {"Inventarnummer = '0123'", true},
                       {"Inventarnummer > '99'", true}, // as text "123" < "99"
                       {"Inventarnummer < 1000", true},
                       {"Inventarnummer = 123.0", true},
                       {"preis = '10,5'", true}, // the German decimal comma
                       {"preis = '10.5'", true},
                       {"preis = 10.5", true},
                       {"(preis >=  '10' and preis <=  '20')", true},
                       {"preis > '10,49'", true},
                       {"preis > -5", true},
                       {"Barcode = '2000001000010'", true},
                       {"Barcode = '2000001000011'", false}, // 13 digits stay exact
                       {"Barcode > 2000001000009", true},
                       {"Inventarnummer = 'abc'", false},
                       {"Inventarnummer <> 'abc'", true},
                   });
}

TEST(FilterExpression, NullAndEmptyLieBelowEverything) {
    const Row row = book();
    // An invalid QVariant, a typed null QDate and an empty text all count as null and equal ''.
    // They lie below any constant but are not equal to 0. A real date or number is not null.
    expectAll(row, {
                       {"Medientyp < 1", true}, // the help text: "< 1" finds copies without a type
                       {"Medientyp < '1'", true},
                       {"Medientyp = 0", false},
                       {"Medientyp = ''", true},
                       {"Medientyp <> ''", false},
                       {"Medientyp is null", true},
                       {"Medientyp = null", true},
                       {"Medientyp <> null", false},
                       {"Stichwort is null", true}, // an empty text counts as null
                       {"Stichwort = ''", true},
                       {"Stichwort < 'a'", true},
                       {"Titel is not null", true},
                       {"Titel <> ''", true},
                       {"Titel = ''", false},
                       {"reserviert_bis is null", true},
                       {"reserviert_bis < '01.01.2000'", true},
                       {"Datum is null", false},
                       {"Inventarnummer is null", false},
                   });
    // A typed null int is null too, while the plain value 0 in the next check is not.
    EXPECT_TRUE(eval(QStringLiteral("n is null"),
                     Row().with(QStringLiteral("n"), QVariant(QMetaType(QMetaType::Int)))));
    EXPECT_FALSE(eval(QStringLiteral("n is null"), Row().with(QStringLiteral("n"), 0)));
}

TEST(FilterExpression, DatesInTheQueryDialogsOrderAndIso) {
    const Row row = book(); // Datum: 5 January 2024
    // By default date constants are read month first, with a point or a slash, or as ISO, and
    // dates are compared as dates rather than texts. A constant that is no valid date makes both =
    // and <> false. The empty constant only equals null, so a set date gives Datum <> '' true.
    expectAll(row, {
                       {"Datum = '01.05.2024' ", true}, // month, day, year with the German separator
                       {"Datum = '01/05/2024'", true},
                       {"Datum = '2024-01-05'", true},
                       {"Datum = '1.5.2024'", true},
                       {"Datum = '05.01.2024'", false}, // that is the 1st of May
                       {"Datum  >=  '01.01.2024' and Datum  <=  '01.31.2024'", true},
                       {"(Datum  >=  '02.01.2024' or Datum  <=  '12.31.2023')", false},
                       {"Datum > '12.31.2023'", true}, // as text "2024-01-05" < "12.31.2023"
                       {"Datum < '2024-01-06'", true},
                       {"Datum <> '01.05.2024'", false},
                       {"Datum = '13.05.2024'", false}, // no date: nothing matches
                       {"Datum <> '13.05.2024'", false},
                       {"Datum = ''", false},
                       {"Datum <> ''", true},
                   });
    // For a date-time value, a constant without a time compares by the date alone, and one with a
    // time compares the whole timestamp in 24-hour or AM/PM form. The stored 14:30 is after 14:00
    // and not before 02:30 AM.
    const Row stamp = Row().with(QStringLiteral("Zeit"), QDateTime(QDate(2024, 1, 5), QTime(14, 30)));
    expectAll(stamp, {
                         {"Zeit = '01.05.2024'", true}, // a date alone compares by the date
                         {"Zeit < '01.06.2024'", true},
                         {"Zeit = '01.05.2024 02:30 PM'", true},
                         {"Zeit > '01.05.2024 14:00'", true},
                         {"Zeit = '2024-01-05T14:30:00'", true},
                         {"Zeit < '01.05.2024 02:30 AM'", false},
                     });
}

TEST(FilterExpression, DateParserHookReplacesTheDefault) {
    // The hook replaces how date constants are read for every expression. Here it reads day first
    // and accepts no ISO text, so the ISO constant no longer matches.
    kolvu::db::setFilterDateParser(
        [](const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy")); });
    const bool dayFirst = eval(QStringLiteral("Datum = '05.01.2024'"), book());
    const bool isoGone = eval(QStringLiteral("Datum = '2024-01-05'"), book());
    // The hook is reset before the checks, so a failing expectation still leaves later tests with
    // the default; an empty function restores it, as the last check confirms.
    kolvu::db::setFilterDateParser({});
    EXPECT_TRUE(dayFirst);
    EXPECT_FALSE(isoGone);
    EXPECT_TRUE(eval(QStringLiteral("Datum = '01.05.2024'"), book()));
}

// Trims blanks and reads month.day.year with a point, slash or dash, or ISO. A day above 12 in the
// month place, mixed separators and a two-digit year give an invalid date.
TEST(FilterExpression, DefaultDateReading) {
    EXPECT_EQ(kolvu::db::defaultFilterDate(QStringLiteral("12.31.2023")), QDate(2023, 12, 31));
    EXPECT_EQ(kolvu::db::defaultFilterDate(QStringLiteral(" 2023-12-31 ")), QDate(2023, 12, 31));
    EXPECT_EQ(kolvu::db::defaultFilterDate(QStringLiteral("12-31-2023")), QDate(2023, 12, 31));
    EXPECT_FALSE(kolvu::db::defaultFilterDate(QStringLiteral("31.12.2023")).isValid());
    EXPECT_FALSE(kolvu::db::defaultFilterDate(QStringLiteral("12.31/2023")).isValid());
    EXPECT_FALSE(kolvu::db::defaultFilterDate(QStringLiteral("12.31.23")).isValid());
}

TEST(FilterExpression, QuotesAndFieldNames) {
    const Row row = Row()
                        .with(QStringLiteral("Name"), QStringLiteral("O'Brien"))
                        .with(QStringLiteral("Zitat"), QStringLiteral("sagt \"ja\""))
                        .with(QStringLiteral("Autor Name"), QStringLiteral("Müller"))
                        .with(QStringLiteral("buch.Titel"), QStringLiteral("x"));
    // A quote inside a constant is doubled in its own quote kind or written inside the other kind,
    // and blanks inside field brackets are trimmed. The words and, or and not inside a constant
    // are plain text, so the last case parses and is false only because Zitat differs.
    expectAll(row, {
                       {"Name = 'O''Brien'", true},
                       {"Name = \"O'Brien\"", true},
                       {"Zitat = 'sagt \"ja\"'", true},
                       {"Zitat = \"sagt \"\"ja\"\"\"", true},
                       {"[Autor Name] = 'Müller'", true},
                       {"[ Autor Name ] = 'Müller'", true},
                       {"NAME = 'O''Brien'", true},
                       {"buch.Titel = 'x'", true},
                       {"Name = 'O''Brien' and Zitat = 'and or not'", false},
                   });
}

TEST(FilterExpression, BooleanFieldsReadAsTOrF) {
    // A bool field reads as the text 'T' or 'F'.
    expectAll(book(), {{"Schulbuch = 'T'", true}, {"Schulbuch = 'F'", false}});
}

TEST(FilterExpression, FieldAgainstField) {
    const Row row = Row()
                        .with(QStringLiteral("von"), QDate(2024, 1, 1))
                        .with(QStringLiteral("bis"), QDate(2024, 2, 1))
                        .with(QStringLiteral("a"), 5)
                        .with(QStringLiteral("b"), 10.0)
                        .with(QStringLiteral("x"), QStringLiteral("Äpfel"))
                        .with(QStringLiteral("y"), QStringLiteral("Birne"));
    // Each side keeps its own type: dates compare as dates, int 5 against double 10.0 as numbers,
    // and texts in German order. Two numeric constants also compare as numbers, so '2' < '10'
    // holds though the text '2' sorts after '10'.
    expectAll(row,
              {{"von < bis", true}, {"a < b", true}, {"x < y", true}, {"a = a", true}, {"'2' < '10'", true}});
}

TEST(FilterExpression, InLikeAndMatches) {
    const Row row = book();
    // IN compares whole values only. LIKE uses % and _, and MATCHES uses * and ?; both are
    // case-sensitive by default. A null value matches like '%'.
    expectAll(row, {
                       {"Inventarnummer in ('122','123')", true},
                       {"Inventarnummer not in ('122','123')", false},
                       {"Titel in ('Harry', 'Harry Potter')", true},
                       {"Titel in ('Harry*')", false}, // no prefixes in lists
                       {"Titel like '%Pot%'", true},
                       {"Titel like 'Harry_Potter'", true},
                       {"Titel like 'harry%'", false},
                       {"Titel not like '%x%'", true},
                       {"Titel matches '*Pot*'", true},
                       {"Titel matches 'Harry?Potter'", true},
                       {"Titel not matches '*Pot*'", false},
                       {"Medientyp like '%'", true},
                   });
    // The case-insensitive option reaches LIKE as well, umlaut included.
    expectAll(row, {{"Titel like 'harry%'", true}, {"[Autor Name] like 'MÜ%'", true}}, {true, true});
}

TEST(FilterExpression, QueryDialogTexts) {
    // Texts exactly as the query dialog builds them.
    const Row row = book();
    // The dialog's texts carry double blanks and a trailing blank, which the parser must accept.
    expectAll(row, {
                       {"Titel = 'Harry*'", true},
                       {"Titel = 'Harry' and Jahr = '2001'", false},
                       {"Titel = 'Harry' or Jahr = '2001'", true},
                       {"(preis >=  '10' and preis <=  '20') or Titel = 'x'", true},
                       {"preis >=  '10' and preis <=  '20' and Jahr = '2001'", true},
                       {"(Datum  >=  '01.01.2024' and Datum  <=  '01.31.2024')", true},
                       {"Datum = '01.05.2024' ", true},
                       {"Schulbuch =  'T'", true},
                       {"Medientyp < '1'", true},
                       {"Titel = 'Harry Potter' and Datum = '01.05.2024'  and Jahr = '2001'", true},
                       {"Medientyp in ('2','3')", false},
                       {"Titel like '%Harry%'", true},
                       {"Titel matches '*Harry*'", true},
                       {"Titel is null", false},
                       {"Titel is not null", true},
                   });
    // A null field satisfies the empty-text alternative.
    expectAll(Row().with(QStringLiteral("imbestand"), QVariant()),
              {{"imbestand = 'F' or imbestand=''", true}});
}

TEST(FilterExpression, UnknownFieldIsReported) {
    auto e = parsed(QStringLiteral("aktiv = 'T' or Xyz = '1'"));
    ASSERT_TRUE(e);
    const Row row = book();
    QString error;
    // bind fails with a German message naming Xyz and leaves the expression unbound.
    EXPECT_FALSE(e->bind([&](const QString& name) { return row.indexOf(name); }, &error));
    EXPECT_EQ(error, QStringLiteral("Feld 'Xyz' nicht gefunden"));
    EXPECT_FALSE(e->isBound());
    // Indexed evaluation without a successful bind throws instead of reading a column.
    EXPECT_THROW(e->matchesIndexed([&](int i) { return row.values[i]; }, false, true), FilterError);

    const auto byName = row.byName();
    // The first branch decides before the unknown field is read.
    EXPECT_TRUE(e->matches(byName, false, true));
    // Here the first branch is false, so Xyz is looked up, and the FilterError carries the same
    // message as bind.
    auto other = parsed(QStringLiteral("aktiv = 'F' or Xyz = '1'"));
    try {
        other->matches(byName, false, true);
        // Reached only if matches returned instead of throwing.
        ADD_FAILURE() << "no error for the unknown field";
    } catch (const FilterError& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Feld 'Xyz' nicht gefunden"));
    }
}

// bind can be repeated. The first binding reads column 0, which holds 'T' and matches. Rebinding
// to column 1, which holds null, makes the same text fail, so the new index replaces the old one.
TEST(FilterExpression, RebindAfterColumnsMove) {
    auto e = parsed(QStringLiteral("aktiv = 'T'"));
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->bind([](const QString&) { return 0; }));
    EXPECT_TRUE(e->matchesIndexed([](int i) { return i == 0 ? QVariant(QStringLiteral("T")) : QVariant(); },
                                  false, true));
    ASSERT_TRUE(e->bind([](const QString&) { return 1; }));
    EXPECT_FALSE(e->matchesIndexed([](int i) { return i == 0 ? QVariant(QStringLiteral("T")) : QVariant(); },
                                   false, true));
}
