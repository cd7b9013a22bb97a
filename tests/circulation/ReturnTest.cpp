// The return: the borrower cleared and the loan date kept, the log row, the
// overdue fee (shown, never stored) and the reservation notice with its mail.

#include "tests/circulation/DeskFixture.h"

#include "circulation/DeskTexts.h"
#include "circulation/OverdueFee.h"
#include "common/StringTable.h"
#include "platform/core/Formats.h"

namespace kolvu::test {
namespace {

class ReturnTest : public DeskTest {
protected:
    // Lisa gets an address and a salutation, which the reservation mail tests need for its
    // recipient and its first words.
    void SetUp() override {
        DeskTest::SetUp();
        m_reader = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul"), QStringLiteral("3a"),
                              QStringLiteral("2000002000015")});
        m_lisa = addReader({QStringLiteral("Sommer"),
                            QStringLiteral("Lisa"),
                            QStringLiteral("4a"),
                            QStringLiteral("2000002000022"),
                            QStringLiteral("T"),
                            {},
                            {},
                            QStringLiteral("lisa@example.org"),
                            QStringLiteral("Liebe Lisa")});
    }
    // The mode takes effect only through FormActivate, so setting LeihModus alone would leave the
    // desk in its previous mode.
    void returnMode() {
        dm().LeihModus = TLeihModus::Rueckgabe;
        desk().FormActivate();
    }
    // Without a WHERE clause, this switches fees on in every settings row.
    void feesOn() { exec(QStringLiteral("UPDATE vorgaben SET Gebuehr = 'T'")); }
    // Joins the first settings row with '|' so a single string comparison shows whether anything
    // was written to vorgaben. With no rows, value(0) gives an empty list and the result is empty.
    QString settingsRow() {
        const db::SqlRows rows = sql().select(QStringLiteral("SELECT * FROM vorgaben"));
        QStringList values;
        for (const QVariant& v : rows.rows.value(0)) {
            values << v.toString();
        }
        return values.join(QLatin1Char('|'));
    }

    int m_reader = 0;
    int m_lisa = 0;
};

TEST_F(ReturnTest, ClearsTheBorrowerKeepsTheLoanDateAndLogsIt) {
    const QDate lent = testToday().addDays(-5);
    const int copy = addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), m_reader, lent);
    start();
    returnMode();
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(copy), 0);
    EXPECT_EQ(loanDateOf(copy), iso(lent));
    EXPECT_EQ(logRows(),
              (QList<LogRow>{{iso(testToday()), QStringLiteral("Rückgabe"), m_reader, copy, iso(lent)}}));
    EXPECT_EQ(desk().RueckgabeLeserId, m_reader);
    // After a return the reader part stays hidden, and the reader is kept only in
    // RueckgabeLeserId.
    EXPECT_FALSE(desk().view().readerPartShown);
    // The return date shows in return mode too: 14 days for a book.
    EXPECT_EQ(desk().view().returnDateText, Formats::formatDate(testToday().addDays(14)));
    EXPECT_EQ(desk().view().focus, DeskField::Book);
    EXPECT_TRUE(desk().view().bookEntry.isEmpty());
    // The readers table is filtered to the active readers again.
    EXPECT_TRUE(dm().tblKind.filtered());
}

TEST_F(ReturnTest, TheBorrowerMayBeInactive) {
    const int gone = addReader({QStringLiteral("Alt"), QStringLiteral("Otto"), QStringLiteral("10a"),
                                QStringLiteral("2000002000039"), QStringLiteral("F")});
    // The borrower is inactive, which the desk must accept although the readers table is normally
    // filtered to active readers.
    const int copy = addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), gone, testToday());
    start();
    returnMode();
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(copy), 0);
    EXPECT_EQ(logRows().value(0).kindId, gone);
    EXPECT_TRUE(dm().tblKind.filtered());
}

TEST_F(ReturnTest, ACopyThatIsNotLentWritesNothing) {
    addCopy({QStringLiteral("Momo"), QStringLiteral("1000000000001")});
    start();
    returnMode();
    // The box is expected before enterBook, because it appears during the entry.
    expectBox(desk::returnErrorCaption(), desk::notLentText());
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_TRUE(logRows().isEmpty());
}

// ---- Overdue fee --------------------------------------------------------------------

struct FeeCase {
    const char* what;
    // Negative values stand for a copy with a null QDate as its loan date.
    int lentDaysAgo; // -1: no loan date
    int medientyp;
    bool feesOn;
    bool english;
    // When this is null, no information box is expected at all.
    const char* message; // nullptr: no fee box
};

