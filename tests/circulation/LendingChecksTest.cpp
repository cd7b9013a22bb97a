// The loan checks in their order: reservation, limit, still lent, same ISBN,
// delisted; and the loan's own rules: only for the reader shown, never twice.

#include "tests/circulation/DeskFixture.h"

#include "circulation/DeskTexts.h"
#include "common/StringTable.h"

#include <vector>

namespace kolvu::test {
namespace {

// One box a case expects: a caption (plain boxes) or a type, a part of the text, the answer.
struct Box {
    const char* caption = nullptr;
    std::optional<MsgType> type;
    QString text;
    Button answer = Ok;
};

Box plain(const char* caption, const QString& text, Button answer = Ok) {
    return Box{caption, std::nullopt, text, answer};
}
Box typed(MsgType type, const QString& text, Button answer = Ok) {
    return Box{nullptr, type, text, answer};
}

struct LendCase {
    const char* what;
    const char* reader; // the reader's card
    const char* copy;   // the copy's barcode
    std::vector<Box> boxes;
    bool lent;
    QStringList logWords; // the log rows written, in order
};

void PrintTo(const LendCase& c, std::ostream* os) {
    *os << c.what;
}

// Readers: Paul (pupil), Fritz (three counted loans, a CD and a school book),
// Tina (teacher), Olga (another pupil), Nina (own limit, empty). Copies by barcode.
class LendingTest : public DeskTest {
protected:
    // Builds six readers and the copies the table cases scan, then calls start() once every row is
    // in place, so each case begins with the same rows.
    void SetUp() override {
        DeskTest::SetUp();
        const QDate today = testToday();
        m_paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul"), QStringLiteral("3a"),
                            QStringLiteral("2000002000015")});
        m_fritz = addReader({QStringLiteral("Full"), QStringLiteral("Fritz"), QStringLiteral("4b"),
                             QStringLiteral("2000002000022")});
        m_tina = addReader({QStringLiteral("Teacher"), QStringLiteral("Tina"), QStringLiteral("L"),
                            QStringLiteral("2000002000039")});
        m_olga = addReader({QStringLiteral("Other"), QStringLiteral("Olga"), QStringLiteral("2c"),
                            QStringLiteral("2000002000046")});
        // Nina has the own-limit flag "T" but no own limit, which the cases expect to read as
        // limit 0 (limitText(0)), so she may take no counted copy.
        ReaderRow nina{QStringLiteral("Nolimit"), QStringLiteral("Nina"), QStringLiteral("5a"),
                       QStringLiteral("2000002000053")};
        nina.maxInd = QStringLiteral("T");
        addReader(nina);
        // Gerd's fifth value "F" makes his card inactive, which the last table case relies on for
        // the "Abgelaufene Karte" box.
        addReader({QStringLiteral("Gone"), QStringLiteral("Gerd"), QStringLiteral("9a"),
                   QStringLiteral("2000002000060"), QStringLiteral("F")});

        // Three copies of media type 2, not school books, lent to Fritz three days ago; with the
        // settings' limit of 3 they put him exactly at the limit.
        for (int i = 1; i <= 3; ++i) {
            addCopy({QStringLiteral("Fritz %1").arg(i),
                     {},
                     {},
                     0,
                     2,
                     QStringLiteral("F"),
                     m_fritz,
                     today.addDays(-3)});
        }
        // Media type 3 does not count toward the limit, so this CD leaves Fritz at three counted
        // loans.
        addCopy({QStringLiteral("Fritz CD"), {}, {}, 0, 3, QStringLiteral("F"), m_fritz, today.addDays(-3)});
        // A school book ("T") is counted apart from the limit, so it does not raise Fritz's
        // counted loans either.
        addCopy({QStringLiteral("Fritz Schulbuch"),
                 {},
                 {},
                 0,
                 2,
                 QStringLiteral("T"),
                 m_fritz,
                 today.addDays(-3)});

