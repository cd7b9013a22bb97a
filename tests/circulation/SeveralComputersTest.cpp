// Two computers at one data file: a copy lent or returned elsewhere meanwhile is
// refused, never lent twice; a loan and its log row are written together or not at all.

#include "tests/circulation/DeskFixture.h"

#include "circulation/DeskTexts.h"
#include "platform/db/DotLock.h"
#include "platform/db/EngineConfig.h"
#include "tests/support/ActingDialogs.h"

namespace kolvu::test {
namespace {

// Each test gets two readers, Paul and Olga, and one copy. The card and copy codes given here are
// the ones the tests scan, so the codes passed to enterReader and enterBook must match them.
class SeveralComputersTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        m_paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul"), QStringLiteral("3a"),
                            QStringLiteral("2000002000015")});
        m_olga = addReader({QStringLiteral("Other"), QStringLiteral("Olga"), QStringLiteral("2c"),
                            QStringLiteral("2000002000046")});
        m_copy = addCopy({QStringLiteral("Momo"), QStringLiteral("1000000000001")});
    }

    // The other computer: its own connection to the same file.
    db::Database& other() { return sql(); }

    // Row ids from addReader and addCopy. They stay zero until SetUp runs. A borrowerOf result of
    // 0 means the copy has no borrower.
    int m_paul = 0, m_olga = 0, m_copy = 0;
};

// PruefeBuch checks the copy while it is free. Then the other connection lends it to Olga before
// the save. The save has to judge by the row the file holds at that moment, refuse, and leave
// neither table in edit state.
TEST_F(SeveralComputersTest, ACopyLentElsewhereMeanwhileIsRefusedAndNothingIsWritten) {
    start();
    enterReader(QStringLiteral("2000002000015"));
    ASSERT_TRUE(desk().PruefeBuch(QStringLiteral("1000000000001")));
    // Kind_id and Datum are written past the desk, so whatever the desk read during PruefeBuch
    // still shows the copy as free.
    other().exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-14' WHERE Id = :id"),
                 QVariantMap{{QStringLiteral("k"), m_olga}, {QStringLiteral("id"), m_copy}});

    // The expected box is registered before the click because it comes up during the save itself.
    expectBox(desk::saveCaption(), desk::lentElsewhereText());
    EXPECT_FALSE(desk().btnAusleiheSpeichernClick());
    // Olga's loan and its date stay as the other connection wrote them. The refused save wrote
    // nothing over them.
    EXPECT_EQ(borrowerOf(m_copy), m_olga);
    EXPECT_EQ(loanDateOf(m_copy), QStringLiteral("2024-03-14"));
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_FALSE(dm().tblBuch.isEditing());
    EXPECT_FALSE(dm().tblProtokoll.isEditing());
}

// The row is deleted between the check and the save. The save must report copyGoneText and must
// not lend the copy.
TEST_F(SeveralComputersTest, ACopyDeletedElsewhereMeanwhileIsNotLent) {
    start();
    enterReader(QStringLiteral("2000002000015"));
    ASSERT_TRUE(desk().PruefeBuch(QStringLiteral("1000000000001")));
    other().exec(QStringLiteral("DELETE FROM buch WHERE Id = :id"),
                 QVariantMap{{QStringLiteral("id"), m_copy}});

    expectBox(desk::saveCaption(), desk::copyGoneText());
    EXPECT_FALSE(desk().btnAusleiheSpeichernClick());
    EXPECT_TRUE(logRows().isEmpty());
    // A count of zero shows the save did not write the deleted row back.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt(), 0);
}

