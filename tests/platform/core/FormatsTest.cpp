/*
 * Pins the Formats settings. A language code switches the current date, time and number formats.
 * Stored patterns, with mm for minutes or months, nn, am/pm markers and quoted text, become Qt
 * patterns for German and English. Dates and numbers are then formatted and parsed in the current
 * language or in a given pattern.
 */
#include "platform/core/Formats.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using kolvu::Formats;

TEST(Formats, LanguageSwitchesTheFormats) {
    // Each language code sets the whole format set; here one gives month-first dates with a point,
    // the other day-first dates with a comma.
    Formats::setForLanguage(1033);
    EXPECT_EQ(Formats::current().shortDateFormat, QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(Formats::current().decimalSeparator, QLatin1Char('.'));
    Formats::setForLanguage(1036);
    EXPECT_EQ(Formats::current().shortDateFormat, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(Formats::current().decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(Formats::current().longTimeFormat, QStringLiteral("HH:mm:ss"));
}

// Each stored pattern is converted for German and English. mm after hours means minutes and
// otherwise month, as in hh:mm dd.mm; nn is minutes; an am/pm marker keeps hh as 12-hour while
// plain hh becomes HH; a slash becomes the German date separator; ddddd, dddddd, c, t and tt stand
// for the language's own formats; unknown letters like xx are quoted, and double-quoted text
// becomes single-quoted.
TEST(Formats, StoredPatternsBecomeQtPatterns) {
    struct Case {
        const char* stored;
        const char* german;
        const char* english;
    } cases[] = {
        {"dd.mm.yyyy", "dd.MM.yyyy", "dd.MM.yyyy"},
        {"dd.MM.yyyy", "dd.MM.yyyy", "dd.MM.yyyy"},
        {"MM/DD/yyyy", "MM.dd.yyyy", "MM/dd/yyyy"},
        {"d/m/yy", "d.M.yy", "d/M/yy"},
        {"y", "yy", "yy"},
        {"hh:nn:ss", "HH:mm:ss", "HH:mm:ss"},
        {"hh:mm:ss", "HH:mm:ss", "HH:mm:ss"},
        {"h:m", "H:m", "H:m"},
        {"hh:mm am/pm", "hh:mm ap", "hh:mm ap"},
        {"h:mm AM/PM", "h:mm AP", "h:mm AP"},
        {"h:mm a/p", "h:mm ap", "h:mm ap"},
        {"hh:mm dd.mm", "HH:mm dd.MM", "HH:mm dd.MM"},
        {"dd.mm.yyyy hh:mm", "dd.MM.yyyy HH:mm", "dd.MM.yyyy HH:mm"},
        {"dddd, d. mmmm yyyy", "dddd, d. MMMM yyyy", "dddd, d. MMMM yyyy"},
        {"ddd, mmm", "ddd, MMM", "ddd, MMM"},
        {"ddddd", "dd.MM.yyyy", "MM/dd/yyyy"},
        {"dddddd", "dddd, d. MMMM yyyy", "dddd, d. MMMM yyyy"},
        {"c", "dd.MM.yyyy HH:mm:ss", "MM/dd/yyyy HH:mm:ss"},
        {"t", "HH:mm", "HH:mm"},
        {"tt", "HH:mm:ss", "HH:mm:ss"},
        {"ss.zzz", "ss.zzz", "ss.zzz"},
        {"'Stand:' dd.mm.", "'Stand': dd.MM.", "'Stand': dd.MM."},
        {"\"Jahr\" yyyy", "'Jahr' yyyy", "'Jahr' yyyy"},
        {"dd. xx", "dd. 'xx'", "dd. 'xx'"},
    };
    for (const Case& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(Formats::toQtPattern(stored, Formats::german()), QString::fromUtf8(c.german)) << c.stored;
        EXPECT_EQ(Formats::toQtPattern(stored, Formats::english()), QString::fromUtf8(c.english)) << c.stored;
    }
}

// German gives 05.03.2024 and a German long date, English gives 03/05/2024 with English names, and
// an invalid date formats as an empty string.
TEST(Formats, DatesAndTimesInTheCurrentLanguage) {
    const QDate day(2024, 3, 5);
    const QDateTime moment(day, QTime(14, 7, 9));
    Formats::setForLanguage(1031);
    EXPECT_EQ(Formats::formatDate(day), QStringLiteral("05.03.2024"));
    EXPECT_EQ(Formats::formatDateTime(moment), QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(Formats::formatTime(moment.time()), QStringLiteral("14:07:09"));
    EXPECT_EQ(Formats::formatDate(day, Formats::current().longDateFormat),
              QStringLiteral("Dienstag, 5. März 2024"));
    EXPECT_EQ(Formats::formatDate(QDate()), QString());
    Formats::setForLanguage(1033);
    EXPECT_EQ(Formats::formatDate(day), QStringLiteral("03/05/2024"));
    EXPECT_EQ(Formats::formatDate(day, Formats::current().longDateFormat),
              QStringLiteral("Tuesday, 5. March 2024"));
}

TEST(Formats, ParsingDatesFollowsTheShortFormat) {
    // Today is 2024-03-15 in every test: two-digit years fall between 1974 and 2073.
    struct Case {
        int language;
        const char* text;
        QDate expected;
    } cases[] = {
        {1031, "15.03.2024", QDate(2024, 3, 15)},
        {1031, " 1.2.2024 ", QDate(2024, 2, 1)},
        {1031, "01.02.24", QDate(2024, 2, 1)},
        {1031, "1.2.80", QDate(1980, 2, 1)},
        {1031, "1.2.74", QDate(1974, 2, 1)},
        {1031, "1.2.73", QDate(2073, 2, 1)},
        {1031, "1.2.", QDate(2024, 2, 1)},
        {1031, "1.2", QDate(2024, 2, 1)},
        {1031, "15/03/2024", QDate(2024, 3, 15)},
        {1031, "2024-03-15", QDate(2024, 3, 15)},
        {1031, "29.02.2023", QDate()},
        {1031, "15.03.202", QDate()},
        {1031, "15.03.2024 10:00", QDate()},
        {1031, "", QDate()},
        {1031, "heute", QDate()},
        {1033, "03/15/2024", QDate(2024, 3, 15)},
        {1033, "3/5/24", QDate(2024, 3, 5)},
        {1033, "15/03/2024", QDate()},
    };
    // Each case sets its language first. Surrounding blanks are ignored, a missing year takes the
    // current one, and a slash or the ISO form also parse in German. An impossible day, a
    // three-digit year, a trailing time or a word give an invalid date; English reads month first,
    // so 15/03/2024 fails there.
    for (const Case& c : cases) {
        Formats::setForLanguage(c.language);
        EXPECT_EQ(Formats::parseDate(QString::fromUtf8(c.text)), c.expected) << c.language << " " << c.text;
    }
}

// A pattern of its own decides the order of day and month, whatever the language.
TEST(Formats, ParsingDatesInAGivenPattern) {
    Formats::setForLanguage(1031);
    EXPECT_EQ(Formats::parseDate(QStringLiteral("01.05.2024"), QStringLiteral("MM.dd.yyyy")),
              QDate(2024, 1, 5));
    EXPECT_EQ(Formats::parseDate(QStringLiteral("01.05.2024"), QStringLiteral("dd.MM.yyyy")),
              QDate(2024, 5, 1));
    // Month 13 makes the date invalid.
    EXPECT_EQ(Formats::parseDate(QStringLiteral("13.05.2024"), QStringLiteral("MM.dd.yyyy")), QDate());
    Formats::setForLanguage(1033);
    EXPECT_EQ(Formats::parseDate(QStringLiteral("05/01/2024"), QStringLiteral("dd/MM/yyyy")),
              QDate(2024, 1, 5));
    // nn is minutes and ampm gives the 12-hour clock: 14:30 becomes 02:30 PM.
    EXPECT_EQ(Formats::formatDateTime(QDateTime(QDate(2024, 1, 5), QTime(14, 30)),
                                      Formats::toQtPattern(QStringLiteral("mm/dd/yyyy hh:nn ampm"))),
              QStringLiteral("01/05/2024 02:30 PM"));
    // Leaves German formats current for the tests after it.
    Formats::setForLanguage(1031);
}

TEST(Formats, NumbersUseTheDecimalSeparatorAlone) {
    Formats::setForLanguage(1031);
    // Numbers have no group separator and round to the digits given: 1234.5 gives 1234,5, -0.001
    // at two digits gives 0,00 without a sign, and -1.5 at no digits gives -2.
    EXPECT_EQ(Formats::formatNumber(2.5, 2), QStringLiteral("2,50"));
    EXPECT_EQ(Formats::formatNumber(1234.5, 1), QStringLiteral("1234,5"));
    EXPECT_EQ(Formats::formatNumber(-0.001, 2), QStringLiteral("0,00"));
    EXPECT_EQ(Formats::formatNumber(-1.5, 0), QStringLiteral("-2"));
    Formats::setForLanguage(1033);
    EXPECT_EQ(Formats::formatNumber(2.5, 2), QStringLiteral("2.50"));

    struct Case {
        int language;
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {1031, "2,5", true, 2.5}, {1031, " -3 ", true, -3},  {1031, ",5", true, 0.5},
        {1031, "2.5", false, 0},  {1031, "1.000", false, 0}, {1031, "1,2,3", false, 0},
        {1031, "", false, 0},     {1031, "abc", false, 0},   {1031, "inf", false, 0},
        {1033, "2.5", true, 2.5}, {1033, "2,5", false, 0},   {1033, "1e3", true, 1000},
    };
    // Only the language's decimal separator is read: 2.5 and 1.000 fail in German, 2,5 fails in
    // English, and English accepts an exponent.
    for (const Case& c : cases) {
        Formats::setForLanguage(c.language);
        // v starts at -99 and is compared only for the cases that parse.
        double v = -99;
        EXPECT_EQ(Formats::parseNumber(QString::fromUtf8(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}
