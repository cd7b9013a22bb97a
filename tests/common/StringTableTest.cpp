/*
 * Tests the program's numbered text table. The TSV source must parse without errors and match the
 * built-in texts exactly. Lookups through S() prefer an installed override and fall back to the
 * built-in German, and the engine's messages take the same path. It also covers the helpers that
 * fill #n# and %s placeholders, and how the parser treats escapes, comments and bad lines. Tests
 * that install an override hold an OverrideGuard, so the global override is removed afterwards.
 */
#include "common/StringTable.h"
#include "platform/db/Errors.h"
#include "platform/db/Messages.h"

#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kolvu;

namespace {

// Ends overrides a test installed, also when it fails half-way.
struct OverrideGuard {
    // Clearing in the destructor also runs when an ASSERT leaves the test early, so a later test
    // never sees another test's override.
    ~OverrideGuard() { setStringOverride(nullptr); }
};

} // namespace

TEST(StringTable, TheSourceFileReadsWithoutErrorsAndIsWhatIsBuiltIn) {
    // Parsing the source named by KOLVU_STRINGS_TSV and comparing it with builtinText catches a
    // built-in table that no longer matches its source.
    QFile file(QStringLiteral(KOLVU_STRINGS_TSV));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList errors;
    const QByteArray bytes = file.readAll();
    const QMap<int, QString> source = parseStringTable(bytes, &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // Every text line of the file is read: one entry per line that starts with an id.
    const qsizetype lines = QString::fromUtf8(bytes)
                                .split(QLatin1Char('\n'))
                                .filter(QRegularExpression(QStringLiteral("^\\d+\t")))
                                .size();
    // Id lines are counted apart from the parser, so a duplicate id or a skipped line makes
    // source.size() smaller than lines. The lower bound keeps a truncated or empty file from
    // passing.
    EXPECT_GT(lines, 197);
    EXPECT_EQ(source.size(), lines);
    // QMap keys come out in ascending order, so builtinIds must list the same ids in ascending
    // order.
    EXPECT_EQ(source.keys(), builtinIds());
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        EXPECT_EQ(builtinText(it.key()), it.value()) << it.key();
        EXPECT_FALSE(it.value().isEmpty()) << it.key();
    }
}

// Spelling errors, blanks at either end and the mixed LF CR and CR LF breaks are compared
// character for character, so any normalising of the table fails here.
TEST(StringTable, TextsKeepTheirExactCharacters) {
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {64728, "Kolvu kann nicht gleichzeitig zweimal auf dem selben Computer gestartet werden!"},
        {64708, "Ausleihe"},
        {64709, "Rückgabe"},
        // Line breaks in the order written: LF CR here, CR LF there.
        {64722,
         "Die Daten konnten auch nach dem Update \n\rnicht geöffnet werden.\n\r\n\rSetzen Sie sich mit "
         "dem Hersteller Marbo in Verbindung"},
        {64727,
         "Der Datensatz\r\n#1#\r\nkonnte nicht gelöscht werden.\r\nEs liegen noch zugeordnete Daten vor."},
        // Blanks at either end belong to the text.
        {64595, "Gesucht: "},
        {64641, "Programmversion:   "},
        {64760, " ehemaligen"},
        {64748, " Satz #1# von #2#"},
        {64721, "Kolvu hat festgestellt, dass nach einem Update eine \r\nReorganisation der Datenbank "
                "notwendig ist. "},
        // Quotes inside texts, and the texts' own spelling.
        {64729,
         "Die Inventarnummer #1# ist bereits vergeben.Wählen Sie bitte die Sortierung nach Inventarnummer "
         "und die Option\n\r\"Spezialmarkierung\" um die doppelt vergebenen Nummern zu kontrollieren."},
        {64610, "Der Leser zum Protokolleintrag \"Ausleihe\" "},
        {64664, "Die Datei \"Handbuch Bücherei.pdf\" ist nicht vorhanden. "},
        {64577, "In diesem Ordner liegt bereits eine Datensicjherung vor.\n\rSoll die vorhanden Sicherung "
                "überschrieben werden?\n\rDie Daten der dort vorliegenden Sicherung werden dabei "
                "unwiederbringlich gelöscht!"},
        {64762, "L"},
        {64766, "FREIES FELD"},
        {65003, "Satz #1# von "},
        {64650, "\"Name\",\"Vorname\",\"PLZ\",\"Ort\",\"Straße\",\"Telefon\",\"Barcode\",\"Klasse\","
                "\"Geburtsjahr\""},
        {64592, "\"Datum\",\"Aktion\",\"Inventarnr\",\"Titel\",\"Name\",\"Vorname\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(builtinText(c.id), QString::fromUtf8(c.text)) << c.id;
    }
}