// The check sees Paul with 2024-03-01. By the time of the save the file names Olga with
// 2024-03-15. The return row must carry Olga and 2024-03-15, and the copy ends with no borrower.
TEST_F(SeveralComputersTest, AReturnEndsTheLoanTheFileHoldsNow) {
    // The copy is in the librarian's hands: whoever the file names as borrower now gets the return row.
    other().exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-01' WHERE Id = :id"),
                 QVariantMap{{QStringLiteral("k"), m_paul}, {QStringLiteral("id"), m_copy}});
    start();
    // FormActivate follows the change of LeihModus so that the desk takes up the return mode set
    // just before.
    dm().LeihModus = TLeihModus::Rueckgabe;
    desk().FormActivate();
    ASSERT_TRUE(desk().PruefeBuch(QStringLiteral("1000000000001")));
    other().exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-15' WHERE Id = :id"),
                 QVariantMap{{QStringLiteral("k"), m_olga}, {QStringLiteral("id"), m_copy}});

    EXPECT_TRUE(desk().btnRueckgabeSpeichernClick());
    EXPECT_EQ(borrowerOf(m_copy), 0);
    // The expected row holds today's date, the action "Rückgabe", Olga's id, the copy, and the
    // loan date written by the other connection.
    EXPECT_EQ(logRows(), (QList<LogRow>{{iso(testToday()), QStringLiteral("Rückgabe"), m_olga, m_copy,
                                         QStringLiteral("2024-03-15")}}));
    EXPECT_TRUE(dm().tblKind.filtered());
}

// The copy is inserted after start(), yet scanning its code lends it to Paul with one log row.
TEST_F(SeveralComputersTest, ACopyAddedElsewhereAfterStartCanBeLent) {
    start();
    const int added = addCopy({QStringLiteral("Neu"), QStringLiteral("1000000000002")});
    enterReader(QStringLiteral("2000002000015"));
    enterBook(QStringLiteral("1000000000002"));
    EXPECT_EQ(borrowerOf(added), m_paul);
    EXPECT_EQ(logRows().size(), 1);
}

// The loan is made by the other connection after start(). Scanning in return mode still ends it,
// and the log row names Olga and 2024-03-10.
TEST_F(SeveralComputersTest, ACopyLentElsewhereAfterStartIsReturnedHere) {
    start();
    other().exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-10' WHERE Id = :id"),
                 QVariantMap{{QStringLiteral("k"), m_olga}, {QStringLiteral("id"), m_copy}});
    dm().LeihModus = TLeihModus::Rueckgabe;
    desk().FormActivate();
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(m_copy), 0);
    EXPECT_EQ(logRows(), (QList<LogRow>{{iso(testToday()), QStringLiteral("Rückgabe"), m_olga, m_copy,
                                         QStringLiteral("2024-03-10")}}));
}

// The other connection reserves the copy for Olga until two days after today. Paul's scan of the
// copy must then bring a warning and leave the copy unlent, with no log row.
TEST_F(SeveralComputersTest, AReservationMadeElsewhereAfterStartRefusesTheLoan) {
    start();
    other().exec(QStringLiteral("UPDATE buch SET reserviertID = :r, reserviert_bis = :bis WHERE Id = :id"),
                 QVariantMap{{QStringLiteral("r"), m_olga},
                             {QStringLiteral("bis"), iso(testToday().addDays(2))},
                             {QStringLiteral("id"), m_copy}});
    enterReader(QStringLiteral("2000002000015"));
    // The warning is expected before enterBook because it comes up during the scan. Its text must
    // contain "Other,Olga".
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("Other,Olga"));
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(m_copy), 0);
    EXPECT_TRUE(logRows().isEmpty());
}

// The other connection opens a transaction and writes to kind, then holds it open while the desk
// tries to save the loan.
TEST_F(SeveralComputersTest, WhileAnotherComputerWritesTheLoanFailsWholly) {
    start();
    enterReader(QStringLiteral("2000002000015"));
    ASSERT_TRUE(desk().PruefeBuch(QStringLiteral("1000000000001")));
    other().begin();
    other().exec(QStringLiteral("UPDATE kind SET Bemerkungen = 'x' WHERE Id = :id"),
                 QVariantMap{{QStringLiteral("id"), m_olga}});
    // As while reading: the librarian may try again; cancelled, the loan is not made, and the desk says so.
    dm().Database1.setBusyTimeoutMs(50);
    // The lock warning is answered with Cancel. After that the save box must follow and the click
    // must return false.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("gesperrt"), Cancel);
    expectBox(desk::saveCaption(), QStringLiteral("Konnte Kind/Buch-Zuordnung nicht speichern"));
    EXPECT_FALSE(desk().btnAusleiheSpeichernClick());
    // The rollback ends the other connection's transaction. The checks after it show that no part
    // of the loan reached the file.
    other().rollback();
    EXPECT_EQ(borrowerOf(m_copy), 0);
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_FALSE(dm().tblBuch.isEditing());

    // Once the other computer is done, the same copy is lent.
    EXPECT_TRUE(desk().btnAusleiheSpeichernClick());
    EXPECT_EQ(borrowerOf(m_copy), m_paul);
}

