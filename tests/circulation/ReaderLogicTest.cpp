// The readers form's work without its widgets: new card codes, the checks on
// leaving an edit, returns and extensions from the loan list, and the reader search.

#include "tests/circulation/DeskFixture.h"

#include "circulation/ReaderLogic.h"
#include "common/StringTable.h"
#include "platform/db/Query.h"

namespace kolvu::test {
namespace {

// Each test adds its readers first and then calls start(); the ReaderLogic over dm() is made on
// first use after that, and reset in TearDown before DeskTest's own teardown runs.
class ReaderLogicTest : public DeskTest {
protected:
    ReaderLogic& logic() {
        if (!m_logic) {
            m_logic = std::make_unique<ReaderLogic>(dm());
        }
        return *m_logic;
    }
    void TearDown() override {
        m_logic.reset();
        DeskTest::TearDown();
    }
    // Clears tblKind's filter first, so that locate finds the reader even when a search hides him;
    // an id that is not there fails the test.
    void standOn(int readerId) {
        dm().tblKind.setFiltered(false);
        ASSERT_TRUE(dm().tblKind.locate(QStringLiteral("Id"), readerId));
    }
    void feesOn() { exec(QStringLiteral("UPDATE vorgaben SET Gebuehr = 'T'")); }
    // Marks the copy as reserved for readerId from testToday() until the given date, with both
    // dates written as ISO text through iso(), the form loanDateOf and the log rows are compared
    // in.
    void reserve(int buchId, int readerId, const QDate& until) {
        exec(
            QStringLiteral(
                "UPDATE buch SET reserviertID = :r, reserviert_von = :v, reserviert_bis = :b WHERE Id = :id"),
            {{QStringLiteral("r"), readerId},
             {QStringLiteral("v"), iso(testToday())},
             {QStringLiteral("b"), iso(until)},
             {QStringLiteral("id"), buchId}});
    }

    // Null until logic() is first called.
    std::unique_ptr<ReaderLogic> m_logic;
};

// ---- Card codes ---------------------------------------------------------------------

TEST_F(ReaderLogicTest, ANewCardCodeFollowsTheHighestActiveOneAndIsNobodysYet) {
    struct Holder {
        QString barcode;
        QString aktiv;
    };
    // Each case empties kind, adds the readers with their barcode and aktiv flag, and expects
    // nextCardCode() to return `next`. An expected code is the highest active code's first twelve
    // digits plus one, with a thirteenth digit that brings the sum of the digits, weighted
    // 1,3,1,3,..., to a multiple of ten: 2000002000150 gives 200000200016, weighted sum 23, so
    // 2000002000167.
    struct Case {
        const char* what;
        // A code already held is skipped: with 2000002000167 held by an inactive reader, the next
        // is 200000200017 with check digit 4. A highest code that is no number, or is too short,
        // restarts at 2000002000013, and moves on to 2000002000020 when that one is held.
        QList<Holder> readers;
        // nullopt where no code can be given, as 999999999999 plus one no longer fits in twelve
        // digits.
        std::optional<QString> next;
    } cases[] = {
        {"no reader", {}, QStringLiteral("2000002000013")},
        {"the highest code",
         {{QStringLiteral("2000002000150"), QStringLiteral("T")},
          {QStringLiteral("2000002000013"), QStringLiteral("T")}},
         QStringLiteral("2000002000167")},
        {"the highest as text: a code beginning with 9 raises the rest",
         {{QStringLiteral("9000000000001"), QStringLiteral("T")},
          {QStringLiteral("2000002000150"), QStringLiteral("T")}},
         QStringLiteral("9000000000018")},
        {"an inactive reader's code above is not the highest, but is never given again",
         {{QStringLiteral("2000002000150"), QStringLiteral("T")},
          {QStringLiteral("2000002000167"), QStringLiteral("F")}},
         QStringLiteral("2000002000174")},
        {"a twelve-digit card without check digit counts as held",
         {{QStringLiteral("2000002000150"), QStringLiteral("T")},
          {QStringLiteral("200000200016"), QStringLiteral("F")}},
         QStringLiteral("2000002000174")},
        {"a highest code that is no number starts again, past the codes held",
         {{QStringLiteral("ABC"), QStringLiteral("T")},
          {QStringLiteral("2000002000013"), QStringLiteral("F")}},
         QStringLiteral("2000002000020")},
        {"a highest code shorter than twelve characters starts again",
         {{QStringLiteral("300123"), QStringLiteral("T")}},
         QStringLiteral("2000002000013")},
        {"leading zeros stay",
         {{QStringLiteral("0000000001236"), QStringLiteral("T")}},
         QStringLiteral("0000000001243")},
        {"the last twelve-digit number has no successor",
         {{QStringLiteral("9999999999994"), QStringLiteral("T")}},
         std::nullopt},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // kind is emptied for each case, so the codes of the case before are not counted as held.
        exec(QStringLiteral("DELETE FROM kind"));
        for (const Holder& h : c.readers) {
            addReader(
                {QStringLiteral("Leser"), QStringLiteral("X"), QStringLiteral("3a"), h.barcode, h.aktiv});
        }
        EXPECT_EQ(logic().nextCardCode(), c.next);
    }
}

// Button1Click puts Paul's row into edit with the next card code in Barcode; once every barcode is
// 9999999999994 there is none, so it shows an error containing "aufgebraucht", returns false and
// leaves the row unedited.
TEST_F(ReaderLogicTest, TheNewCodeGoesIntoTheReadersRecordOrTheNumbersAreSaidToBeUsedUp) {
    const int paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul"), QStringLiteral("3a"),
                                QStringLiteral("2000002000150")});
    start();
    standOn(paul);
    ASSERT_TRUE(logic().Button1Click());
    EXPECT_EQ(dm().tblKind.state(), db::DataSetState::Edit);
    EXPECT_EQ(dm().tblKind.fieldByName(QStringLiteral("Barcode")).asString(),
              QStringLiteral("2000002000167"));
    // Cancelled, so that the second half starts from Paul's saved row and not from the open edit.
    dm().tblKind.cancel();