        // The free copies, one per kind the limit cases need: counted (type 2), school book, CD
        // (type 3), DVD (type 4, counted) and media type 0.
        add("1000000000001", QStringLiteral("frei"));
        add("1000000000002", QStringLiteral("Schulbuch"), 2, QStringLiteral("T"));
        add("1000000000003", QStringLiteral("CD"), 3);
        add("1000000000004", QStringLiteral("DVD"), 4);
        add("1000000000013", QStringLiteral("ohne Medientyp"), 0);
        // Reservations: Paul's own, Olga's, Olga's expired yesterday, and Olga's ending today,
        // which the cases expect to still block Paul.
        reserved("1000000000005", QStringLiteral("eigene Reservierung"), m_paul, today.addDays(3));
        reserved("1000000000006", QStringLiteral("fremde Reservierung"), m_olga, today.addDays(3));
        reserved("1000000000007", QStringLiteral("abgelaufene Reservierung"), m_olga, today.addDays(-1));
        reserved("1000000000014", QStringLiteral("fremde Reservierung bis heute"), m_olga, today);
        // Lent to Olga twenty days ago; taking it back must log her with that loan date.
        addLentCopy(QStringLiteral("bei Olga"), QStringLiteral("1000000000008"), m_olga, today.addDays(-20));
        // Paul's own copy, lent two days ago; lending it to him again still asks for the return
        // first.
        addLentCopy(QStringLiteral("bei Paul"), QStringLiteral("1000000000015"), m_paul, today.addDays(-2));
        // Paul and Tina each hold a copy with ISBN 9783000000001, so the free copy with that ISBN
        // raises the same-ISBN question for Paul, while the table expects no question for Tina.
        addCopy({QStringLiteral("ISBN bei Paul"), QStringLiteral("1000000000009"),
                 QStringLiteral("9783000000001"), 0, 2, QStringLiteral("F"), m_paul, today.addDays(-5)});
        addCopy({QStringLiteral("ISBN bei Tina"), QStringLiteral("1000000000010"),
                 QStringLiteral("9783000000001"), 0, 2, QStringLiteral("F"), m_tina, today.addDays(-5)});
        add("1000000000011", QStringLiteral("gleiche ISBN"), 2, QStringLiteral("F"),
            QStringLiteral("9783000000001"));
        // ausgelistet "y" counts as delisted because isDelisted reads only the first character.
        CopyRow delisted{QStringLiteral("ausgelistet"), QStringLiteral("1000000000012")};
        delisted.ausgelistet = QStringLiteral("y");
        addCopy(delisted);
        start();
    }

    // Adds a copy with no borrower; by default it is media type 2, not a school book, and has no
    // ISBN, so it counts toward the limit.
    void add(const char* barcode, const QString& titel, int medientyp = 2,
             const QString& schulbuch = QStringLiteral("F"), const QString& isbn = {}) {
        addCopy({titel, QString::fromUtf8(barcode), isbn, 0, medientyp, schulbuch});
    }
    // Writes the reservation columns with SQL after adding the copy; the start date is always ten
    // days back, so only `until` decides whether the reservation is current.
    void reserved(const char* barcode, const QString& titel, int readerId, const QDate& until) {
        const int id = addCopy({titel, QString::fromUtf8(barcode)});
        exec(QStringLiteral("UPDATE buch SET reserviertID = :r, reserviert_von = :von, reserviert_bis = :bis "
                            "WHERE Id = :id"),
             {{QStringLiteral("r"), readerId},
              {QStringLiteral("von"), iso(testToday().addDays(-10))},
              {QStringLiteral("bis"), iso(until)},
              {QStringLiteral("id"), id}});
    }
    int copyId(const QString& barcode) {
        return value(QStringLiteral("SELECT Id FROM buch WHERE Barcode = :b"),
                     {{QStringLiteral("b"), barcode}})
            .toInt();
    }
    int readerId(const QString& card) {
        return value(QStringLiteral("SELECT Id FROM kind WHERE Barcode = :b"), {{QStringLiteral("b"), card}})
            .toInt();
    }
    // COALESCE turns a cleared (NULL) reservation into 0, so tests compare against 0 instead of a
    // null value.
    int reservedFor(int copy) {
        return value(QStringLiteral("SELECT COALESCE(reserviertID, 0) FROM buch WHERE Id = :id"),
                     {{QStringLiteral("id"), copy}})
            .toInt();
    }

    // Reader ids kept as expected borrowers and log ids; Nina's and Gerd's ids are not kept,
    // because the cases use only their cards.
    int m_paul = 0, m_fritz = 0, m_tina = 0, m_olga = 0;
};

class LendingTable : public LendingTest, public ::testing::WithParamInterface<LendCase> {};

