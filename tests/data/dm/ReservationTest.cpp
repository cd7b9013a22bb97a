// The reservation check of loans and returns, with its notice mail.

#include "tests/data/dm/DataModuleFixture.h"

#include "common/StringTable.h"
#include "platform/core/Formats.h"

namespace kolvu::test {
namespace {

// Each test starts with one copy reserved until today by a reader who has a mail address and
// salutation. A second reader without an address asks for the copy. The reservation period is
// seven days, and the mail text has two %s slots.
class ReservationTest : public DataModuleTest {
protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        exec(QStringLiteral("UPDATE vorgaben SET reservierungszeit = 7, ReservierungsMailText = :t"),
             {{QStringLiteral("t"), QStringLiteral("das Buch \"%s\" liegt bis %s für Sie bereit.")}});
        m_reserving = addReader(QStringLiteral("Sommer"), QStringLiteral("Lisa"),
                                QStringLiteral("lisa@example.org"), QStringLiteral("Liebe Lisa"));
        m_other = addReader(QStringLiteral("Winter"), QStringLiteral("Tom"));
        m_copy = addCopy(QStringLiteral("Ronja Räubertochter"));
        reserve(m_reserving, testToday());
        // The rows are written before the module starts; tests that change them afterwards refresh
        // tblBuch themselves.
        startedDataModule();
        // The desk's user: he may lend, and the desk asks no save question.
        dm().Ausleihrecht = true;
        dm().keineFragen = true;
    }

    // Writes the reservation of the fixture's copy. reserviert_von is seven days before the end,
    // and an invalid end date is stored as an empty string.
    void reserve(int readerId, const QDate& until) {
        exec(QStringLiteral("UPDATE buch SET reserviertID = :r, reserviert_von = :von, reserviert_bis = :bis "
                            "WHERE Id = :id"),
             {{QStringLiteral("r"), readerId},
              {QStringLiteral("von"), until.addDays(-7).toString(Qt::ISODate)},
              {QStringLiteral("bis"), until.isValid() ? until.toString(Qt::ISODate) : QString()},
              {QStringLiteral("id"), m_copy}});
    }

    QVariantList reservation() {
        const db::SqlRows rows = sql().select(
            QStringLiteral("SELECT reserviertID, reserviert_von, reserviert_bis FROM buch WHERE Id = :id"),
            QVariantMap{{QStringLiteral("id"), m_copy}});
        // Reads reader id, start and end as an int and two strings, so NULL columns come back as 0
        // or an empty string.
        return {rows.value(0, 0).toInt(), rows.value(0, 1).toString(), rows.value(0, 2).toString()};
    }
    // A cleared reservation has reader 0 and both dates empty.
    bool cleared() { return reservation() == QVariantList{0, QString(), QString()}; }
    QString reservedUntil() { return reservation().at(2).toString(); }

    // Last name and first name joined by a comma, the form in which the notices name the reserving
    // reader.
    QString reservedFor() const { return QStringLiteral("Sommer,Lisa"); }

    int m_reserving = 0;
    int m_other = 0;
    int m_copy = 0;
};

TEST_F(ReservationTest, OnTheLastDayTheReservationHoldsForALoan) {
    // On the end day itself the reservation still counts. The other reader gets a warning, the end
    // date stays today and tblBuch is left on the checked copy.
    dialogs().expectExactMessage(MsgType::Warning, fillPercentS(S(64710), {reservedFor()}));
    EXPECT_TRUE(dm().IstBuchReserviert(m_copy, m_other, false));
    EXPECT_EQ(reservedUntil(), testToday().toString(Qt::ISODate));
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("Id")).asInteger(), m_copy);
}

TEST_F(ReservationTest, OnTheDayAfterItIsClearedAndTheCopyIsFree) {
    // One day past the end the reservation is void, and the check wipes it from the row.
    setToday(testToday().addDays(1));
    EXPECT_FALSE(dm().IstBuchReserviert(m_copy, m_other, false));
    EXPECT_TRUE(cleared());
}

TEST_F(ReservationTest, AReservationWithoutAnEndHasRunOut) {
    // An invalid date stores an empty end, which counts as run out; the refresh lets tblBuch see
    // the changed row.
    reserve(m_reserving, QDate());
    dm().tblBuch.refresh();
    EXPECT_FALSE(dm().IstBuchReserviert(m_copy, m_other, false));
    EXPECT_TRUE(cleared());
}

TEST_F(ReservationTest, TheReservingReaderTakesTheCopyAndTheReservationEnds) {
    // The reserving reader may take the copy, and the check then clears the reservation.
    EXPECT_FALSE(dm().IstBuchReserviert(m_copy, m_reserving, false));
    EXPECT_TRUE(cleared());
}

TEST_F(ReservationTest, ACopyWithoutReservationIsFree) {
    const int free = addCopy(QStringLiteral("Pippi"));
    dm().tblBuch.refresh();
    EXPECT_FALSE(dm().IstBuchReserviert(free, m_other, false));
}

