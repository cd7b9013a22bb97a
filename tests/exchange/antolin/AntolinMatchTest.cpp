// The match without widgets on a small catalogue: the list into the table,
// the copies against it, a second run, a cancel, an error, the rights and the
// values that do not convert.

#include "exchange/antolin/AntolinMatch.h"
#include "tests/data/dm/DataModuleFixture.h"
#include "tests/exchange/antolin/AntolinTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kolvu {
namespace {

using test::ListTitle;

// Astrid Lindgren's title as the list has it, with its three numbers.
ListTitle pippi() {
    // Fields not set here keep ListTitle's defaults, which the expected rows below show as the
    // publisher, the list date and class 2.
    ListTitle t{QStringLiteral("Lindgren, Astrid"), QStringLiteral("Pippi Langstrumpf")};
    t.isbn = QStringLiteral("3789141143");
    t.ean = QStringLiteral("9783789141140");
    t.isbn13 = QStringLiteral("978-3-7891-4114-0");
    t.gelesen = QStringLiteral("15321");
    return t;
}

// The numbers are ASCII, so Latin-1 decoding is enough; an omitted isbn13 is an empty string.
ListTitle title(const char* name, const char* isbn, const char* ean, const char* isbn13 = "") {
    ListTitle t{QStringLiteral("Autor, Anna"), QString::fromUtf8(name)};
    t.isbn = QString::fromLatin1(isbn);
    t.ean = QString::fromLatin1(ean);
    t.isbn13 = QString::fromLatin1(isbn13);
    return t;
}

class AntolinMatchTest : public test::DataModuleTest {
protected:
    // All rights are granted because the match refuses to write without them, as the last fixture
    // test shows.
    void SetUp() override {
        DataModuleTest::SetUp();
        startedDataModule();
        dm().SetAllRights(true);
    }