TEST(StringTable, TheCopiesHeaderIsTwoTextsOfTwentySevenColumns) {
    // The header is split over two ids. Only their concatenation, with the first text ending in a
    // comma, splits into the 27 quoted column names.
    const QString header = builtinText(64644) + builtinText(64645);
    EXPECT_TRUE(builtinText(64644).endsWith(QLatin1Char(',')));
    const QStringList columns = header.split(QLatin1Char(','));
    ASSERT_EQ(columns.size(), 27);
    EXPECT_EQ(columns.first(), QStringLiteral("\"ID\""));
    EXPECT_EQ(columns[18], QStringLiteral("\"Freitext5\""));
    EXPECT_EQ(columns[19], QStringLiteral("\"Autor Name\""));
    EXPECT_EQ(columns.last(), QStringLiteral("\"Fax\""));
}

// The engine's messages: a language file's text where it has one, the engine's German otherwise.
TEST(StringTable, TranslatesTheEnginesMessages) {
    OverrideGuard guard;
    // Before any override is installed, the message is the engine's built-in German.
    EXPECT_EQ(db::changedElsewhereMessage(), db::builtinMessage(db::msg::ChangedElsewhere));
    setStringOverride([](int id) -> std::optional<QString> {
        if (id == db::msg::ChangedElsewhere) {
            return QStringLiteral("The record was changed or deleted on another computer.");
        }
        if (id == db::msg::NoSuchTable) {
            return QStringLiteral("There is no table \"#1#\".");
        }
        return std::nullopt;
    });
    EXPECT_EQ(db::changedElsewhereMessage(),
              QStringLiteral("The record was changed or deleted on another computer."));
    // The value #2#buch is put in literally, because text from a filled placeholder is not scanned
    // again.
    EXPECT_EQ(db::message(db::msg::NoSuchTable, QStringLiteral("#2#buch")),
              QStringLiteral("There is no table \"#2#buch\"."));
    // Locked has no text in the override, so it falls back to the built-in message.
    EXPECT_EQ(db::message(db::msg::Locked), db::builtinMessage(db::msg::Locked));
    // Every engine id has its German text built in.
    for (int id = db::msg::First; id <= db::msg::Last; ++id) {
        EXPECT_FALSE(db::builtinMessage(id).isEmpty()) << id;
    }
    // The lock's texts live in the program's range: the engine's own German is the table's.
    for (int id = db::msg::FirstLockMessage; id <= db::msg::LastLockMessage; ++id) {
        EXPECT_EQ(db::builtinMessage(id), builtinText(id)) << id;
    }
    for (int id = db::msg::FirstLockLossMessage; id <= db::msg::LastLockLossMessage; ++id) {
        EXPECT_EQ(db::builtinMessage(id), builtinText(id)) << id;
    }
}

TEST(StringTable, OverrideWinsWhereItHasATextAndUnknownIdsAreEmpty) {
    OverrideGuard guard;
    EXPECT_EQ(S(64708), QStringLiteral("Ausleihe"));
    setStringOverride([](int id) -> std::optional<QString> {
        if (id == 64708) {
            return QStringLiteral("Loan");
        }
        return std::nullopt;
    });
    EXPECT_EQ(S(64708), QStringLiteral("Loan"));
    EXPECT_EQ(S(64709), QStringLiteral("Rückgabe"));
    // builtinText ignores the override; only S consults it.
    EXPECT_EQ(builtinText(64708), QStringLiteral("Ausleihe"));
    setStringOverride(nullptr);
    EXPECT_EQ(S(64708), QStringLiteral("Ausleihe"));
    // An id that is neither overridden nor built in gives an empty string rather than failing, and
    // hasBuiltinText tells the two cases apart.
    EXPECT_EQ(S(1), QString());
    EXPECT_FALSE(hasBuiltinText(1));
    EXPECT_TRUE(hasBuiltinText(65004));
}