    // The UPDATE goes past the dataset; refresh() makes tblKind read it before the reader is
    // located again.
    exec(QStringLiteral("UPDATE kind SET Barcode = '9999999999994'"));
    dm().tblKind.refresh();
    standOn(paul);
    // Expected messages are queued before the call that shows them.
    dialogs().expectMessage(MsgType::Error, QStringLiteral("aufgebraucht"));
    EXPECT_FALSE(logic().Button1Click());
    EXPECT_FALSE(dm().tblKind.isEditing());
    // BerechneBarCode drops the blanks and appends the check digit: 200000200015 weighs 2+2+1+15 =
    // 20, so the digit is 0.
    EXPECT_EQ(ReaderLogic::BerechneBarCode(QStringLiteral("2000 0020 0015")),
              QStringLiteral("2000002000150"));
}

// ---- Checks on leaving an edit ---------------------------------------------------------

TEST_F(ReaderLogicTest, AClassBeginsWithADigitOrTheTeachersL) {
    // A class is accepted when it is empty or begins with a digit or a capital L; a lower-case l,
    // a letter first or a leading blank is refused.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("10a"), true},    {QStringLiteral("L"), true},
        {QStringLiteral("Lehrer"), true}, {QString(), true},
        {QStringLiteral("a10"), false},   {QStringLiteral("l"), false},
        {QStringLiteral(" 3a"), false},
    };
    for (const auto& [klasse, accepted] : cases) {
        EXPECT_EQ(ReaderLogic::classAccepted(klasse), accepted) << klasse.toStdString();
    }
}

