// The rules of a row without its widgets: which operators it offers, which
// values it accepts, how its dates are read and how the calendar steps a time.

#include "catalogue/QueryDates.h"
#include "catalogue/QueryEntry.h"
#include "catalogue/QueryOperators.h"

#include "tests/catalogue/QueryRows.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace kolvu::test {
namespace {

using T = db::FieldType;

// Each test starts and ends under 1031, so a case that switches language cannot leak into the next
// test.
class QueryRowRulesTest : public KolvuTest {
protected:
    void SetUp() override { Formats::setForLanguage(1031); }
    void TearDown() override { Formats::setForLanguage(1031); }
};

TEST_F(QueryRowRulesTest, OperatorLists) {
    // Default options: no in-lists and no null tests, and, as the 'SQL with equal wildcards' case
    // shows, a wildcard kind that adds no SQL operators.
    TSQLOptions none;
    TSQLOptions all;
    all.AllowIn = true;
    all.AllowNull = true;
    TSQLOptions like = all;
    like.WildcardType = wcLike;
    TSQLOptions matches = all;
    matches.WildcardType = wcMatches;
    struct Case {
        const char* what;
        T type;
        OperatorSet set;
        TQueryType queryType;
        TOpType opType;
        TSQLOptions options;
        QString shown;
        QString codes;
    };
    // The six comparison symbols every list starts with. The codes keep these symbols even where
    // the shown list uses words.
    const QString six = q("=|>|<|>=|<=|<>");
    const QString words = q("equal to|greater than|less than|greater than or equal to|less than or equal to|"
                            "not equal to");
    // In the filter kind, 'beginnt mit' is coded '=' and the builder appends the star. Under SQL
    // its code becomes the wildcard operator, so the codes carry 'like' or 'matches' twice, once
    // for that operator and once for 'beginnt mit'. Words replace only the six symbols, and under
    // matches they show 'contains' and 'is empty' while the codes stay SQL. Number and date fields
    // get no 'beginnt mit', and a date-time gets no in-lists even with all options.
    const std::vector<Case> cases = {
        {"a lookup row", T::String, OperatorSet::EqualOnly, qtFilter, opSymbol, none, q("="), q("=")},
        {"a lookup row in words", T::Integer, OperatorSet::EqualOnly, qtFilter, opText, none, q("equal to"),
         q("=")},
        {"a pick list", T::String, OperatorSet::Basic, qtFilter, opSymbol, none, six, six},
        {"a text field of the books form", T::String, OperatorSet::Full, qtFilter, opSymbol, none,
         six + q("|zwischen|nicht zwischen|beginnt mit"), six + q("|zwischen|nicht zwischen|=")},
        {"a number field", T::Float, OperatorSet::Full, qtFilter, opSymbol, none,
         six + q("|zwischen|nicht zwischen"), six + q("|zwischen|nicht zwischen")},
        {"a date field", T::Date, OperatorSet::Full, qtFilter, opSymbol, none,
         six + q("|zwischen|nicht zwischen"), six + q("|zwischen|nicht zwischen")},
        {"the filter kind offers no SQL operators", T::String, OperatorSet::Full, qtFilter, opSymbol, all,
         six + q("|zwischen|nicht zwischen|beginnt mit"), six + q("|zwischen|nicht zwischen|=")},
        {"words, German stays German", T::String, OperatorSet::Full, qtFilter, opText, none,
         words + q("|zwischen|nicht zwischen|beginnt mit"), six + q("|zwischen|nicht zwischen|=")},
        {"SQL with like", T::String, OperatorSet::Full, qtSQL, opSymbol, like,
         six + q("|zwischen|nicht zwischen|beginnt mit|like|is null|is not null|in|not in"),
         six + q("|zwischen|nicht zwischen|like|like|is null|is not null|in|not in")},
        {"SQL with matches, in words", T::String, OperatorSet::Full, qtSQL, opText, matches,
         words + q("|zwischen|nicht zwischen|beginnt mit|contains|is empty|is not empty|in|not in"),
         six + q("|zwischen|nicht zwischen|matches|matches|is null|is not null|in|not in")},
        {"SQL with equal wildcards", T::String, OperatorSet::Full, qtSQL, opSymbol, none,
         six + q("|zwischen|nicht zwischen|beginnt mit"), six + q("|zwischen|nicht zwischen|=")},
        {"no lists for a date-time", T::DateTime, OperatorSet::Full, qtSQL, opSymbol, all,
         six + q("|zwischen|nicht zwischen|is null|is not null"),
         six + q("|zwischen|nicht zwischen|is null|is not null")},
        {"a basic SQL row stays basic", T::Integer, OperatorSet::Basic, qtSQL, opSymbol, all, six, six},
    };
    for (const Case& c : cases) {
        // Shown texts and codes are compared as '|'-joined strings, so both their order and their
        // count must match.
        const OperatorList list = operatorList(c.type, c.set, c.queryType, c.opType, c.options);
        EXPECT_EQ(list.shown.join(u'|'), c.shown) << c.what;
        EXPECT_EQ(list.codes.join(u'|'), c.codes) << c.what;
    }
}

TEST_F(QueryRowRulesTest, ValidatingEntries) {
    struct Case {
        int language;
        T type;
        const char* op;
        const char* text;
        const char* message; // nullptr: accepted
    };
    const char* integer = "Not a Valid Number. Field Type is Integer.";
    const char* decimal = "Not a Valid Number. Field Type is Float/Currency";
    // Under 1031 a decimal needs a comma: '10,5' and even ',5' pass, while '10.5', grouped
    // '1.234,5' and '1e3' are refused. Under 1033 the point and the comma swap roles. An 'in'
    // value is checked item by item after splitting at commas, so '1, x' fails on its second item.
    // An empty integer and 11 digits are both accepted.
    const std::vector<Case> cases = {
        {1031, T::Integer, "=", "", nullptr},
        {1031, T::Integer, "=", "-12", nullptr},
        {1031, T::Integer, "=", "12345678901", nullptr}, // inventory numbers outgrow 32 bits
        {1031, T::Integer, "=", "1,5", integer},
        {1031, T::Integer, "=", "zwölf", integer},
        {1031, T::AutoInc, "in", "1, 2 ,3", nullptr},
        {1031, T::Integer, "in", "1, x", integer},
        {1031, T::Float, "=", "10,5", nullptr},
        {1031, T::Currency, "=", ",5", nullptr},
        {1031, T::Float, "=", "10.5", decimal},
        {1031, T::Currency, "=", "1.234,5", decimal},
        {1031, T::Float, "=", "1e3", decimal},
        {1033, T::Float, "=", "10.5", nullptr},
        {1033, T::Float, "=", "10,5", decimal},
        {1031, T::Date, "=", "15.03.2024", nullptr},
        {1031, T::Date, "=", "31.02.2024", "Invalid Entry. Field Type is Date (dd.MM.yyyy)."},
        {1033, T::Date, "in", "03/15/2024, 3/16/24", nullptr},
        {1033, T::Date, "in", "03/15/2024, 15/03/2024", "Invalid Entry. Field Type is Date (MM/dd/yyyy)."},
        {1031, T::Time, "=", "14:30", nullptr},
        {1031, T::Time, "=", "25:00", "Invalid Entry. Field Type is Time."},
        {1031, T::DateTime, "=", "15.03.2024 14:30", nullptr},
        {1031, T::DateTime, "in", "15.03.2024, 16.03.2024", "Invalid Entry. Field Type is DateTime."},
        {1031, T::String, "=", "O'Brien %*[]", nullptr},
    };
    for (const Case& c : cases) {
        // The language is set per case before asking, since the decimal separator and the date
        // order come from it.
        Formats::setForLanguage(c.language);
        const auto error = entryError(q(c.text), c.type, q(c.op));
        if (c.message) {
            // value_or makes an accepted entry show as '(accepted)' in the failure output instead
            // of failing on an empty optional.
            EXPECT_EQ(error.value_or(q("(accepted)")), q(c.message)) << c.text;
        } else {
            // gtest streams this message only when the assertion fails, that is only when an error
            // is present, so the optional is dereferenced only then.
            EXPECT_FALSE(error) << c.text << ": " << error->toStdString();
        }
    }
}

TEST_F(QueryRowRulesTest, ReadingAndShowingDates) {
    struct Case {
        int language;
        const char* pattern; // empty: the short date format
        bool withTime;
        const char* text;
        QDateTime expected; // invalid: refused
    };
    const QDate may(2024, 5, 1);
    // Blanks around the text are trimmed, and a one-digit day and month with a two-digit year are
    // read. Without withTime, a trailing time refuses the text. With withTime, a 24-hour or am/pm
    // time may follow, and a missing time reads as midnight. An explicit pattern overrides the
    // language, so 'MM.dd.yyyy' reads 05.01.2024 as May 1.
    const std::vector<Case> cases = {
        {1031, "", false, "01.05.2024", QDateTime(may, QTime(0, 0))},
        {1031, "", false, " 1.5.24 ", QDateTime(may, QTime(0, 0))},
        {1031, "", false, "1.5.", QDateTime(may, QTime(0, 0))},
        {1031, "", false, "30.02.2024", {}},
        {1031, "", false, "01.05.2024 10:00", {}},
        {1031, "MM.dd.yyyy", false, "05.01.2024", QDateTime(may, QTime(0, 0))},
        {1033, "", false, "05/01/2024", QDateTime(may, QTime(0, 0))},
        {1031, "", true, "01.05.2024 14:30", QDateTime(may, QTime(14, 30))},
        {1031, "", true, "01.05.2024 2:30 pm", QDateTime(may, QTime(14, 30))},
        {1031, "", true, "01.05.2024", QDateTime(may, QTime(0, 0))},
        {1031, "", true, "01.05.2024 24:30", {}},
    };
    for (const Case& c : cases) {
        Formats::setForLanguage(c.language);
        const auto read = readQueryDate(q(c.text), q(c.pattern), c.withTime);
        // A refused text yields no value, and value_or turns that into the invalid QDateTime the
        // case expects.
        EXPECT_EQ(read.value_or(QDateTime()), c.expected) << c.text;
    }
    Formats::setForLanguage(1031);
    // The pattern 'mm/dd/yyyy', converted to the Qt form, writes the month first, and under 1031
    // the slash comes out as a dot: May 1 gives '05.01.2024'.
    EXPECT_EQ(writeQueryDate(QDateTime(may, QTime(0, 0)), Formats::toQtPattern(q("mm/dd/yyyy"))),
              q("05.01.2024"));
    // The hint spells the pattern for the user: with false it uses T and J for day and year, with
    // true it uses D and Y, and the separators are kept.
    EXPECT_EQ(datePatternHint(q("dd.MM.yyyy"), false), q("TT.MM.JJJJ"));
    EXPECT_EQ(datePatternHint(q("MM/dd/yyyy"), true), q("MM/DD/YYYY"));
}

TEST_F(QueryRowRulesTest, SteppingTheCalendarsTime) {
    struct Case {
        const char* text;
        int caret;
        bool up;
        const char* expected;
        int selStart;
        int selLength;
    };
    // The caret chooses the part. Carets 0, 1 and 3 step the hour, 4 and 6 the minutes, and 7 and
    // 8 AM/PM, so a caret at the start of the minutes or of AM/PM still steps the part before it.
    // Hours wrap between 12 and 01 without touching AM/PM. Minutes wrap between 59 and 00 without
    // carrying into the hour. A one-digit hour is padded to two digits, and the selection covers
    // the two characters of the stepped part.
    const std::vector<Case> cases = {
        {"10:15 AM", 1, true, "11:15 AM", 0, 2},  {"12:15 AM", 0, true, "01:15 AM", 0, 2},
        {"01:15 PM", 3, false, "12:15 PM", 0, 2}, {"9:15 AM", 1, true, "10:15 AM", 0, 2},
        {"10:59 AM", 4, true, "10:00 AM", 3, 2},  {"10:00 AM", 6, false, "10:59 AM", 3, 2},
        {"10:15 AM", 7, true, "10:15 PM", 6, 2},  {"10:15 PM", 8, false, "10:15 AM", 6, 2},
    };
    for (const Case& c : cases) {
        const TimeStep step = stepTimeText(q(c.text), c.caret, c.up);
        EXPECT_EQ(step.text, q(c.expected)) << c.text << " at " << c.caret;
        EXPECT_EQ(step.selStart, c.selStart) << c.text << " at " << c.caret;
        EXPECT_EQ(step.selLength, c.selLength) << c.text << " at " << c.caret;
    }
}

} // namespace
} // namespace kolvu::test