// The trigger aborts every insert into protokoll. The loan is refused, and the box shows the
// trigger's own text, "Protokoll gesperrt".
TEST_F(SeveralComputersTest, ALogRowThatCannotBeWrittenTakesTheLoanBack) {
    other().exec(QStringLiteral("CREATE TRIGGER no_log BEFORE INSERT ON protokoll BEGIN "
                                "SELECT RAISE(ABORT, 'Protokoll gesperrt'); END"));
    start();
    enterReader(QStringLiteral("2000002000015"));
    expectBox(desk::saveCaption(), QStringLiteral("Protokoll gesperrt"));
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(m_copy), 0);
    EXPECT_TRUE(logRows().isEmpty());
    // The copies table shows what the file holds.
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), m_copy));
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("Kind_id")).asInteger(), 0);
    EXPECT_FALSE(dm().tblBuch.isEditing());
    EXPECT_FALSE(dm().tblProtokoll.isEditing());
}

// Paul already holds the copy and every log insert is aborted. The return is refused with the
// "nicht löschen" box, the copy stays with Paul, and tblKind stays filtered.
TEST_F(SeveralComputersTest, AReturnWhoseLogRowFailsStaysLent) {
    other().exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-01' WHERE Id = :id"),
                 QVariantMap{{QStringLiteral("k"), m_paul}, {QStringLiteral("id"), m_copy}});
    other().exec(QStringLiteral("CREATE TRIGGER no_log BEFORE INSERT ON protokoll BEGIN "
                                "SELECT RAISE(ABORT, 'Protokoll gesperrt'); END"));
    start();
    dm().LeihModus = TLeihModus::Rueckgabe;
    desk().FormActivate();
    expectBox(desk::saveCaption(), QStringLiteral("Konnte Kind/Buch-Zuordnung nicht löschen"));
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(m_copy), m_paul);
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_TRUE(dm().tblKind.filtered());
}

// Another computer holds the database while a copy is scanned: the desk says so,
// and when the librarian tries again the loan goes through.
TEST_F(SeveralComputersTest, AScanWhileAnotherComputerHoldsTheDatabaseIsTriedAgain) {
    start();
    enterReader(QStringLiteral("2000002000015"));
    dm().Database1.setBusyTimeoutMs(50);
    // BEGIN EXCLUSIVE on the other connection holds the database while the copy is scanned.
    other().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    // The warning, whose text must contain "an einem anderen Arbeitsplatz gesperrt", is answered
    // with Retry.
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("an einem anderen Arbeitsplatz gesperrt"),
                            Retry);
    bool finished = false;
    // The callback handed to ActingDialogs with dialogs() commits the other connection's
    // transaction. std::exchange sets finished on the first call, so COMMIT runs once however
    // often the callback is called.
    ActingDialogs finishes(dialogs(), [&] {
        if (!std::exchange(finished, true)) {
            other().exec(QStringLiteral("COMMIT"));
        }
    });

    enterBook(QStringLiteral("1000000000001"));

    EXPECT_EQ(borrowerOf(m_copy), m_paul);
    // Exactly one log row, naming Paul, shows that the retried scan wrote the loan once.
    ASSERT_EQ(logRows().size(), 1);
    EXPECT_EQ(logRows().first().kindId, m_paul);
}

// Another computer holds the database when the loan or the return is written:
// the librarian tries again, and the whole write is made once, log row and all.
class WriteStepTest : public SeveralComputersTest, public ::testing::WithParamInterface<TLeihModus> {};