// barcodeTaken(code) compares against every reader but the one tblKind stands on, active or not: a
// match shows a warning naming the code and the holder as Name,Vorname and returns true, while the
// reader's own code and an unused one give false without a message.
TEST_F(ReaderLogicTest, ACardHeldByAnotherReaderIsReported) {
    const int paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul"), QStringLiteral("3a"),
                                QStringLiteral("2000002000015")});
    const int former = addReader({QStringLiteral("Alt"), QStringLiteral("Otto"), QStringLiteral("9c"),
                                  QStringLiteral("2000002000022"), QStringLiteral("F")});
    // A namesake is another reader too: he is told by his id, not by his name.
    addReader({QStringLiteral("Pupil"), QStringLiteral("Pia"), QStringLiteral("1a"),
               QStringLiteral("2000002000039")});
    start();
    standOn(paul);
    EXPECT_FALSE(logic().barcodeTaken(QStringLiteral("2000002000015"))); // his own
    EXPECT_FALSE(logic().barcodeTaken(QStringLiteral("2000002000046")));
    dialogs().expectExactMessage(
        MsgType::Warning, fillPlaceholders(S(64759), QStringList{QStringLiteral("2000002000022"), S(64760),
                                                                 QStringLiteral("Alt,Otto")}));
    EXPECT_TRUE(logic().barcodeTaken(QStringLiteral("2000002000022")));
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("für den Leser Pupil,Pia vergeben"));
    EXPECT_TRUE(logic().barcodeTaken(QStringLiteral("2000002000039")));
    // Standing on the inactive reader, his own code no longer counts as taken.
    standOn(former);
    EXPECT_FALSE(logic().barcodeTaken(QStringLiteral("2000002000022")));
}

// Formal salutations put the sex's title before the surname, informal ones "Liebe" or "Lieber"
// before the first name after a leading blank; the adjective follows the sex in both forms.
TEST_F(ReaderLogicTest, TheSalutationFollowsSexAndForm) {
    struct Case {
        QString sex;
        bool formal;
        QString text;
    } cases[] = {
        {QStringLiteral("W"), true, QStringLiteral("Sehr geehrte Frau Berg")},
        {QStringLiteral("M"), true, QStringLiteral("Sehr geehrter Herr Berg")},
        {QStringLiteral("W"), false, QStringLiteral(" Liebe Anna")},
        {QStringLiteral("M"), false, QStringLiteral(" Lieber Anna")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReaderLogic::salutation(c.sex, c.formal, QStringLiteral("Berg"), QStringLiteral("Anna")),
                  c.text);
    }
}

// CheckVudadov counts only the copies whose borrower is the reader tblKind stands on: two for
// Paul, none for Tom.
TEST_F(ReaderLogicTest, CountsTheCopiesLentToTheReaderShown) {
    const int paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul")});
    const int tom = addReader({QStringLiteral("Schmidt"), QStringLiteral("Tom")});
    addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), paul, testToday());
    addLentCopy(QStringLiteral("Ronja"), QStringLiteral("1000000000002"), paul, testToday());
    start();
    standOn(paul);
    EXPECT_EQ(logic().CheckVudadov(), 2);
    standOn(tom);
    EXPECT_EQ(logic().CheckVudadov(), 0);
}

// ---- Loans from the loan list ------------------------------------------------------------

