/*
 * Tests the text helpers: reading fields out of separated lines, counting separators, removing
 * apostrophes and replacing text. It also covers minutes-and-seconds formatting, the ASCII digit
 * check, case-blind search with UpperSearch over several text or UTF-8 parts, splitting comma text
 * with quotes, and decoding bytes as UTF-8 or Windows-1252. Most tests run a table of cases and
 * print the input when one fails.
 */
#include "common/TextRoutines.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kolvu;

namespace {
// This is the separator between fully quoted fields; with it, the outer quotes of the first and
// last field are dropped too.
const QString kQuoted = QStringLiteral("\";\"");
}

TEST(GetCsvField, FieldsOfSeparatedLines) {
    struct Case {
        QString line;
        int index;
        QString sep;
        QString expected;
    } cases[] = {
        {QStringLiteral("\"a\";\"b\";\"c\""), 0, kQuoted, QStringLiteral("a")},
        {QStringLiteral("\"a\";\"b\";\"c\""), 1, kQuoted, QStringLiteral("b")},
        {QStringLiteral("\"a\";\"b\";\"c\""), 2, kQuoted, QStringLiteral("c")},
        {QStringLiteral("\"a\";\"b\";\"c\""), 3, kQuoted, QString()},
        {QStringLiteral("x;O'Neil;z"), 1, QStringLiteral(";"), QStringLiteral("O´Neil")},
        {QStringLiteral(" a ;b"), 0, QStringLiteral(";"), QStringLiteral("a")},
        {QStringLiteral("a;b"), -1, QStringLiteral(";"), QString()},
        {QString(), 0, QStringLiteral(";"), QString()},
        {QStringLiteral("a;b"), 2, QStringLiteral(";"), QString()},
        {QStringLiteral("a;b;"), 2, QStringLiteral(";"), QString()},
        {QStringLiteral("a;;c"), 1, QStringLiteral(";"), QString()},
        {QStringLiteral("a\tb"), 1, QStringLiteral("\t"), QStringLiteral("b")},
        {QStringLiteral("\"Er sagte \"Hallo\"\";\"x\""), 0, kQuoted, QStringLiteral("Er sagte ´Hallo´")},
        {QStringLiteral("\"\";\"\";\"z\""), 1, kQuoted, QString()},
        // A blank or a CR after the closing quote no longer leaves the quote in the field.
        {QStringLiteral("\"c\" ;d"), 0, QStringLiteral(";"), QStringLiteral("c")},
        {QStringLiteral("\"a\";\"b\"\r"), 1, kQuoted, QStringLiteral("b")},
        {QStringLiteral("x;\"y\"\r"), 1, QStringLiteral(";"), QStringLiteral("y")},
        {QStringLiteral("x; \"Müller\" "), 1, QStringLiteral(";"), QStringLiteral("Müller")},
    };
    // Fields are trimmed, and an apostrophe in a field becomes ´, as do double quotes left inside
    // a field. An index below zero or past the last field gives an empty string, and so does an
    // empty field between separators or after a trailing one.
    for (const Case& c : cases) {
        EXPECT_EQ(GetCsvField(c.line, c.index, c.sep), c.expected) << c.line.toStdString() << " #" << c.index;
    }
}

TEST(CountSeparators, CountsWhereTheSeparatorBegins) {
    struct Case {
        QString line;
        QString sep;
        int expected;
    } cases[] = {
        {QStringLiteral("\"a\";\"b\";\"c\""), kQuoted, 2},
        {QStringLiteral("a;b;c"), QStringLiteral(";"), 2},
        {QStringLiteral("a;;b"), QStringLiteral(";"), 2},
        {QStringLiteral("abc"), QStringLiteral(";"), 0},
        {QString(), QStringLiteral(";"), 0},
        {QStringLiteral("a;b"), QString(), 0},
    };
    // Each place where the separator begins counts once, so a;;b has two and the three-character
    // quoted separator counts as one. An empty separator gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(CountSeparators(c.line, c.sep), c.expected) << c.line.toStdString();
    }
}