    // listText adds the header line, so n titles make a list of n + 1 lines.
    AntolinList list(const QList<ListTitle>& titles) {
        return AntolinList::fromBytes(test::listText(titles));
    }
    // Each call builds a new AntolinMatch, so successive runs share nothing but the database.
    AntolinOutcome run(const QList<ListTitle>& titles, AntolinOptions options = {},
                       const AntolinMatch::Progress& progress = {}) {
        AntolinMatch match(dm());
        return match.run(list(titles), options, progress);
    }
    // Joins Antolin, antolin_id, Antolin_Seit, Antolingelesen, ISBN and Barcode with '|', NULL
    // printed as empty; the two numbers are cast to INTEGER so they print without a decimal part,
    // giving for example J|42|<date>|15321|3789141143|9783789141140.
    QString copyRow(int id) {
        return value(QStringLiteral(
                         "SELECT COALESCE(Antolin, '') || '|' || COALESCE(CAST(antolin_id AS INTEGER), '') "
                         "|| '|' || COALESCE(Antolin_Seit, '') || '|' || "
                         "COALESCE(CAST(Antolingelesen AS INTEGER), '') || '|' || COALESCE(ISBN, '') || "
                         "'|' || COALESCE(Barcode, '') FROM buch WHERE Id = :id"),
                     {{QStringLiteral("id"), id}})
            .toString();
    }
    // The column name is pasted into the SQL with arg, not bound, so it must be one of the fixed
    // column names the tests pass; only the key is bound.
    qint64 titleId(const char* column, const char* key) {
        return value(QStringLiteral("SELECT Id FROM antolin WHERE %1 = :k").arg(QLatin1String(column)),
                     {{QStringLiteral("k"), QString::fromLatin1(key)}})
            .toLongLong();
    }
    // Adds an author row and links the copy to it through Autor_id, returning the new author's id
    // from lastInsertId.
    int authorOf(int copy, const QString& name, const QString& vorname) {
        exec(QStringLiteral("INSERT INTO autor (Name, Vorname) VALUES (:n, :v)"),
             {{QStringLiteral("n"), name}, {QStringLiteral("v"), vorname}});
        const int author = int(sql().lastInsertId());
        exec(QStringLiteral("UPDATE buch SET Autor_id = :a WHERE Id = :id"),
             {{QStringLiteral("a"), author}, {QStringLiteral("id"), copy}});
        return author;
    }
};

TEST_F(AntolinMatchTest, TakesTheListsNewTitlesWithTheirValues) {
    ListTitle eanOnly = title("Nur mit EAN", "", "9783123456789");
    ListTitle schoolClass = title("Ab drei", "3123456780", "");
    schoolClass.klasse = QStringLiteral("ab 3");
    ListTitle apostrophe = title("Pippi's Abenteuer", "3789100000", "");
    ListTitle noNumbers = title("Ohne Nummern", "", "");
    ListTitle longTexts = title("", "3123456799XYZ", "97831234567891234", "978-3-12-345679-9-EXTRA");
    longTexts.titel = QString(100, QLatin1Char('T'));
    // Six titles give five new rows; the five with an ISBN or EAN are each queried below, which
    // leaves the one without numbers as the title not taken, and it still does not count as a
    // problem line.
    const AntolinOutcome outcome = run({pippi(), eanOnly, schoolClass, apostrophe, noNumbers, longTexts});
    EXPECT_EQ(outcome.end, AntolinOutcome::End::Done);
    EXPECT_EQ(outcome.newTitles, 5);
    // Seven lines: the header plus the six titles.
    EXPECT_EQ(outcome.listLines, 7);
    EXPECT_EQ(outcome.problemLines, 0);

    // Isbn and Isbn_10 both hold the ten-digit ISBN, Isbn13 holds the EAN and Isbn_13 the printed
    // ISBN13; the date is stored as ISO text and Wie_oft takes the list's read count.
    EXPECT_EQ(
        value(QStringLiteral("SELECT Autor || '|' || Titel || '|' || Verlag || '|' || Isbn || '|' || "
                             "Isbn_10 || '|' || Isbn13 || '|' || Isbn_13 || '|' || In_antolin || '|' || "
                             "CAST(Klasse AS INTEGER) || '|' || CAST(Wie_oft AS INTEGER) FROM antolin "
                             "WHERE Isbn = '3789141143'"))
            .toString(),
        QStringLiteral("Lindgren, Astrid|Pippi Langstrumpf|Oetinger|3789141143|3789141143|9783789141140|"
                       "978-3-7891-4114-0|2004-03-01|2|15321"));
    // An EAN alone: no ISBN stored.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COALESCE(Isbn, 'leer') || '|' || COALESCE(Isbn_10, 'leer') FROM antolin "
                             "WHERE Isbn13 = '9783123456789'"))
            .toString(),
        QStringLiteral("leer|leer"));
    // "ab 3" is stored as the bare number 3.
    EXPECT_EQ(value(QStringLiteral("SELECT Klasse FROM antolin WHERE Isbn = '3123456780'")).toInt(), 3);
    // The apostrophe is stored as an acute accent, as the list reader gives it.
    EXPECT_EQ(value(QStringLiteral("SELECT Titel FROM antolin WHERE Isbn = '3789100000'")).toString(),
              QStringLiteral("Pippi´s Abenteuer"));
    // Each value as its column holds it: the first 10, 13 and 17 characters, titles of 80.
    EXPECT_EQ(
        value(QStringLiteral("SELECT Isbn || '|' || Isbn_10 || '|' || Isbn13 || '|' || Isbn_13 || '|' || "
                             "LENGTH(Titel) FROM antolin WHERE Isbn = '3123456799'"))
            .toString()
            .toStdString(),
        "3123456799|3123456799XYZ|9783123456789|978-3-12-345679-9|80");
}

TEST_F(AntolinMatchTest, KeepsATitleItHoldsAlreadyAndAddsNothingTheSecondTime) {
    ASSERT_EQ(run({pippi(), title("Nur mit EAN", "", "9783123456789")}).newTitles, 2);
    ListTitle changed = pippi();
    changed.gelesen = QStringLiteral("99999");
    changed.titel = QStringLiteral("Neuer Titel");
    const int copy = addCopy(QStringLiteral("Pippi Langstrumpf"), {}, QStringLiteral("3789141143"));

    // The second list repeats a held title, changed in title and count, and lists it twice;
    // nothing is added and the stored row keeps its first values.
    const AntolinOutcome second = run({changed, title("Nur mit EAN", "", "9783123456789"), changed});
    EXPECT_EQ(second.newTitles, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Titel || '|' || CAST(Wie_oft AS INTEGER) FROM antolin "
                                   "WHERE Isbn = '3789141143'"))
                  .toString(),
              QStringLiteral("Pippi Langstrumpf|15321"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM antolin")).toInt(), 2);
    // The one copy with the pippi ISBN is counted as a match.
    EXPECT_EQ(second.matches, 1);

    // The copy marked in the second run still matches, so the third run starts with as many marks
    // as it ends with.
    const AntolinOutcome third = run({changed});
    EXPECT_EQ(third.previousMatches, third.matches);
    EXPECT_EQ(copyRow(copy).left(2), QStringLiteral("J|"));
}