// Runs one lending case: registers the expected boxes, enters the card and then the barcode, and
// checks the borrower, loan date, log words and the cleared book field.
TEST_P(LendingTable, LendsOnlyWhenEveryCheckPasses) {
    const LendCase& c = GetParam();
    const QString card = QString::fromUtf8(c.reader);
    const QString code = QString::fromUtf8(c.copy);
    // Both the copy id and its borrower are read before any entry, so a refused case can check
    // that the borrower did not change.
    const int copy = copyId(code);
    const int before = borrowerOf(copy);
    // Boxes are registered before the entries, because they appear while enterReader and enterBook
    // run.
    for (const Box& box : c.boxes) {
        BoxMatch match;
        if (box.caption) {
            match.caption = QString::fromUtf8(box.caption);
        }
        match.type = box.type;
        match.contains = box.text;
        dialogs().expectMessage(match, box.answer);
    }
    enterReader(card);
    enterBook(code);

    // A refused case keeps the earlier borrower: "limit reached" leaves the free copy at 0, while
    // "still lent, not taken back" leaves it with Olga.
    EXPECT_EQ(borrowerOf(copy), c.lent ? readerId(card) : before);
    if (c.lent) {
        EXPECT_EQ(loanDateOf(copy), iso(testToday()));
    }
    // Collects the action of every log row in order; an empty logWords list therefore means no row
    // was written.
    QStringList words;
    for (const LogRow& row : logRows()) {
        words << row.aktion;
    }
    EXPECT_EQ(words, c.logWords);
    // Whether the copy was lent or not, the book entry ends empty and the confirm button disabled.
    EXPECT_TRUE(desk().view().bookEntry.isEmpty());
    EXPECT_FALSE(desk().view().confirmLendEnabled);
}

// The German log words; TheLogWordIsGermanInEveryLanguage expects them even when the display texts
// are changed.
const QString kLoan = QStringLiteral("Ausleihe");
const QString kReturn = QStringLiteral("Rückgabe");

// The cases follow the check order. For example, Fritz has 3 counted loans against the limit of 3,
// so a type 2 or DVD copy is refused with limitText(3), while a school book, a CD or a copy of
// type 0 is lent.
INSTANTIATE_TEST_SUITE_P(
    Checks, LendingTable,
    ::testing::Values(
        LendCase{"a free copy", "2000002000015", "1000000000001", {}, true, {kLoan}},
        LendCase{"limit reached",
                 "2000002000022",
                 "1000000000001",
                 {plain("Mehrfachausleihe", desk::limitText(3))},
                 false,
                 {}},
        LendCase{"a counted DVD at the limit",
                 "2000002000022",
                 "1000000000004",
                 {plain("Mehrfachausleihe", desk::limitText(3))},
                 false,
                 {}},
        LendCase{"a school book at the limit", "2000002000022", "1000000000002", {}, true, {kLoan}},
        LendCase{"a media type that does not count, at the limit",
                 "2000002000022",
                 "1000000000003",
                 {},
                 true,
                 {kLoan}},
        LendCase{"no media type, at the limit", "2000002000022", "1000000000013", {}, true, {kLoan}},
        LendCase{"own limit empty: no counted copy",
                 "2000002000053",
                 "1000000000001",
                 {plain("Mehrfachausleihe", desk::limitText(0))},
                 false,
                 {}},
        LendCase{"own limit empty: a school book", "2000002000053", "1000000000002", {}, true, {kLoan}},
        LendCase{"own limit empty: a CD", "2000002000053", "1000000000003", {}, true, {kLoan}},
        LendCase{"the reader's own reservation", "2000002000015", "1000000000005", {}, true, {kLoan}},
        LendCase{"another reader's reservation",
                 "2000002000015",
                 "1000000000006",
                 {typed(MsgType::Warning, fillPercentS(S(64710), {QStringLiteral("Other,Olga")}))},
                 false,
                 {}},
        LendCase{"another reader's reservation on its last day",
                 "2000002000015",
                 "1000000000014",
                 {typed(MsgType::Warning, fillPercentS(S(64710), {QStringLiteral("Other,Olga")}))},
                 false,
                 {}},
        LendCase{"an expired reservation", "2000002000015", "1000000000007", {}, true, {kLoan}},
        LendCase{
            "still lent to another reader, taken back",
            "2000002000015",
            "1000000000008",
            {plain("Buchrückgabe fehlt",
                   desk::stillLentText(QStringLiteral("Olga"), QStringLiteral("Other"), QStringLiteral("2c")),
                   Yes)},
            true,
            {kReturn, kLoan}},
        LendCase{"still lent to another reader, not taken back",
                 "2000002000015",
                 "1000000000008",
                 {plain("Buchrückgabe fehlt", QStringLiteral("Jetzt Rückgabe und neu verleihen?"), No)},
                 false,
                 {}},
        LendCase{"still lent to the same reader is asked too",
                 "2000002000015",
                 "1000000000015",
                 {plain("Buchrückgabe fehlt", QStringLiteral("Paul Pupil 3a"), Yes)},
                 true,
                 {kReturn, kLoan}},
        LendCase{"same ISBN for a pupil, confirmed",
                 "2000002000015",
                 "1000000000011",
                 {typed(MsgType::Confirmation, desk::sameIsbnText(), Yes)},
                 true,
                 {kLoan}},
        LendCase{"same ISBN for a pupil, refused",
                 "2000002000015",
                 "1000000000011",
                 {typed(MsgType::Confirmation, desk::sameIsbnText(), No)},
                 false,
                 {}},
        LendCase{"same ISBN for a teacher: no question", "2000002000039", "1000000000011", {}, true, {kLoan}},
        LendCase{"delisted, after all checks",
                 "2000002000015",
                 "1000000000012",
                 {typed(MsgType::Information, S(64776))},
                 false,
                 {}},
        LendCase{"an inactive reader gets nothing",
                 "2000002000060",
                 "1000000000001",
                 {plain("Abgelaufene Karte", QStringLiteral("Gone, Gerd")),
                  plain("Falsche Eingabe", desk::noCurrentReaderText())},
                 false,
                 {}}));