TEST(StringTable, PlaceholdersAreFilledLiterally) {
    struct Case {
        const char* text;
        QStringList values;
        const char* expected;
    } cases[] = {
        {"Satz #1# von #2#", {QStringLiteral("3"), QStringLiteral("10")}, "Satz 3 von 10"},
        {"#1#-#1#", {QStringLiteral("x")}, "x-x"},
        {"#1# und #2#", {QStringLiteral("#2#"), QStringLiteral("b")}, "#2# und b"},
        {"%s %d #1#", {QStringLiteral("%s")}, "%s %d %s"},
        {"#1##2##3#", {QStringLiteral("a"), QStringLiteral("b")}, "ab#3#"},
        {"#1# #2# #3#", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, "a b c"},
        {"#1 #x# ## #0#", {QStringLiteral("a")}, "#1 #x# ## #0#"},
    };
    // Placeholders are #n# with n from 1, and every occurrence is replaced. Inserted values are
    // not rescanned, a placeholder without a value stays as written, and #0#, #x#, ## and an
    // unclosed #1 are left alone. %s and %d are plain text here.
    for (const Case& c : cases) {
        EXPECT_EQ(fillPlaceholders(QString::fromUtf8(c.text), c.values), QString::fromUtf8(c.expected))
            << c.text;
    }
    EXPECT_EQ(S(64707, QStringLiteral("12")),
              QStringLiteral(
                  "Dieser Verlag wird noch in 12 Büchern verwendet und kann daher nicht gelöscht werden."));
    // With a single value instead of a list, the unfilled #2# is removed rather than left in
    // place, so the result is a/.
    EXPECT_EQ(fillPlaceholders(QStringLiteral("#1#/#2#"), QStringLiteral("a")), QStringLiteral("a/"));
}

TEST(StringTable, PercentSIsReplacedInOrderEachOnce) {
    const QString mail =
        QStringLiteral("das reservierte Buch/Medium [ %s ] ist nun verfügbar.\n\rDie Reservierung "
                       "wird aufrecht erhalten bis zum %s.");
    // Each %s takes the next value in order. The %s inside Emil %s is not replaced again, and a
    // comma in a value is kept.
    EXPECT_EQ(
        fillPercentS(mail, {QStringLiteral("Emil %s"), QStringLiteral("29.03.2024")}),
        QStringLiteral("das reservierte Buch/Medium [ Emil %s ] ist nun verfügbar.\n\rDie Reservierung wird "
                       "aufrecht erhalten bis zum 29.03.2024."));
    EXPECT_EQ(fillPercentS(builtinText(64711), {QStringLiteral("Muster,Max")}),
              QStringLiteral("Diese Buch ist reserviert für Muster,Max. Bitte zur Seite legen."));
    // When the values run out, the remaining %s stays; a text without %s comes back unchanged.
    EXPECT_EQ(fillPercentS(QStringLiteral("%s und %s"), {QStringLiteral("a")}), QStringLiteral("a und %s"));
    EXPECT_EQ(fillPercentS(QStringLiteral("ohne"), {QStringLiteral("a")}), QStringLiteral("ohne"));
}

TEST(StringTable, ParserReadsEscapesAndSkipsBadLines) {
    const QByteArray source = "# comment\n"
                              "\n"
                              "1\tA\\r\\nB\\tC\\\\D\r\n"
                              "2\t trailing \n"
                              "3\t\n"
                              "x\tno id\n"
                              "4 no tab\n"
                              "5\tbad \\q escape\n"
                              "6\tends in backslash\\\n"
                              "1\tagain\n"
                              "7\tÄ\"ß\n";
    QStringList errors;
    // The comment line and the blank line are skipped without error. The five errors come from the
    // line with x as its id, the line without a tab, the unknown escape \q, the trailing backslash
    // and the repeated id 1.
    const QMap<int, QString> t = parseStringTable(source, &errors);
    EXPECT_EQ(t.value(1), QStringLiteral("A\r\nB\tC\\D"));
    // Blanks after the tab belong to the text. An id with nothing after the tab still becomes an
    // entry, with an empty text.
    EXPECT_EQ(t.value(2), QStringLiteral(" trailing "));
    EXPECT_TRUE(t.contains(3));
    EXPECT_EQ(t.value(3), QString());
    // UTF-8 bytes and a double quote need no escape.
    EXPECT_EQ(t.value(7), QStringLiteral("Ä\"ß"));
    EXPECT_EQ(t.keys(), (QList<int>{1, 2, 3, 7}));
    EXPECT_EQ(errors.size(), 5) << errors.join(QLatin1Char('\n')).toStdString();
}