// Lets googletest print the case description instead of raw bytes when a case fails.
void PrintTo(const FeeCase& c, std::ostream* os) {
    *os << c.what;
}

class FeeTable : public ReturnTest, public ::testing::WithParamInterface<FeeCase> {
protected:
    // Formats is global, and the English case switches it with 1033. Resetting to 1031 keeps later
    // tests from seeing the changed date format.
    void TearDown() override {
        Formats::setForLanguage(1031);
        ReturnTest::TearDown();
    }
};

TEST_P(FeeTable, ShowsTheFeeOnceOverdueAndNeverStoresIt) {
    const FeeCase& c = GetParam();
    // A null QDate stands for a copy without any loan date.
    const QDate lent = c.lentDaysAgo >= 0 ? testToday().addDays(-c.lentDaysAgo) : QDate();
    const int copy =
        addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), m_reader, lent, c.medientyp);
    // Fees must be switched on before start() so that the desk reads the flag when it loads its
    // settings.
    if (c.feesOn) {
        feesOn();
    }
    start();
    if (c.english) {
        // The language is switched after start() but before the return, so only the formatting of
        // the message changes.
        Formats::setForLanguage(1033);
    }
    returnMode();
    // Taken after returnMode, so only the return itself can change the settings row.
    const QString settingsBefore = settingsRow();
    if (c.message) {
        dialogs().expectExactMessage(MsgType::Information, QString::fromUtf8(c.message));
    }
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_EQ(borrowerOf(copy), 0);
    EXPECT_EQ(logRows().size(), 1);
    EXPECT_EQ(settingsRow(), settingsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Fees, FeeTable,
    ::testing::Values(
        FeeCase{"24 days with 14: one week and three days", 24, 2, true, false,
                "Ausleihe war am 20.02.2024 Fristüberschreitung = 1 Wochen + 3 Tage\r\nGebühr: 0.80€"},
        FeeCase{"exactly 7 days overdue: one week rate", 21, 2, true, false,
                "Ausleihe war am 23.02.2024 Fristüberschreitung = 1 Wochen + 0 Tage\r\nGebühr: 0.50€"},
        FeeCase{"in English the fee keeps its point", 24, 2, true, true,
                "Ausleihe war am 02/20/2024 Fristüberschreitung = 1 Wochen + 3 Tage\r\nGebühr: 0.80€"},
        FeeCase{"a media type without row has no loan period", 3, 9, true, false,
                "Ausleihe war am 12.03.2024 Fristüberschreitung = 0 Wochen + 3 Tage\r\nGebühr: 0.30€"},
        FeeCase{"back on the last day", 14, 2, true, false, nullptr},
        FeeCase{"fees off", 24, 2, false, false, nullptr},
        FeeCase{"no loan date", -1, 2, true, false, nullptr}));

TEST(OverdueFeeRule, ComputesInCents) {
    // The rates become 10 and 50 cents, so the amount is computed in integer cents.
    const FeeSettings fees{true, toCents(0.1), toCents(0.5)};
    const QDate today(2024, 3, 15);
    const auto fee = computeOverdueFee(today.addDays(-24), 14, today, fees);
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->weeks, 1);
    EXPECT_EQ(fee->days, 3);
    // 10 days over: 1 week at 50 plus 3 days at 10 gives 80 cents.
    EXPECT_EQ(fee->cents, 80);
    EXPECT_EQ(feeAmountText(fee->cents), QStringLiteral("0.80"));
    EXPECT_EQ(feeAmountText(123456), QStringLiteral("1234.56"));
    // Amounts below one euro keep a leading zero and two decimal digits.
    EXPECT_EQ(feeAmountText(5), QStringLiteral("0.05"));
    // With fees off, or with a null loan date, no fee is returned at all.
    EXPECT_FALSE(computeOverdueFee(today.addDays(-24), 14, today, FeeSettings{false, 10, 50}));
    EXPECT_FALSE(computeOverdueFee(QDate(), 14, today, fees));
}

// ---- Reservation of another reader ----------------------------------------------------

struct MailCase {
    // Written into MailMitClient. Mode 1 sends a mail, mode 0 does not.
    int mode;
    bool mailed;
};

void PrintTo(const MailCase& c, std::ostream* os) {
    *os << "mail mode " << c.mode;
}

class ReservedReturn : public ReturnTest, public ::testing::WithParamInterface<MailCase> {};