TEST_F(ReaderLogicTest, AnExtensionWritesAReturnAndALoanForTodayAndLeavesTheDeskAlone) {
    // extend() on Paul's overdue copy logs a return and a new loan, both dated today, and sets the
    // copy's loan date to today, with no dialog and no fee. The desk, showing Tom, keeps its
    // reader, its return reader and its keineFragen flag, and the books form's filter stays on
    // Ronja.
    const int paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul")});
    const int tom = addReader({QStringLiteral("Schmidt"), QStringLiteral("Tom"), QStringLiteral("4b"),
                               QStringLiteral("2000002000022")});
    const QDate lent = testToday().addDays(-40); // overdue, and fees are on: still no fee
    const int momo = addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), paul, lent);
    const int ronja = addCopy({QStringLiteral("Ronja"), QStringLiteral("1000000000002")});
    feesOn();
    start();
    // The books form's search stays as it was.
    dm().SetzeFilter(dm().tblBuch, QStringLiteral("Ronja"), false);
    enterReader(QStringLiteral("2000002000022")); // the desk shows Tom
    // A marker value, checked after the extension to show the desk's return reader is not
    // overwritten.
    desk().RueckgabeLeserId = 77;
    ASSERT_EQ(desk().LeserId, tom);
    standOn(paul);
    // Taken before the call so that the flag can be checked as unchanged afterwards.
    const bool questionsBefore = dm().keineFragen;

    EXPECT_TRUE(logic().extend(desk(), momo));
    EXPECT_TRUE(dialogs().shown().isEmpty());
    // In this return row the last column holds today, where a plain return from the loan list
    // holds the old loan date.
    EXPECT_EQ(logRows(),
              (QList<LogRow>{{iso(testToday()), QStringLiteral("Rückgabe"), paul, momo, iso(testToday())},
                             {iso(testToday()), QStringLiteral("Ausleihe"), paul, momo, {}}}));
    EXPECT_EQ(loanDateOf(momo), iso(testToday()));
    EXPECT_EQ(borrowerOf(momo), paul);
    EXPECT_EQ(desk().LeserId, tom);
    EXPECT_EQ(desk().RueckgabeLeserId, 77);
    EXPECT_EQ(desk().currentReader(), tom);
    EXPECT_EQ(dm().keineFragen, questionsBefore);
    EXPECT_TRUE(dm().tblBuch.filtered());
    EXPECT_EQ(dm().tblBuch.recordCount(), 1);
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("Id")).asInteger(), ronja);
}

TEST_F(ReaderLogicTest, AnotherReadersReservationRefusesTheExtension) {
    // A reservation by Lea, still running for three days, makes extend() warn with her name and
    // return false without touching the log, the loan date or keineFragen.
    const int paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul")});
    const int lea = addReader({QStringLiteral("Schmidt"), QStringLiteral("Lea")});
    const QDate lent = testToday().addDays(-10);
    const int momo = addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), paul, lent);
    reserve(momo, lea, testToday().addDays(3));
    start();
    standOn(paul);
    const bool questionsBefore = dm().keineFragen;
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("reserviert für Schmidt,Lea"));
    EXPECT_FALSE(logic().extend(desk(), momo));
    EXPECT_TRUE(dialogs().pending().isEmpty());
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(loanDateOf(momo), iso(lent));
    EXPECT_EQ(dm().keineFragen, questionsBefore);
}

TEST_F(ReaderLogicTest, AReturnFromTheLoanListIsLoggedWithItsFeeAndSetsAReservedCopyAside) {
    // giveBack() shows the fee and then the reservation, clears the borrower but keeps the loan
    // date, logs one return carrying the old loan date, and moves the reservation's end from two
    // days ahead to seven days from today.
    const int paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul")});
    const int lea = addReader({QStringLiteral("Schmidt"), QStringLiteral("Lea")});
    const QDate lent = testToday().addDays(-24); // 14 days' loan: 10 days late
    const int momo = addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), paul, lent);
    reserve(momo, lea, testToday().addDays(2));
    feesOn();
    start();
    standOn(paul);
    dialogs().expectMessage(MsgType::Information, QStringLiteral("Gebühr: 0.80€"));
    dialogs().expectMessage(MsgType::Information, QStringLiteral("reserviert für Schmidt,Lea"));
    EXPECT_TRUE(logic().giveBack(desk(), momo));
    EXPECT_TRUE(dialogs().pending().isEmpty());
    EXPECT_EQ(borrowerOf(momo), 0);
    EXPECT_EQ(loanDateOf(momo), iso(lent));
    EXPECT_EQ(logRows(),
              (QList<LogRow>{{iso(testToday()), QStringLiteral("Rückgabe"), paul, momo, iso(lent)}}));
    EXPECT_EQ(value(QStringLiteral("SELECT reserviert_bis FROM buch WHERE Id = :id"),
                    {{QStringLiteral("id"), momo}}),
              iso(testToday().addDays(7)));
}