TEST(TextCleanUp, ApostrophesAndReplacements) {
    // RemoveApostrophes deletes each ' instead of replacing it.
    EXPECT_EQ(RemoveApostrophes(QStringLiteral("O'Neil's")), QStringLiteral("ONeils"));
    struct Case {
        QString text, oldText, newText, expected;
    } cases[] = {
        {QStringLiteral("SchÃ¶n und grÃ¼n"), QStringLiteral("Ã¶"), QStringLiteral("ö"),
         QStringLiteral("Schön und grÃ¼n")},
        {QStringLiteral("abc"), QString(), QStringLiteral("x"), QStringLiteral("abc")},
        // The scan goes on after what it put in, so this ends.
        {QStringLiteral("aba"), QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("aabaa")},
        {QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b"), QStringLiteral("ba")},
        {QStringLiteral("abc"), QStringLiteral("b"), QString(), QStringLiteral("ac")},
    };
    for (const Case& c : cases) {
        // ReplaceAll scans left to right without overlap, so aaa with aa replaced by b gives ba.
        // It resumes after the inserted text, so replacing a by aa ends. An empty old text leaves
        // the text unchanged, and an empty new text deletes each match.
        EXPECT_EQ(ReplaceAll(c.text, c.oldText, c.newText), c.expected) << c.text.toStdString();
    }
}

TEST(MinutesSecondsText, MinutesCountTheHoursInAndSecondsArePaddedOnlyWhenAsked) {
    struct Case {
        qint64 seconds;
        const char* plain;
        const char* padded;
    } cases[] = {
        {0, "0:0", "0:00"},     {5, "0:5", "0:05"},      {65, "1:5", "1:05"},
        {600, "10:0", "10:00"}, {3725, "62:5", "62:05"}, {-3, "0:0", "0:00"},
    };
    for (const Case& c : cases) {
        // Minutes are the whole seconds divided by 60 with no hour part, so 3725 gives 62:5.
        // Negative input shows as zero, and padding applies only to the seconds.
        EXPECT_EQ(MinutesSecondsText(c.seconds, false), QLatin1String(c.plain)) << c.seconds;
        EXPECT_EQ(MinutesSecondsText(c.seconds, true), QLatin1String(c.padded)) << c.seconds;
    }
}

TEST(IsAllDigits, OnlyAsciiDigitsCount) {
    struct Case {
        QString text;
        bool expected;
    } cases[] = {
        {QString(), true},
        {QStringLiteral("0123456789"), true},
        {QStringLiteral("12a"), false},
        {QStringLiteral("12 "), false},
        {QStringLiteral("-1"), false},
        {QStringLiteral("\u0661\u0662"), false}, // Arabic-Indic digits
        {QStringLiteral("\uFF11"), false},       // a full-width one
    };
    for (const Case& c : cases) {
        // Only 0 to 9 count, so a blank, a sign or digits from other scripts make the answer
        // false, while an empty text gives true.
        EXPECT_EQ(IsAllDigits(c.text), c.expected) << c.text.toStdString();
    }
}

// UpperSearch must answer exactly what joining the parts, toUpper() and
// contains() answer, also where a character's upper case is longer than it.
TEST(UpperSearch, AgreesWithJoiningInUpperCase) {
    struct Case {
        QString search;
        QStringList parts;
        bool found;
    } cases[] = {
        {QStringLiteral("abc"), {QStringLiteral("xABCy")}, true},
        {QStringLiteral("BC"), {QStringLiteral("ab"), QStringLiteral("c")}, true}, // across a part boundary
        {QStringLiteral("tierwald"), {QStringLiteral("Tier"), QString(), QStringLiteral("Wald")}, true},
        {QStringLiteral("a"), {QString(), QString()}, false},
        {QStringLiteral("müller"), {QStringLiteral("MÜLLERS KUH")}, true},
        {QStringLiteral("MÜLLER"), {QStringLiteral("Muller")}, false},
        {QStringLiteral("strasse"), {QStringLiteral("Straße")}, true}, // ß is SS in upper case
        {QStringLiteral("ß"), {QStringLiteral("Strasse")}, true},
        {QStringLiteral("ss"), {QStringLiteral("Stra"), QStringLiteral("ße")}, true},
        {QStringLiteral("as"), {QStringLiteral("Straß")}, true},
        {QStringLiteral("ff"), {QStringLiteral("Gra\uFB00")}, true}, // the ligature ﬀ grows too
        {QStringLiteral("ÿ"), {QStringLiteral("Ÿ")}, true},
        {QStringLiteral("µ"), {QStringLiteral("\u039C")}, true},  // micro sign: Greek capital mu
        {QStringLiteral("k"), {QStringLiteral("\u212A")}, false}, // the Kelvin sign stays itself
        {QStringLiteral("\U0001D11E"),
         {QStringLiteral("a") + QChar(0xD834), QChar(0xDD1E) + QStringLiteral("b")},
         true}, // a pair split over parts
        {QStringLiteral("abcd"), {QStringLiteral("abc")}, false},
        {QString(), {QStringLiteral("x")}, true},
        {QStringLiteral("ü"), {QStringLiteral("uber")}, false}, // a text beyond ASCII in ASCII text
        {QStringLiteral("s"), {QStringLiteral("ß")}, true},
        {QStringLiteral("ÖL"), {QStringLiteral("Fr"), QStringLiteral("öl"), QStringLiteral("ich")}, true},
        {QStringLiteral("€"), {QStringLiteral("12 €")}, true},
        {QStringLiteral("ber"), {QStringLiteral("über")}, true},   // ASCII text beside an umlaut
        {QStringLiteral("uber"), {QStringLiteral("über")}, false}, // ü is no u
        {QStringLiteral("ss"), {QStringLiteral("Fuß")}, true},     // ß holds ASCII in upper case
        {QStringLiteral("st"), {QStringLiteral("\uFB06")}, true},  // so does the ligature ﬆ
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString() + " in " + c.parts.join(QLatin1Char('|')).toStdString());
        // foundIn and foundInUtf8 take braced lists, so the parts are passed according to their
        // count; every case has one to three parts.
        std::vector<QStringView> views(c.parts.begin(), c.parts.end());
        const UpperSearch search(c.search);
        bool found = false;
        switch (views.size()) {
        case 1:
            found = search.foundIn({views[0]});
            break;
        case 2:
            found = search.foundIn({views[0], views[1]});
            break;
        default:
            found = search.foundIn({views[0], views[1], views[2]});
            break;
        }
        // Each case is also checked against the reference of joining, upper-casing and contains.
        // That keeps the expected flags in line with Qt's own case mapping, including ß to SS,
        // ligatures that grow and a surrogate pair split over two parts.
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(found, c.parts.join(QString()).toUpper().contains(c.search.toUpper()));
        // The same on the parts' UTF-8 as cells store them (a cell holds whole characters).
        std::vector<QByteArray> bytes;
        QString decoded;
        for (const QString& part : c.parts) {
            bytes.push_back(part.toUtf8());
            // The reference uses the parts decoded back from their bytes. A part whose UTF-8 does
            // not round-trip, such as one holding half a surrogate pair, is therefore compared
            // with what its bytes actually hold.
            decoded += QString::fromUtf8(bytes.back());
        }
        bool foundUtf8 = false;
        switch (bytes.size()) {
        case 1:
            foundUtf8 = search.foundInUtf8({bytes[0]});
            break;
        case 2:
            foundUtf8 = search.foundInUtf8({bytes[0], bytes[1]});
            break;
        default:
            foundUtf8 = search.foundInUtf8({bytes[0], bytes[1], bytes[2]});
            break;
        }
        EXPECT_EQ(foundUtf8, decoded.toUpper().contains(c.search.toUpper()));
    }
}