TEST_P(ReservedReturn, TellsToSetTheCopyAsideExtendsTheReservationAndMailsAsTheModeSays) {
    const MailCase& c = GetParam();
    const int copy = addLentCopy(QStringLiteral("Ronja Räubertochter"), QStringLiteral("1000000000001"),
                                 m_reader, testToday().addDays(-3));
    // Lisa's reservation runs until tomorrow, so the extension to today+7 can be told apart from
    // the stored value.
    exec(
        QStringLiteral(
            "UPDATE buch SET reserviertID = :r, reserviert_von = :von, reserviert_bis = :bis WHERE Id = :id"),
        {{QStringLiteral("r"), m_lisa},
         {QStringLiteral("von"), iso(testToday().addDays(-3))},
         {QStringLiteral("bis"), iso(testToday().addDays(1))},
         {QStringLiteral("id"), copy}});
    exec(QStringLiteral("UPDATE vorgaben SET MailMitClient = :m"),
         {{QStringLiteral("m"), QString::number(c.mode)}});
    start();
    returnMode();
    // The notice names the reserving reader as "Surname,First name".
    dialogs().expectExactMessage(MsgType::Information,
                                 fillPercentS(S(64711), {QStringLiteral("Sommer,Lisa")}));
    enterBook(QStringLiteral("1000000000001"));

    EXPECT_EQ(borrowerOf(copy), 0);
    EXPECT_EQ(logRows().size(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT reserviert_bis FROM buch WHERE Id = :id"),
                    {{QStringLiteral("id"), copy}})
                  .toString(),
              iso(testToday().addDays(7)));
    // ASSERT stops the test before first() could be called on an empty list.
    ASSERT_EQ(env().mail().calls.size(), c.mailed ? 1 : 0);
    if (c.mailed) {
        EXPECT_TRUE(env().mail().calls.first().composed);
        EXPECT_EQ(env().mail().calls.first().message.recipientAddress, QStringLiteral("lisa@example.org"));
        // The salutation comes first, then "\n\r" in that order, then the title and the extended
        // reservation date.
        EXPECT_EQ(env().mail().calls.first().message.body,
                  QStringLiteral("Liebe Lisa,\n\rdas Buch Ronja Räubertochter liegt bis ") +
                      Formats::formatDate(testToday().addDays(7)) + QStringLiteral(" bereit."));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ReservedReturn, ::testing::Values(MailCase{0, false}, MailCase{1, true}));

TEST_F(ReturnTest, AReservedCopyThatWasNotLentIsSetAsideToo) {
    const int copy = addCopy({QStringLiteral("Momo"), QStringLiteral("1000000000001")});
    exec(QStringLiteral("UPDATE buch SET reserviertID = :r, reserviert_bis = :bis WHERE Id = :id"),
         {{QStringLiteral("r"), m_lisa},
          {QStringLiteral("bis"), iso(testToday())},
          {QStringLiteral("id"), copy}});
    start();
    returnMode();
    expectBox(desk::returnErrorCaption(), desk::notLentText());
    // The reservation notice still follows the not-lent error box, yet nothing is logged.
    dialogs().expectMessage(MsgType::Information, QStringLiteral("Sommer,Lisa"));
    enterBook(QStringLiteral("1000000000001"));
    EXPECT_TRUE(logRows().isEmpty());
}

// ---- The log routine other forms call ----------------------------------------------------

TEST_F(ReturnTest, ProtokollEintragTakesTheTranslatedOrTheStoredWord) {
    const QDate lent = testToday().addDays(-2);
    const int copy = addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), m_reader, lent);
    start();
    // The desk's translated action words, against which ProtokollEintrag compares the word it
    // receives.
    dm().AusleiheText = QStringLiteral("Loan");
    dm().RueckgabeText = QStringLiteral("Return");
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), copy));
    desk().RueckgabeLeserId = m_reader;
    desk().LeserId = m_lisa;
    // "Return" matches RueckgabeText and is stored as "Rückgabe" for RueckgabeLeserId, keeping the
    // copy's loan date. The stored word "Ausleihe" is accepted as is and logged for LeserId with
    // an empty loan date.
    desk().ProtokollEintrag(QStringLiteral("Return"));
    desk().ProtokollEintrag(QStringLiteral("Ausleihe"));
    const QString today = iso(testToday());
    EXPECT_EQ(logRows(), (QList<LogRow>{{today, QStringLiteral("Rückgabe"), m_reader, copy, iso(lent)},
                                        {today, QStringLiteral("Ausleihe"), m_lisa, copy, QString()}}));
    // A word that matches neither action throws db::Error and adds no row.
    EXPECT_THROW(desk().ProtokollEintrag(QStringLiteral("Verlängerung")), db::Error);
    EXPECT_EQ(logRows().size(), 2);
}