TEST_F(AntolinMatchTest, MarksEveryCopyTheListHoldsAndResetsTheOthers) {
    ListTitle apostrophe = title("Pippi's Abenteuer", "3789100000", "9783789100000");
    // Four spellings of the same ISBN: ten digits, printed ISBN13, its thirteen digits and a
    // hyphenated ten; all four must find the pippi row.
    const int byIsbn = addCopy(QStringLiteral("Pippi"), {}, QStringLiteral("3789141143"));
    const int byPrintedIsbn13 = addCopy(QStringLiteral("Pippi"), {}, QStringLiteral("978-3-7891-4114-0"));
    const int byIsbn13Digits = addCopy(QStringLiteral("Pippi"), {}, QStringLiteral("9783789141140"));
    const int byHyphenatedIsbn10 = addCopy(QStringLiteral("Pippi"), {}, QStringLiteral("3-7891-4114-3"));
    // No ISBN, but the barcode equals the EAN of the title that has only an EAN.
    const int byEan = addCopy(QStringLiteral("Irgendwas"), QStringLiteral("9783123456789"));
    const int byTitle = addCopy(QStringLiteral("Pippi's Abenteuer"));
    const int notInList =
        addCopy(QStringLiteral("Unbekannt"), QStringLiteral("2000001000018"), QStringLiteral("3999999999"));
    const int barcodeNotInList =
        addCopy(QStringLiteral("Pippi Langstrumpf"), QStringLiteral("2000001000025"));
    const int nothing = addCopy({});
    // A copy marked by an earlier list that no longer holds it.
    const int oldMark = addCopy(QStringLiteral("Alt"), {}, QStringLiteral("3111111111"));
    // Values an earlier run left, so the test can see how a mark the new list no longer backs is
    // cleared.
    exec(QStringLiteral("UPDATE buch SET Antolin = 'J', antolin_id = 4711, Antolin_Seit = '2001-01-01', "
                        "Antolingelesen = 7 WHERE Id = :id"),
         {{QStringLiteral("id"), oldMark}});
    authorOf(byTitle, QStringLiteral("Lindgren"), QStringLiteral("Astrid"));
    authorOf(notInList, QStringLiteral("Niemand"), QStringLiteral("Nils"));

    const AntolinOutcome outcome = run({pippi(), title("Nur mit EAN", "", "9783123456789"), apostrophe});
    ASSERT_EQ(outcome.end, AntolinOutcome::End::Done) << outcome.error.toStdString();
    const qint64 pippiId = titleId("Isbn", "3789141143");
    // The copy's own ISBN is kept as entered while its barcode is filled with the row's EAN, as
    // the four rows below show.
    const QString pippiMark = QStringLiteral("J|%1|2004-03-01|15321|").arg(pippiId);
    EXPECT_EQ(copyRow(byIsbn), pippiMark + QStringLiteral("3789141143|9783789141140"));
    EXPECT_EQ(copyRow(byPrintedIsbn13), pippiMark + QStringLiteral("978-3-7891-4114-0|9783789141140"));
    EXPECT_EQ(copyRow(byIsbn13Digits), pippiMark + QStringLiteral("9783789141140|9783789141140"));
    EXPECT_EQ(copyRow(byHyphenatedIsbn10), pippiMark + QStringLiteral("3-7891-4114-3|9783789141140"));
    // Found by the EAN: the row has no ISBN to give.
    EXPECT_EQ(copyRow(byEan),
              QStringLiteral("J|%1|2004-03-01|10||9783123456789").arg(titleId("Isbn13", "9783123456789")));
    // Found by the title: it gets the row's ISBN and EAN.
    EXPECT_EQ(
        copyRow(byTitle),
        QStringLiteral("J|%1|2004-03-01|10|3789100000|9783789100000").arg(titleId("Isbn", "3789100000")));
    // With a barcode the title is not compared.
    EXPECT_EQ(copyRow(barcodeNotInList), QStringLiteral("N|0||||2000001000025"));
    EXPECT_EQ(copyRow(notInList), QStringLiteral("N|0|||3999999999|2000001000018"));
    EXPECT_EQ(copyRow(nothing), QStringLiteral("N|0||||"));
    // A copy that held a mark ends with no antolin_id and a read count of 0, while copies never
    // marked get antolin_id 0 and no read count.
    EXPECT_EQ(copyRow(oldMark), QStringLiteral("N|||0|3111111111|"));

    // Ten copies in all; the earlier mark counts as one previous match, and the six matches are
    // the four ISBN spellings, the EAN copy and the title copy.
    EXPECT_EQ(outcome.copies, 10);
    EXPECT_EQ(outcome.previousMatches, 1);
    EXPECT_EQ(outcome.matches, 6);
    // GROUP_CONCAT with an empty separator and '-' for NULL: "TTT" means each of the three list
    // rows is marked as held.
    EXPECT_EQ(value(QStringLiteral("SELECT GROUP_CONCAT(COALESCE(ImBestand, '-'), '') FROM "
                                   "(SELECT ImBestand FROM antolin ORDER BY Id)"))
                  .toString(),
              QStringLiteral("TTT"));

    const QStringList& protocol = outcome.protocol;
    EXPECT_TRUE(protocol.contains(QStringLiteral("Bearbeite Pippi's Abenteuer")));
    // The title match line already shows the ISBN and EAN taken from the row, although the copy
    // had none before.
    EXPECT_TRUE(
        protocol.contains(QStringLiteral("Suche nach ISBN:3789100000 -- EAN:9783789100000 -- Titel:Pippi's "
                                         "Abenteuer -- Autor:Lindgren, Astrid   --> Titel+Autor GEFUNDEN")));
    EXPECT_TRUE(
        protocol.contains(QStringLiteral("Suche nach ISBN:3789141143 -- EAN:9783789141140 -- Titel:Pippi -- "
                                         "Autor:   --> ISBN/EAN GEFUNDEN")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Nicht gefunden --> ISBN:3999999999 -- EAN:2000001000018 -- "
                                                 "Titel:Unbekannt -- Autor:Niemand, Nils")));
    // The found lines come first, then those not found.
    EXPECT_LT(protocol.lastIndexOf(QRegularExpression(QStringLiteral("Suche nach.*"))),
              protocol.indexOf(QRegularExpression(QStringLiteral("Nicht gefunden.*"))));
}

