// The receipt's data: today's log rows of one reader with copy, reader and due
// date, and its report variables.

#include "tests/circulation/DeskFixture.h"

#include "circulation/Receipt.h"

namespace kolvu::test {
namespace {

// Fixture that writes log rows directly, so the receipt query can be checked without running loans
// or returns through the desk.
class ReceiptTest : public DeskTest {
protected:
    // Inserts one protokoll row with the day in ISO form, the action word, the reader as Kind_id
    // and the copy as Buch_id.
    void log(const QDate& day, const QString& action, int reader, int copy) {
        exec(
            QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id) VALUES (:d, :a, :k, :b)"),
            {{QStringLiteral("d"), iso(day)},
             {QStringLiteral("a"), action},
             {QStringLiteral("k"), reader},
             {QStringLiteral("b"), copy}});
    }
};

TEST_F(ReceiptTest, HoldsTodaysRowsOfTheReaderInOrderOfActionAndInventoryNumber) {
    const QDate today = testToday();
    const int paul = addReader({QStringLiteral("Pupil"), QStringLiteral("Paul")});
    const int olga = addReader({QStringLiteral("Other"), QStringLiteral("Olga")});
    const int late =
        addCopy({QStringLiteral("Späte Nummer"), {}, {}, 30, 2, QStringLiteral("F"), paul, today});
    const int early =
        addCopy({QStringLiteral("Frühe Nummer"), {}, {}, 10, 3, QStringLiteral("F"), paul, today});
    const int back =
        addCopy({QStringLiteral("Zurück"), {}, {}, 20, 2, QStringLiteral("F"), 0, today.addDays(-9)});
    const int noType =
        addCopy({QStringLiteral("Ohne Typzeile"), {}, {}, 5, 9, QStringLiteral("F"), paul, today});
    log(today, QStringLiteral("Rückgabe"), paul, back);
    log(today, QStringLiteral("Ausleihe"), paul, late);
    log(today, QStringLiteral("Ausleihe"), paul, early);
    log(today, QStringLiteral("Ausleihe"), paul, noType);
    // Only today's rows of Paul may show: yesterday's return and Olga's loan must both stay out.
    log(today.addDays(-1), QStringLiteral("Ausleihe"), paul, back);
    log(today, QStringLiteral("Ausleihe"), olga, back);
    start();

    fillReceiptQuery(dm(), paul);
    db::Query& rows = dm().qryDrucken;
    QStringList seen;
    for (rows.first(); !rows.eof(); rows.next()) {
        seen << rows.fieldByName(QStringLiteral("Aktion")).asString() + QLatin1Char(' ') +
                    rows.fieldByName(QStringLiteral("Titel")).asString() + QLatin1Char(' ') +
                    rows.fieldByName(QStringLiteral("Frist")).storedValue().toString();
    }
    // Loans sort before the return, and within loans inventory number 10 comes before 30. The copy
    // with media type 9 is logged today but absent. Frist is the loan date plus the type's period:
    // lent today with type 3 gives today+7, with type 2 today+14, and the copy lent 9 days ago
    // with type 2 gives today+5.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Ausleihe Frühe Nummer ") + iso(today.addDays(7)),
                                 QStringLiteral("Ausleihe Späte Nummer ") + iso(today.addDays(14)),
                                 QStringLiteral("Rückgabe Zurück ") + iso(today.addDays(5))}));
}

TEST(ReceiptVariables, DateMonthFirstAndTheReaderAsTextLiterals) {
    // Day 3 of month 4 becomes "04.03.2024", month first; the reader id goes through unchanged as
    // the integer 12.
    const QVariantMap variables = receiptVariables(QDate(2024, 4, 3), 12);
    EXPECT_EQ(variables.value(QStringLiteral("Datum")).toString(), QStringLiteral("04.03.2024"));
    EXPECT_EQ(variables.value(QStringLiteral("Kind")), QVariant(12));
}

} // namespace
} // namespace kolvu::test