// This runs once for a loan and once for a return. Each time the database is held between
// PruefeBuch and the save, the warning is answered with Retry, and the write must land once, with
// its log row.
TEST_P(WriteStepTest, AWriteWhileAnotherComputerHoldsTheDatabaseIsTriedAgainWhole) {
    const bool loan = GetParam() == TLeihModus::Ausleihe;
    // A return needs a copy already lent, so the file names Paul as borrower before start().
    if (!loan) {
        other().exec(QStringLiteral("UPDATE buch SET Kind_id = :k, Datum = '2024-03-01' WHERE Id = :id"),
                     QVariantMap{{QStringLiteral("k"), m_paul}, {QStringLiteral("id"), m_copy}});
    }
    start();
    dm().LeihModus = GetParam();
    desk().FormActivate();
    // Only the loan scans a reader first. The return's log row still names Paul, the borrower the
    // file holds.
    if (loan) {
        enterReader(QStringLiteral("2000002000015"));
    }
    ASSERT_TRUE(desk().PruefeBuch(QStringLiteral("1000000000001")));
    dm().Database1.setBusyTimeoutMs(50);
    other().exec(QStringLiteral("BEGIN EXCLUSIVE"));
    dialogs().expectMessage(MsgType::Warning, QStringLiteral("gesperrt"), Retry);
    bool finished = false;
    ActingDialogs finishes(dialogs(), [&] {
        if (!std::exchange(finished, true)) {
            other().exec(QStringLiteral("COMMIT"));
        }
    });

    EXPECT_TRUE(loan ? desk().btnAusleiheSpeichernClick() : desk().btnRueckgabeSpeichernClick());

    // After the loan Paul holds the copy, and after the return nobody does. In both cases exactly
    // one log row naming Paul is written, and no table is left editing.
    EXPECT_EQ(borrowerOf(m_copy), loan ? m_paul : 0);
    ASSERT_EQ(logRows().size(), 1);
    EXPECT_EQ(logRows().first().kindId, m_paul);
    EXPECT_EQ(logRows().first().aktion, loan ? QStringLiteral("Ausleihe") : QStringLiteral("Rückgabe"));
    EXPECT_FALSE(dm().tblBuch.isEditing());
    EXPECT_FALSE(dm().tblProtokoll.isEditing());
}

// Instantiates the test with Ausleihe and with Rueckgabe.
INSTANTIATE_TEST_SUITE_P(LoanAndReturn, WriteStepTest,
                         ::testing::Values(TLeihModus::Ausleihe, TLeihModus::Rueckgabe));

// On a share every lock is a trip to the server: a scan's reads and writes take
// it once (the reader's card once, the copy's loan or return once, and once more
// for the log window's new row), not once a statement.
TEST_F(SeveralComputersTest, OnASharedFolderAScanTakesTheLockOnceOrTwice) {
    // closeSql comes first, before the net dir is set and start() opens the desk's database. The
    // assertion below checks that the database then uses the DotFile protocol.
    closeSql();
    ASSERT_TRUE(db::EngineConfig::setNetDir(rootDir()));
    start();
    // Through this object's connection, each logWritten refreshes qryProtokoll, so each step's
    // count includes that refresh. Resetting the object drops the connection.
    auto logWindow = std::make_unique<QObject>();
    QObject::connect(&dm(), &TdmVudadov::logWritten, logWindow.get(),
                     [this] { dm().qryProtokoll.refresh(); });
    ASSERT_EQ(dm().Database1.lockProtocol(), db::LockProtocol::DotFile);

    struct Step {
        const char* what;
        std::function<void()> scan;
    };
    // Steps in order: scan Paul's card, scan the copy to lend it, then switch to return mode and
    // scan it back.
    const Step steps[] = {
        {"reader card", [this] { enterReader(QStringLiteral("2000002000015")); }},
        {"loan", [this] { enterBook(QStringLiteral("1000000000001")); }},
        {"return",
         [this] {
             desk().btnRueckgabemodusClick();
             enterBook(QStringLiteral("1000000000001"));
         }},
    };
    for (const Step& step : steps) {
        // locksTaken is a running total, so each step is measured by the difference across its
        // scan.
        const quint64 before = db::dotlock::locksTaken();
        step.scan();
        // Each step must take between 1 and 2 locks and must leave no transaction open.
        EXPECT_GE(db::dotlock::locksTaken() - before, 1u) << step.what;
        EXPECT_LE(db::dotlock::locksTaken() - before, 2u) << step.what;
        EXPECT_FALSE(dm().Database1.inTransaction()) << step.what;
    }
    logWindow.reset();
    // The loan and the return leave two log rows and the copy free.
    EXPECT_EQ(logRows().size(), 2);
    EXPECT_EQ(borrowerOf(m_copy), 0);
}

} // namespace
} // namespace kolvu::test