// The copy matched to the title without a class must keep its old reading age even when the option
// is on.
TEST_F(AntolinMatchTest, TakesTheClassAsReadingAgeOnlyWhenAskedAndOnlyWhenThereIsOne) {
    ListTitle noClass = title("Ohne Klasse", "3123456780", "");
    noClass.klasse.clear();
    const int withClass = addCopy(QStringLiteral("Pippi"), {}, QStringLiteral("3789141143"));
    const int withoutClass = addCopy(QStringLiteral("Ohne"), {}, QStringLiteral("3123456780"));
    exec(QStringLiteral("UPDATE buch SET lesealter = 'ab 8'"));
    auto age = [this](int id) {
        return value(QStringLiteral("SELECT lesealter FROM buch WHERE Id = :id"),
                     {{QStringLiteral("id"), id}})
            .toString();
    };
    // Without the option the class is not copied into lesealter.
    run({pippi(), noClass});
    EXPECT_EQ(age(withClass), QStringLiteral("ab 8"));
    AntolinOptions options;
    options.lesealter = true;
    run({pippi(), noClass}, options);
    EXPECT_EQ(age(withClass), QStringLiteral("2"));
    EXPECT_EQ(age(withoutClass), QStringLiteral("ab 8"));
}

TEST_F(AntolinMatchTest, NotesValuesThatDoNotConvertAndGoesOn) {
    ListTitle badDate = title("Falsches Datum", "3000000001", "");
    badDate.datum = QStringLiteral("31.02.2010");
    ListTitle badClass = title("Zwei Klassen", "3000000002", "");
    badClass.klasse = QStringLiteral("3-4");
    ListTitle badCount = title("Viel gelesen", "3000000003", "");
    badCount.gelesen = QStringLiteral("viel");
    ListTitle isoDate = title("ISO-Datum", "3000000004", "");
    isoDate.datum = QStringLiteral("2011-12-24 00:00:00");
    const QByteArray broken = "\"Kaputt, Karl\";\"Halbe Zeile\";\"Verlag\";\"3000000005\"\r\n";
    QByteArray text = test::listText({badDate, badClass, badCount, isoDate});
    // indexOf finds the header's CRLF; adding 2 places the broken line just after it.
    text.insert(text.indexOf("\r\n") + 2, broken);
    AntolinMatch match(dm());
    const AntolinOutcome outcome = match.run(AntolinList::fromBytes(text), {});
    ASSERT_EQ(outcome.end, AntolinOutcome::End::Done);
    // The three titles with a value that does not convert are still stored, each with NULL in that
    // column; only the broken line is dropped.
    EXPECT_EQ(outcome.newTitles, 4);
    // Four problems: the broken line, the impossible date, the class range and the non-numeric
    // count; the ISO date with a time part converts.
    EXPECT_EQ(outcome.problemLines, 4);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM antolin WHERE Isbn = '3000000005'")).toInt(), 0);
    EXPECT_TRUE(value(QStringLiteral("SELECT In_antolin FROM antolin WHERE Isbn = '3000000001'")).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT Klasse FROM antolin WHERE Isbn = '3000000002'")).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT Wie_oft FROM antolin WHERE Isbn = '3000000003'")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT In_antolin FROM antolin WHERE Isbn = '3000000004'")).toString(),
              QStringLiteral("2011-12-24"));
    const QString protocol = outcome.protocol.join(QLatin1Char('\n'));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeile 2: nur 4 von 9 Feldern, nicht übernommen")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeile 3: Aufnahmedatum \"31.02.2010\" ist kein Datum")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeile 4: Klasse \"3-4\" ist keine Zahl")));
    EXPECT_TRUE(protocol.contains(QStringLiteral("Zeile 5: \"bisher gelesen\" \"viel\" ist keine Zahl")));
}