// Paul starts with two counted loans, so copy 005 is his third and is lent, and that clears his
// own reservation.
TEST_F(LendingTest, TheReservationChecksClearOwnAndExpiredReservations) {
    enterReader(QStringLiteral("2000002000015"));
    enterBook(QStringLiteral("1000000000005")); // Paul's third counted loan
    // The reservation is looked at before the limit refuses the copy.
    expectBox(desk::severalLoansCaption(), desk::limitText(3));
    // This expired reservation is on Paul's fourth counted copy, so the limit refuses it, but the
    // reservation check has already run and cleared the reservation.
    enterBook(QStringLiteral("1000000000007"));
    EXPECT_EQ(reservedFor(copyId(QStringLiteral("1000000000005"))), 0);
    EXPECT_EQ(reservedFor(copyId(QStringLiteral("1000000000007"))), 0);

    // Olga's current reservation stops Paul with a warning naming her, and the reservation stays
    // on the copy.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Other,Olga"));
    enterBook(QStringLiteral("1000000000006"));
    EXPECT_EQ(reservedFor(copyId(QStringLiteral("1000000000006"))), m_olga);
}

// Taking Olga's copy back before lending it to Paul writes two rows: the return with Olga's loan
// date, then Paul's loan.
TEST_F(LendingTest, TakingBackFirstLogsTheFormerBorrowerWithHisLoanDate) {
    expectBox(desk::returnMissingCaption(), QStringLiteral("Olga Other 2c"), Yes);
    enterReader(QStringLiteral("2000002000015"));
    const int copy = copyId(QStringLiteral("1000000000008"));
    enterBook(QStringLiteral("1000000000008"));
    const QString today = iso(testToday());
    // The return row carries Olga's id and her loan date of twenty days ago; the loan row carries
    // Paul's id and an empty date.
    EXPECT_EQ(logRows(), (QList<LogRow>{{today, kReturn, m_olga, copy, iso(testToday().addDays(-20))},
                                        {today, kLoan, m_paul, copy, QString()}}));
    // The reader stays shown and current for the next copy.
    EXPECT_EQ(desk().currentReader(), m_paul);
    EXPECT_TRUE(desk().view().readerPartShown);
    // After the loan, RueckgabeLeserId still holds Olga's id and RueckgabeVorAusleihe is false
    // again.
    EXPECT_EQ(desk().RueckgabeLeserId, m_olga);
    EXPECT_FALSE(desk().RueckgabeVorAusleihe);
}

struct CountShownCase {
    const char* what;
    const char* copy;
    std::vector<Box> boxes;
    // For example, "2 / 0" is two counted loans and no school book; after a counted copy is lent
    // the label reads "3".
    const char* counts; // Label16 afterwards; Paul has two counted loans and no school book
};

void PrintTo(const CountShownCase& c, std::ostream* os) {
    *os << c.what;
}

class CountShownTable : public LendingTest, public ::testing::WithParamInterface<CountShownCase> {};