// ---- The return other forms ask for ------------------------------------------------------

TEST_F(ReturnTest, AnotherFormsReturnEndsTheLoanWithItsLogRowAndKeepsTheList) {
    const QDate lent = testToday().addDays(-20);
    const int copy = addLentCopy(QStringLiteral("Momo"), QStringLiteral("1000000000001"), m_reader, lent);
    const int other = addLentCopy(QStringLiteral("Ronja"), QStringLiteral("1000000000002"), m_reader, lent);
    exec(QStringLiteral("UPDATE buch SET reserviertID = :r, reserviert_bis = :bis WHERE Id = :id"),
         {{QStringLiteral("r"), m_lisa},
          {QStringLiteral("bis"), iso(testToday())},
          {QStringLiteral("id"), copy}});
    feesOn();
    // The rates are set explicitly here: lent 20 days ago with a 14-day period gives 6 days over,
    // hence 0 weeks + 6 days.
    exec(QStringLiteral("UPDATE vorgaben SET Geb_Betrag_Tag = 0.1, Geb_Betrag_Woche = 0.5"));
    start();
    db::Table& books = dm().tblBuch;
    // Restricts the list to lent copies, the way another form shows it. The return must keep this
    // filter and the current row.
    dm().SetzeNurAusgelieheneFilter(books);
    ASSERT_TRUE(books.locate(QStringLiteral("Id"), copy));
    // The fee after the return's transaction, then the reservation of another reader.
    dialogs().expectMessage(MsgType::Information, QStringLiteral("Fristüberschreitung = 0 Wochen + 6 Tage"));
    dialogs().expectExactMessage(MsgType::Information,
                                 fillPercentS(S(64711), {QStringLiteral("Sommer,Lisa")}));
    // Returns true when the copy was actually lent and its return was written.
    EXPECT_TRUE(desk().returnCurrentCopy());
    EXPECT_EQ(borrowerOf(copy), 0);
    EXPECT_EQ(loanDateOf(copy), iso(lent));
    EXPECT_EQ(logRows(),
              (QList<LogRow>{{iso(testToday()), QStringLiteral("Rückgabe"), m_reader, copy, iso(lent)}}));
    EXPECT_TRUE(books.filtered()) << "the list keeps its filter";
    EXPECT_EQ(books.fieldByName(QStringLiteral("Id")).asInteger(), copy);
    // Only the current copy is returned; the other loan of the same reader stays.
    EXPECT_EQ(borrowerOf(other), m_reader);
    // Not lent any more: nothing more is written.
    EXPECT_FALSE(desk().returnCurrentCopy());
    EXPECT_EQ(logRows().size(), 1);
}

TEST_F(ReturnTest, ARefusedReturnOfAnotherFormWritesNoLogRow) {
    start();
    db::Table& books = dm().tblBuch;
    struct Case {
        const char* what;
        std::function<void(int copy)> before;
        // Marks the case where the row itself disappears, so the borrower can no longer be
        // checked.
        bool gone = false;
    };
    const Case cases[] = {
        {"without the right to lend or change",
         [&](int) {
             dm().Ausleihrecht = false;
             dm().AendernRecht = false;
         }},
        {"the save question answered No",
         [&](int) {
             dm().SetSpeichernfragen(true);
             dm().keineFragen = false;
             dialogs().expectMessage(MsgType::Confirmation, S(64725), No);
         }},
        {"deleted on another computer meanwhile",
         [&](int copy) {
             exec(QStringLiteral("DELETE FROM buch WHERE Id = :id"), {{QStringLiteral("id"), copy}});
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // n runs from 1 to 3, giving the 13-digit codes 1000000000001 to 1000000000003, so each
        // case gets its own copy.
        const QString code = QStringLiteral("100000000000%1").arg(++n);
        const int copy = addLentCopy(QStringLiteral("Momo"), code, m_reader, testToday().addDays(-2));
        // Refreshes the table so that the copy just added can be located.
        books.refresh();
        // Rights and save questions are reset on every pass because the earlier cases change them.
        dm().SetAllRights(true);
        dm().SetSpeichernfragen(false);
        ASSERT_TRUE(books.locate(QStringLiteral("Id"), copy));
        c.before(copy);
        EXPECT_ANY_THROW(desk().returnCurrentCopy());
        EXPECT_TRUE(logRows().isEmpty());
        // A refused return must not leave the table in edit mode.
        EXPECT_FALSE(books.isEditing());
        if (!c.gone) {
            EXPECT_EQ(borrowerOf(copy), m_reader);
        }
    }
}

} // namespace
} // namespace kolvu::test