TEST_F(AntolinMatchTest, ACancelInTheCopiesLeavesTheOldMarksAndKeepsTheNewTitles) {
    const int marked = addCopy(QStringLiteral("Alt"), {}, QStringLiteral("3111111111"));
    exec(
        QStringLiteral("UPDATE buch SET Antolin = 'J', antolin_id = 4711, Antolingelesen = 7 WHERE Id = :id"),
        {{QStringLiteral("id"), marked}});
    for (int i = 0; i < 5; ++i) {
        addCopy(QStringLiteral("Pippi"), {}, QStringLiteral("3789141143"));
    }
    const QString before = copyRow(marked);
    int handled = 0;
    // The callback always lets the Titles stage go on and returns false in the Copies stage once
    // done reaches 3, so handled ends at 3.
    const AntolinOutcome outcome = run({pippi()}, {}, [&](AntolinStage stage, int done, int) {
        if (stage == AntolinStage::Copies) {
            handled = done;
        }
        return stage == AntolinStage::Titles || done < 3;
    });
    EXPECT_EQ(outcome.end, AntolinOutcome::End::Cancelled);
    EXPECT_EQ(handled, 3);
    // None of the copy changes stay: the old mark is as before, no copy beyond it carries J and no
    // title is flagged as held, while the title stored in the earlier stage remains.
    EXPECT_EQ(copyRow(marked), before);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Antolin = 'J'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM antolin WHERE ImBestand = 'T'")).toInt(), 0);
    EXPECT_EQ(outcome.matches, outcome.previousMatches);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM antolin")).toInt(), 1);
    EXPECT_TRUE(outcome.protocol.contains(
        QStringLiteral("Abgleich abgebrochen: Die Antolin-Kennzeichen der Bücher sind unverändert.")));
}

TEST_F(AntolinMatchTest, ACancelInTheListKeepsTheTitlesCommittedAndLooksAtNoCopy) {
    const int marked = addCopy(QStringLiteral("Alt"), {}, QStringLiteral("3111111111"));
    exec(QStringLiteral("UPDATE buch SET Antolin = 'J' WHERE Id = :id"), {{QStringLiteral("id"), marked}});
    QList<ListTitle> titles;
    for (int i = 0; i < 12; ++i) {
        titles << title("Titel", QByteArray::number(3000000000 + i).constData(), "");
    }
    AntolinOptions options;
    options.batchLines = 5;
    bool copiesSeen = false;
    // Cancelling when the Titles stage reports 8 leaves 7 new titles stored, kept even though the
    // batch size is 5, and the Copies stage is never reported.
    const AntolinOutcome outcome = run(titles, options, [&](AntolinStage stage, int done, int) {
        copiesSeen = copiesSeen || stage == AntolinStage::Copies;
        return !(stage == AntolinStage::Titles && done == 8);
    });
    EXPECT_EQ(outcome.end, AntolinOutcome::End::Cancelled);
    EXPECT_FALSE(copiesSeen);
    EXPECT_EQ(outcome.newTitles, 7);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM antolin")).toInt(), 7);
    EXPECT_EQ(copyRow(marked).left(2), QStringLiteral("J|"));
}