TEST_F(ReservationTest, AReservationOfADeletedReaderIsCleared) {
    // A reservation whose reader row no longer exists is dropped instead of blocking the copy.
    exec(QStringLiteral("DELETE FROM kind WHERE Id = :id"), {{QStringLiteral("id"), m_reserving}});
    EXPECT_FALSE(dm().IstBuchReserviert(m_copy, m_other, false));
    EXPECT_TRUE(cleared());
}

TEST_F(ReservationTest, AnUnknownCopyIsAnErrorNotAnotherCopysReservation) {
    // An id with no row throws rather than judging the copy that happens to be current, and the
    // stored reservation is untouched.
    EXPECT_THROW(dm().IstBuchReserviert(m_copy + 100, m_other, false), db::Error);
    EXPECT_EQ(reservation().at(0).toInt(), m_reserving);
}

TEST_F(ReservationTest, AReturnWithMailModeZeroExtendsWithoutMail) {
    // On a return (third argument true) mode 0 moves the end to today plus the seven-day period,
    // shows the notice and sends nothing.
    dm().Mailversand = 0;
    dialogs().expectExactMessage(MsgType::Information, fillPercentS(S(64711), {reservedFor()}));
    EXPECT_TRUE(dm().IstBuchReserviert(m_copy, m_other, true));
    EXPECT_EQ(reservedUntil(), testToday().addDays(7).toString(Qt::ISODate));
    EXPECT_TRUE(env().mail().calls.isEmpty());
}

// For each mail mode: whether the mail is handed over composed, and whether an extra confirmation
// message is shown.
struct MailModeCase {
    int mode;
    bool composed;
    bool confirmation;
};

class ReservationMailTest : public ReservationTest, public ::testing::WithParamInterface<MailModeCase> {};

TEST_P(ReservationMailTest, AReturnSendsTheNoticeAsTheModeSays) {
    const MailModeCase& c = GetParam();
    dm().Mailversand = c.mode;
    dialogs().expectMessage(MsgType::Information, fillPercentS(S(64711), {reservedFor()}));
    if (c.confirmation) {
        dialogs().expectMessage(MsgType::Information,
                                QStringLiteral("E-Mail wurde an Mailprogramm übergeben"));
    }
    EXPECT_TRUE(dm().IstBuchReserviert(m_copy, m_other, true));

    // Each of modes 1 to 3 hands over exactly one mail.
    ASSERT_EQ(env().mail().calls.size(), 1);
    const auto& call = env().mail().calls.first();
    EXPECT_EQ(call.composed, c.composed);
    EXPECT_EQ(call.message.subject, QString::fromUtf8("Reserviertes Buch jetzt verfügbar"));
    // The body is the salutation, then ",\n\r", then the stored text with its %s slots filled in
    // order by the title and the new end date in the platform date format.
    EXPECT_EQ(call.message.body,
              QString::fromUtf8("Liebe Lisa,\n\rdas Buch \"Ronja Räubertochter\" liegt bis ") +
                  Formats::formatDate(testToday().addDays(7)) + QString::fromUtf8(" für Sie bereit."));
    EXPECT_EQ(call.message.recipientName, QStringLiteral("Lisa Sommer"));
    EXPECT_EQ(call.message.recipientAddress, QStringLiteral("lisa@example.org"));
    EXPECT_TRUE(call.message.senderAddress.isEmpty());
    EXPECT_TRUE(call.message.attachments.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, ReservationMailTest,
                         ::testing::Values(MailModeCase{1, true, false}, MailModeCase{2, false, true},
                                           MailModeCase{3, false, false}));

// Only the first two %s slots are filled, one after the other. %d, %n, %% and the third %s stay as
// typed.
TEST_F(ReservationTest, TheMailTextIsNoFormat) {
    exec(QStringLiteral("UPDATE vorgaben SET ReservierungsMailText = '%d %n %s bis %s, %s %%'"));
    dm().Mailversand = 3;
    dialogs().expectMessage(MsgType::Information, fillPercentS(S(64711), {reservedFor()}));
    EXPECT_TRUE(dm().IstBuchReserviert(m_copy, m_other, true));
    ASSERT_EQ(env().mail().calls.size(), 1);
    EXPECT_EQ(env().mail().calls.first().message.body,
              QString::fromUtf8("Liebe Lisa,\n\r%d %n Ronja Räubertochter bis ") +
                  Formats::formatDate(testToday().addDays(7)) + QStringLiteral(", %s %%"));
}

TEST_F(ReservationTest, AReaderWithoutAddressGetsNoMail) {
    // Without an address no mail goes out, even in a sending mode, while the reservation is still
    // extended and the notice shown.
    exec(QStringLiteral("UPDATE kind SET email = NULL WHERE Id = :id"),
         {{QStringLiteral("id"), m_reserving}});
    dm().Mailversand = 3;
    dialogs().expectMessage(MsgType::Information, fillPercentS(S(64711), {reservedFor()}));
    EXPECT_TRUE(dm().IstBuchReserviert(m_copy, m_other, true));
    EXPECT_TRUE(env().mail().calls.isEmpty());
}

} // namespace
} // namespace kolvu::test