TEST_F(ReaderLogicTest, ACopyNoLongerLentToTheReaderIsNeitherReturnedNorExtended) {
    // Another machine lends the copy to Tom after start(): both actions go by the borrower stored
    // now, so each shows box 64778 with 64777 and returns false, leaving borrower, log and the
    // books table as they were.
    const int paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul")});
    const int tom = addReader({QStringLiteral("Schmidt"), QStringLiteral("Tom")});
    const int momo =
        addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), paul, testToday().addDays(-3));
    start();
    // Another computer took the copy back and lent it to Tom meanwhile.
    exec(QStringLiteral("UPDATE buch SET Kind_id = :k WHERE Id = :id"),
         {{QStringLiteral("k"), tom}, {QStringLiteral("id"), momo}});
    standOn(paul);
    // The same copy goes through return and extension in turn; the first refusal must leave
    // nothing that changes the second.
    for (const bool extension : {false, true}) {
        SCOPED_TRACE(extension ? "extension" : "return");
        expectBox(S(64778), S(64777));
        EXPECT_FALSE(extension ? logic().extend(desk(), momo) : logic().giveBack(desk(), momo));
        EXPECT_TRUE(dialogs().pending().isEmpty());
        EXPECT_EQ(borrowerOf(momo), tom);
        EXPECT_TRUE(logRows().isEmpty());
        EXPECT_FALSE(dm().tblBuch.isEditing());
    }
}

// ---- Reader search -------------------------------------------------------------------------

TEST_F(ReaderLogicTest, TheSearchFindsNamesInAnyCaseAndEverythingElseExactly) {
    // runSearch() matches surname and first name without regard to case, umlauts included, and the
    // barcode and e-mail address exactly; "%", "_" and quotes are plain characters, blanks around
    // an entry are trimmed, inactive readers are found too, and the ids come back in name order.
    const int mueller = addReader({QStringLiteral("Müller"),
                                   QStringLiteral("Jürgen"),
                                   QStringLiteral("3a"),
                                   QStringLiteral("2000002000015"),
                                   QStringLiteral("T"),
                                   {},
                                   {},
                                   QStringLiteral("Juergen@Example.org")});
    const int former = addReader({QStringLiteral("MÜLLER"), QStringLiteral("Ute"), QStringLiteral("9a"),
                                  QStringLiteral("2000002000022"), QStringLiteral("F")});
    const int percent = addReader({QStringLiteral("100%"), QStringLiteral("A_B")});
    const int quote = addReader({QStringLiteral("O'Brien"), QStringLiteral("Sean")});
    addReader({QStringLiteral("1000"), QStringLiteral("AxB")});
    start();
    struct Case {
        const char* what;
        ReaderSearch search;
        QList<int> found; // in name order
    } cases[] = {
        {"a lower-case name with umlauts, active or not", {{}, QStringLiteral("müller")}, {mueller, former}},
        {"name and first name", {{}, QStringLiteral("MÜLLER"), QStringLiteral("ute")}, {former}},
        {"the barcode", {QStringLiteral("2000002000015")}, {mueller}},
        {"the e-mail address exactly", {{}, {}, {}, QStringLiteral("Juergen@Example.org")}, {mueller}},
        {"the e-mail address in another case", {{}, {}, {}, QStringLiteral("juergen@example.org")}, {}},
        {"\"%\" and \"_\" are letters", {{}, QStringLiteral("100%"), QStringLiteral("a_b")}, {percent}},
        {"\"%\" alone is no wildcard", {{}, QStringLiteral("%")}, {}},
        {"a quote", {{}, QStringLiteral("o'brien")}, {quote}},
        {"blanks around an entry do not count", {{}, QStringLiteral("  o'brien ")}, {quote}},
    };
    // One query serves every case; runSearch() returns whether it ran and leaves the matches open
    // in it.
    db::Query query(&dm().Database1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ReaderLogic::runSearch(query, c.search));
        QList<int> found;
        for (query.first(); !query.eof(); query.next()) {
            found << query.fieldByName(QStringLiteral("id")).asInteger();
        }
        EXPECT_EQ(found, c.found);
    }
    // A barcode of one blank and nothing else gives false, and the query is left closed.
    EXPECT_FALSE(ReaderLogic::runSearch(query, ReaderSearch{QStringLiteral(" "), {}, {}, {}}));
    EXPECT_FALSE(query.active());
}

} // namespace
} // namespace kolvu::test