TEST_F(AntolinMatchTest, AnErrorInTheCopiesRollsTheMarksBackAndNamesTheCopy) {
    const int marked = addCopy(QStringLiteral("Alt"), {}, QStringLiteral("3111111111"));
    exec(QStringLiteral("UPDATE buch SET Antolin = 'J', antolin_id = 4711 WHERE Id = :id"),
         {{QStringLiteral("id"), marked}});
    addCopy(QStringLiteral("Pippi"), {}, QStringLiteral("3789141143"));
    // Another program's rule refuses the mark.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Antolin ON buch WHEN NEW.Antolin = 'J' "
                        "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    const AntolinOutcome outcome = run({pippi()});
    EXPECT_EQ(outcome.end, AntolinOutcome::End::Failed);
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("gesperrt"))) << outcome.error.toStdString();
    // The error names the refused copy by its ISBN and title, separated by LF-CR pairs, followed
    // by the antolin-id.
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("\n\r3789141143\n\r\n\rPippi\n\r\n\rantolin-id: ")))
        << outcome.error.toStdString();
    // The earlier mark is unchanged, so the failure undid all copy changes.
    EXPECT_EQ(copyRow(marked), QStringLiteral("J|4711|||3111111111|"));
    EXPECT_EQ(outcome.matches, outcome.previousMatches);
}

TEST_F(AntolinMatchTest, RefusesWithoutTheRightToChangeData) {
    addCopy(QStringLiteral("Pippi"), {}, QStringLiteral("3789141143"));
    // Only the read right remains; the run is refused before it writes a title or a mark.
    dm().SetAllRights(false);
    dm().Leserecht = true;
    const AntolinOutcome outcome = run({pippi()});
    EXPECT_EQ(outcome.end, AntolinOutcome::End::Refused);
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("Rechte")));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM antolin")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Antolin = 'J'")).toInt(), 0);
}

// listDate takes day.month.year with or without leading zeros, ISO dates and a trailing time; an
// impossible day, slashes and an empty string give no date.
TEST(AntolinValuesTest, DatesNumbersClassesAndTitleKeys) {
    struct DateCase {
        const char* text;
        QDate date;
    } dates[] = {{"01.03.2004", QDate(2004, 3, 1)},
                 {"1.3.2004", QDate(2004, 3, 1)},
                 {"2011-12-24", QDate(2011, 12, 24)},
                 {"24.12.2011 00:00:00", QDate(2011, 12, 24)},
                 {"31.02.2010", {}},
                 {"03/01/2004", {}},
                 {"", {}}};
    for (const DateCase& c : dates) {
        EXPECT_EQ(AntolinMatch::listDate(QString::fromLatin1(c.text)).value_or(QDate()), c.date) << c.text;
    }
    struct NumberCase {
        const char* text;
        std::optional<double> number;
    } numbers[] = {{"15321", 15321}, {" 7 ", 7},  {"2.5", 2.5}, {"3-4", {}},
                   {"1,5", {}},      {"nan", {}}, {"1e3", {}}};
    for (const NumberCase& c : numbers) {
        EXPECT_EQ(AntolinMatch::listNumber(QString::fromLatin1(c.text)), c.number) << c.text;
    }
    struct ClassCase {
        const char* field;
        const char* stored;
    } classes[] = {{"ab 3", "3"}, {"Klasse 3-4", "34"}, {"3-4", "3-4"}, {"2", "2"}, {"", ""}, {"ab", ""}};
    for (const ClassCase& c : classes) {
        EXPECT_EQ(AntolinMatch::klasseText(QString::fromLatin1(c.field)), QString::fromLatin1(c.stored))
            << c.field;
    }
    // A straight apostrophe and an acute accent give the same key, so a copy's title can find the
    // list's converted one.
    EXPECT_EQ(AntolinMatch::titleKey(QStringLiteral("Pippi's Abenteuer")),
              AntolinMatch::titleKey(QStringLiteral("Pippi´s Abenteuer")));
    EXPECT_EQ(AntolinMatch::titleKey(QStringLiteral(" Der \"kleine\" Prinz ")),
              QStringLiteral("Der kleine Prinz"));
    EXPECT_EQ(AntolinMatch::titleKey(QStringLiteral("Pippi’s  Welt")), QStringLiteral("Pippis Welt"));
}

} // namespace
} // namespace kolvu