// A counted copy that is lent shows only the counted number; a refused or returned-and-relent copy
// shows the unchanged count "2"; a school book or an uncounted type leaves "2 / 0".
TEST_P(CountShownTable, ACountedCopyShowsTheCountedLoansAloneOthersLeaveTheCounts) {
    const CountShownCase& c = GetParam();
    enterReader(QStringLiteral("2000002000015"));
    EXPECT_EQ(desk().view().countsText, QStringLiteral("2 / 0"));
    for (const Box& box : c.boxes) {
        // No caption is set, so these boxes are matched only by type and text.
        BoxMatch match;
        match.type = box.type;
        match.contains = box.text;
        dialogs().expectMessage(match, box.answer);
    }
    enterBook(QString::fromUtf8(c.copy));
    EXPECT_EQ(desk().view().countsText, QString::fromUtf8(c.counts));
}

INSTANTIATE_TEST_SUITE_P(
    AfterABookEntry, CountShownTable,
    ::testing::Values(
        CountShownCase{"a counted copy lent", "1000000000001", {}, "3"},
        // The count is the true one: a copy refused after the limit check is not among the loans.
        CountShownCase{"a counted copy refused by the same-ISBN question",
                       "1000000000011",
                       {typed(MsgType::Confirmation, desk::sameIsbnText(), No)},
                       "2"},
        CountShownCase{"his own copy brought back first and lent again",
                       "1000000000015",
                       {Box{nullptr, std::nullopt, QStringLiteral("Paul Pupil 3a"), Yes}},
                       "2"},
        CountShownCase{"a school book lent", "1000000000002", {}, "2 / 0"},
        CountShownCase{"a copy of a type that does not count", "1000000000003", {}, "2 / 0"}));

// Fritz's DVD is his fourth counted copy and is refused; the count stays 3, and the label shows
// the counted number alone.
TEST_F(LendingTest, TheLimitRefusalKeepsTheReaderButHidesTheParts) {
    enterReader(QStringLiteral("2000002000022"));
    expectBox(desk::severalLoansCaption(), desk::limitText(3));
    enterBook(QStringLiteral("1000000000004"));
    EXPECT_EQ(desk().AnzahlVudadov, 3);
    EXPECT_EQ(desk().view().countsText, QStringLiteral("3"));
    // After the refusal the reader stays current, but the next scan belongs to a reader card.
    EXPECT_EQ(desk().currentReader(), m_fritz);
    EXPECT_EQ(desk().view().focus, DeskField::Reader);
    EXPECT_FALSE(desk().view().readerPartShown);
}

// Without a current reader, the copy still lent to Olga gets only the wrong-entry box, no log row,
// and focus goes back to the reader field.
TEST_F(LendingTest, ACopyScannedWithoutAReaderIsNeitherLentNorChecked) {
    // No reader yet: the copy still lent to Olga must not be taken back either.
    expectBox(desk::wrongEntryCaption(), desk::noCurrentReaderText());
    enterBook(QStringLiteral("1000000000008"));
    EXPECT_EQ(borrowerOf(copyId(QStringLiteral("1000000000008"))), m_olga);
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(desk().view().focus, DeskField::Reader);
}

// The loan follows currentReader, not LeserId: with LeserId set to Olga, Paul still gets the copy
// and the log row.
TEST_F(LendingTest, TheLoanGoesToTheReaderShownWhateverAnotherFormLeftInLeserId) {
    enterReader(QStringLiteral("2000002000015"));
    desk().LeserId = m_olga; // the readers form's extension sets it for its own log row
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(copyId(QStringLiteral("1000000000001"))), m_paul);
    EXPECT_EQ(logRows().last().kindId, m_paul);
}

// A pending hand-over waits through a failed card ("0000") and is lent to the next valid reader,
// which then clears BuchNachLeser.
TEST_F(LendingTest, ACopyHandedOverByTheBooksFormWaitsForAReader) {
    const int copy = copyId(QStringLiteral("1000000000001"));
    desk().BuchNachLeser = true;
    // The hand-over code is the copy's Inventarnummer, not its barcode.
    desk().BuchNachLeserCode = value(QStringLiteral("SELECT Inventarnummer FROM buch WHERE Id = :id"),
                                     {{QStringLiteral("id"), copy}})
                                   .toString();
    expectBox(desk::wrongEntryCaption(), desk::noReaderText());
    enterReader(QStringLiteral("0000"));
    EXPECT_TRUE(desk().BuchNachLeser);
    EXPECT_EQ(borrowerOf(copy), 0);

    enterReader(QStringLiteral("2000002000039"));
    EXPECT_FALSE(desk().BuchNachLeser);
    EXPECT_EQ(borrowerOf(copy), m_tina);
}