TEST(SplitCommaText, FieldsEndAtCommasAndBlanksUnlessQuoted) {
    auto list = [](std::initializer_list<const char*> fields) {
        QStringList out;
        for (const char* f : fields) {
            out << QString::fromUtf8(f);
        }
        return out;
    };
    const struct Case {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a,b,c", list({"a", "b", "c"})},
        {"a, b ,c", list({"a", "b", "c"})},
        {"Die kleine Hexe", list({"Die", "kleine", "Hexe"})},
        {"\"Die kleine Hexe\",3", list({"Die kleine Hexe", "3"})},
        {"\"Müller, Anna\",\"w\"", list({"Müller, Anna", "w"})},
        {"\"Er sagte \"\"Hallo\"\"\",x", list({"Er sagte \"Hallo\"", "x"})},
        {"a,,b", list({"a", "", "b"})},
        {"a,", list({"a", ""})},
        {",a", list({"", "a"})},
        {"\"\",x", list({"", "x"})},
        {"\"offen, bis zum Ende", list({"offen, bis zum Ende"})},
        {"\"ab\"cd,e", list({"ab", "cd", "e"})},
        {"a\tb\rc", list({"a", "b", "c"})},
        {"1,2,3,4,5,6,7,8", list({"1", "2", "3", "4", "5", "6", "7", "8"})},
    };
    for (const Case& c : cases) {
        // Commas, blanks, tabs and CRs end an unquoted field, but blanks around a comma add no
        // field. Inside quotes a doubled quote gives one quote, an unclosed quote runs to the end,
        // and text after a closing quote starts a new field. Empty fields between or after commas
        // are kept, a line of only blanks gives none, and the field count has no limit.
        EXPECT_EQ(SplitCommaText(QString::fromUtf8(c.line)), c.fields) << c.line;
    }
}

TEST(DecodeText, Utf8WithOrWithoutMarkElseWindows1252) {
    const struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"UTF-8",
         QByteArray("Gr\xc3\xbc\xc3\x9f"
                    "e \xe2\x82\xac"),
         QString::fromUtf8("Grüße €")},
        {"UTF-8 with a mark", QByteArray("\xef\xbb\xbf\xc3\x84pfel"), QString::fromUtf8("Äpfel")},
        {"Windows-1252",
         QByteArray("Gr\xfc\xdf"
                    "e \x80 \x84zitiert\x93"),
         QString::fromUtf8("Grüße € „zitiert“")},
        {"plain ASCII", QByteArray("abc,\"d\""), QStringLiteral("abc,\"d\"")},
        {"empty", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        // Valid UTF-8 is decoded with a leading byte order mark dropped. Bytes that are not valid
        // UTF-8 are read as Windows-1252, which yields € and the typographic quotes from single
        // bytes. Empty input gives an empty string.
        EXPECT_EQ(DecodeText(c.bytes), c.text) << c.name;
    }
}