// What happens at the desk between the books form's hand-over and the next reader's card.
enum class BeforeCard { DeskClosedAndOpenedAgain, SwitchedToReturns, AnotherCopyScanned };

// Indexes the names by enum value, so the names must stay in the enum's order.
void PrintTo(BeforeCard c, std::ostream* os) {
    const char* names[] = {"the desk closed and opened again", "switched to returns and back",
                           "another copy scanned first"};
    *os << names[int(c)];
}

class HandOverEnds : public LendingTest, public ::testing::WithParamInterface<BeforeCard> {};

// Each of the three events between the hand-over and the next card ends it: Tina becomes current,
// but the copy stays unlent and gets no log row.
TEST_P(HandOverEnds, TheHandedOverCopyIsNotLentToTheNextReader) {
    const int copy = copyId(QStringLiteral("1000000000001"));
    // FormShow runs before the hand-over is set, because showing the desk clears the reader
    // (ShowingTheDeskClearsTheReader).
    desk().FormShow();
    desk().BuchNachLeser = true;
    desk().BuchNachLeserCode = value(QStringLiteral("SELECT Inventarnummer FROM buch WHERE Id = :id"),
                                     {{QStringLiteral("id"), copy}})
                                   .toString();
    desk().btnAusleihmodusClick();
    desk().FormActivate();
    switch (GetParam()) {
    case BeforeCard::DeskClosedAndOpenedAgain:
        desk().FormClose();
        desk().FormShow();
        desk().FormActivate();
        break;
    case BeforeCard::SwitchedToReturns:
        desk().btnRueckgabemodusClick();
        desk().btnAusleihmodusClick();
        break;
    case BeforeCard::AnotherCopyScanned:
        // With no reader current, this scan shows the no-current-reader box.
        expectBox(desk::wrongEntryCaption(), desk::noCurrentReaderText());
        enterBook(QStringLiteral("1000000000003"));
        break;
    }

    enterReader(QStringLiteral("2000002000039"));
    EXPECT_FALSE(desk().BuchNachLeser);
    EXPECT_EQ(borrowerOf(copy), 0);
    EXPECT_EQ(desk().currentReader(), m_tina);
    for (const LogRow& row : logRows()) {
        EXPECT_NE(row.buchId, copy) << "a log row for the handed-over copy";
    }
}

INSTANTIATE_TEST_SUITE_P(Desk, HandOverEnds,
                         ::testing::Values(BeforeCard::DeskClosedAndOpenedAgain,
                                           BeforeCard::SwitchedToReturns, BeforeCard::AnotherCopyScanned));

// After the copy is lent, the confirm button reports it lent elsewhere and returns false, so there
// is still one log row.
TEST_F(LendingTest, TheConfirmButtonDoesNotLendTwice) {
    enterReader(QStringLiteral("2000002000015"));
    enterBook(QStringLiteral("1000000000001"));
    expectBox(desk::saveCaption(), desk::lentElsewhereText());
    EXPECT_FALSE(desk().btnAusleiheSpeichernClick());
    EXPECT_EQ(logRows().size(), 1);
}

// With both rights off, the save is refused with a box, and neither the copy nor the log changes.
TEST_F(LendingTest, WithoutTheRightNothingIsWritten) {
    dm().Ausleihrecht = false;
    dm().AendernRecht = false;
    expectBox(desk::saveCaption(), desk::noLendingRightText());
    enterReader(QStringLiteral("2000002000015"));
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(copyId(QStringLiteral("1000000000001"))), 0);
    EXPECT_TRUE(logRows().isEmpty());
}

// The display texts are set to English, but both log rows keep the German words.
TEST_F(LendingTest, TheLogWordIsGermanInEveryLanguage) {
    dm().AusleiheText = QStringLiteral("Loan");
    dm().RueckgabeText = QStringLiteral("Return");
    expectBox(desk::returnMissingCaption(), QStringLiteral("Olga"), Yes);
    enterReader(QStringLiteral("2000002000015"));
    enterBook(QStringLiteral("1000000000008"));
    ASSERT_EQ(logRows().size(), 2);
    EXPECT_EQ(logRows().at(0).aktion, kReturn);
    EXPECT_EQ(logRows().at(1).aktion, kLoan);
}

} // namespace
} // namespace kolvu::test
