/*
 * Tests repairLoans, which sets each copy's Kind_id and Datum in buch from its log rows in
 * protokoll. It also renumbers Inventarnummer 1, clears references to missing authors and
 * publishers, and removes own media types no copy uses after a confirmation. Every completed run
 * is expected to ask first, answered Yes, and to end with an information box and then a warning.
 * What the repair cannot restore is checked in dm().ProtokollListe.
 */
#include "common/StringTable.h"
#include "data/LogWords.h"
#include "platform/core/Formats.h"
#include "tests/shell/maintenance/MaintenanceFixture.h"

namespace kolvu::test {
namespace {

class LoanRepairTest : public MaintenanceTest {
protected:
    // The boxes of every completed repair, in order: the starting question answered Yes, then an
    // information box and a warning.
    void expectRepairBoxes() {
        dialogs().expectExactMessage(MsgType::Warning, S(64634), Yes);
        dialogs().expectExactMessage(MsgType::Information, S(64618));
        dialogs().expectExactMessage(MsgType::Warning, S(64619));
    }
    // The column name is pasted into the SQL and only the id is bound, so only fixed column names
    // from the tests belong there.
    QVariant bookValue(int id, const QString& name) {
        return value(QStringLiteral("SELECT %1 FROM buch WHERE Id = :id").arg(name),
                     {{QStringLiteral("id"), id}});
    }
};

TEST_F(LoanRepairTest, EveryCopyCarriesItsLastLogEntry) {
    const int anna = reader({{QStringLiteral("Name"), QStringLiteral("Anna")},
                             {QStringLiteral("Barcode"), QStringLiteral("2000000000015")}});
    const int ben = reader({{QStringLiteral("Name"), QStringLiteral("Ben")},
                            {QStringLiteral("Barcode"), QStringLiteral("2000000000022")}});
    // No reader row has id 999, so loans to it stand for a reader who was deleted.
    const int gone = 999;
    const QString loan = LogWords::ausleihe();
    const QString back = LogWords::rueckgabe();
    struct Case {
        const char* name;
        QList<std::tuple<const char*, QString, int>> log; // date, word, reader
        QVariant kindBefore;
        QVariant kindAfter;
        QVariant datumAfter;
    };
    // In the last case the later row with LogWords::ohneRueckgabe changes nothing: the copy goes
    // to anna with the loan date of 1 March. With no log at all, the copy is expected to end
    // unlent and without a Datum.
    const QList<Case> cases = {
        {"loan then return",
         {{"2024-03-01", loan, anna}, {"2024-03-05", back, anna}},
         anna,
         QVariant(),
         QStringLiteral("2024-03-01")},
        {"a lone loan", {{"2024-03-02", loan, ben}}, QVariant(), ben, QStringLiteral("2024-03-02")},
        {"loan, loan",
         {{"2024-03-01", loan, anna}, {"2024-03-04", loan, ben}},
         anna,
         ben,
         QStringLiteral("2024-03-04")},
        // Not lent to anyone; like a returned copy it keeps the date of its last loan.
        {"loan to a deleted reader",
         {{"2024-03-03", loan, gone}},
         gone,
         QVariant(),
         QStringLiteral("2024-03-03")},
        {"no log", {}, ben, QVariant(), QVariant()},
        {"other words pass",
         {{"2024-03-01", loan, anna}, {"2024-03-06", LogWords::ohneRueckgabe(), ben}},
         QVariant(),
         anna,
         QStringLiteral("2024-03-01")},
    };
    QList<int> ids;
    for (const Case& c : cases) {
        // Inventarnummer 10, 11 and so on keeps the cases away from number 1, used by the copy
        // below.
        const int id = copy({{QStringLiteral("Titel"), QString::fromUtf8(c.name)},
                             {QStringLiteral("Kind_id"), c.kindBefore},
                             {QStringLiteral("Inventarnummer"), 10 + ids.size()}});
        ids.append(id);
        for (const auto& [date, word, kind] : c.log) {
            logRow(QString::fromUtf8(date), word, kind, id);
        }
    }
    // The copy with Inventarnummer 1 is expected to move to one past the highest number, which is
    // read after every copy is in.
    const int numberOne = copy(
        {{QStringLiteral("Titel"), QStringLiteral("Nummer eins")}, {QStringLiteral("Inventarnummer"), 1}});
    const int highest = value(QStringLiteral("SELECT MAX(Inventarnummer) FROM buch")).toInt();
    // Leftover marks in the books form hide no copy from the repair.
    dm().SetzeMarkiertFilter(dm().tblBuch);

    expectRepairBoxes();
    EXPECT_TRUE(repairLoans(dm(), progress));
    for (int i = 0; i < cases.size(); ++i) {
        const QVariant kind = bookValue(ids[i], QStringLiteral("Kind_id"));
        // A NULL Kind_id is turned into an empty QVariant so that it compares equal to an empty
        // kindAfter.
        EXPECT_EQ(kind.isNull() ? QVariant() : kind, cases[i].kindAfter) << cases[i].name;
        // Both sides go through toString, so a NULL date and an empty expectation both compare as
        // an empty string.
        EXPECT_EQ(bookValue(ids[i], QStringLiteral("Datum")).toString(), cases[i].datumAfter.toString())
            << cases[i].name;
    }
    EXPECT_EQ(bookValue(numberOne, QStringLiteral("Inventarnummer")).toInt(), highest + 1);
    const QString protocol = dm().ProtokollListe.join(u'\n');
    // The protocol starts with a line dated today and names the copy lent to a deleted reader,
    // with the date of that loan.
    EXPECT_TRUE(protocol.contains(S(64609, Formats::formatDate(testToday()))));
    EXPECT_TRUE(protocol.contains(S(64615, QStringLiteral("loan to a deleted reader")) +
                                  Formats::formatDate(QDate(2024, 3, 3))));
    EXPECT_EQ(openedFiles(), 1);
    // Three step statuses, then an empty one when the repair ends.
    EXPECT_EQ(progress.statuses, (QStringList{S(64637), S(64638), S(64608), QString()}));
}

// What the repair cannot restore is said in the protocol: each loan or return
// whose reader was deleted (the first five in full words), and each copy the
// file refuses to store, which keeps what it had.
TEST_F(LoanRepairTest, DeletedReadersAndRefusedCopiesAreNamedInTheProtocol) {
    const int anna = reader({{QStringLiteral("Name"), QStringLiteral("Anna")}});
    const int gone = 999;
    const QString loan = LogWords::ausleihe();
    const QString back = LogWords::rueckgabe();
    const int emil =
        copy({{QStringLiteral("Titel"), QStringLiteral("Emil")}, {QStringLiteral("Inventarnummer"), 10}});
    const int pippi =
        copy({{QStringLiteral("Titel"), QStringLiteral("Pippi")}, {QStringLiteral("Inventarnummer"), 11}});
    // Momo starts lent to anna with Inventarnummer 42, the number the trigger below refuses.
    const int momo = copy({{QStringLiteral("Titel"), QStringLiteral("Momo")},
                           {QStringLiteral("Inventarnummer"), 42},
                           {QStringLiteral("Kind_id"), anna}});
    logRow(QStringLiteral("2024-03-01"), loan, gone, emil);
    logRow(QStringLiteral("2024-03-02"), back, gone, emil);
    logRow(QStringLiteral("2024-03-03"), loan, gone, pippi);
    logRow(QStringLiteral("2024-03-04"), back, gone, pippi);
    // A return without a reader and the rows of a copy that is gone lose nobody.
    logRow(QStringLiteral("2024-03-05"), back, 0, pippi);
    logRow(QStringLiteral("2024-03-05"), loan, gone, 4711);
    logRow(QStringLiteral("2024-03-06"), loan, gone, emil);
    logRow(QStringLiteral("2024-03-07"), back, gone, emil);
    logRow(QStringLiteral("2024-03-08"), loan, anna, pippi);
    // The trigger aborts any update of Kind_id on Inventarnummer 42. Momo has no log rows, so the
    // repair tries to clear its reader, fails, and Momo keeps anna.
    exec(QStringLiteral("CREATE TRIGGER refuse_momo BEFORE UPDATE OF Kind_id ON buch "
                        "WHEN OLD.Inventarnummer = 42 BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));

    expectRepairBoxes();
    EXPECT_TRUE(repairLoans(dm(), progress));
    const auto date = [](int day) { return Formats::formatDate(QDate(2024, 3, day)); };
    // Builds the long entry: the word, a title line, a date line and a closing line joined by CR
    // LF, with one more line when last is set.
    const auto full = [&](int word, const char* title, int day, bool last = false) {
        const QString breakLine = QStringLiteral("\r\n");
        return S(word) + breakLine + S(64611) + QString::fromUtf8(title) + breakLine + S(64612) + date(day) +
               breakLine + S(64613) + (last ? breakLine + S(64614) : QString());
    };
    const auto line = [&](int word, const char* title, int day) {
        return S(word, QString::fromUtf8(title)) + date(day);
    };
    // Loans use 64610 and 64615 and returns use 64616 and 64617. After the fifth long entry, which
    // has the extra line, the sixth row, Emil on day 7, gets only its one-line entry. The refused
    // copy is named last by its number.
    const QStringList expected{
        S(64609, Formats::formatDate(testToday())),
        full(64610, "Emil", 1),
        line(64615, "Emil", 1),
        full(64616, "Emil", 2),
        line(64617, "Emil", 2),
        full(64610, "Pippi", 3),
        line(64615, "Pippi", 3),
        full(64616, "Pippi", 4),
        line(64617, "Pippi", 4),
        full(64610, "Emil", 6, true),
        line(64615, "Emil", 6),
        line(64617, "Emil", 7),
        S(64639) + QStringLiteral("42"),
    };
    EXPECT_EQ(dm().ProtokollListe, expected);
    // The expected six matches the rows of reader 999 on copies that exist.
    EXPECT_EQ(dm().NumMessages, 6);
    // Pippi's last loan went to anna; Emil's last row is a return, so Emil is unlent.
    EXPECT_EQ(bookValue(pippi, QStringLiteral("Kind_id")).toInt(), anna);
    EXPECT_TRUE(bookValue(emil, QStringLiteral("Kind_id")).isNull());
    EXPECT_EQ(bookValue(momo, QStringLiteral("Kind_id")).toInt(), anna);
}

TEST_F(LoanRepairTest, DanglingReferencesAndUnusedOwnMediaTypesAreCleared) {
    // Only type 11 is used by a copy, so the confirmation must list 12 and 13 by TypS and
    // Bezeichnung, one per line.
    exec(QStringLiteral("INSERT INTO medientyp (ID, TypS, Bezeichnung) VALUES (11, 'CD', 'Hörbuch'), "
                        "(12, 'DVD', 'Film'), (13, 'Spiel', 'Brettspiel')"));
    // Autor_id 77 and Verlag_id 88 point to rows that do not exist.
    const int used = copy({{QStringLiteral("Titel"), QStringLiteral("Hörbuch")},
                           {QStringLiteral("Medientyp"), 11},
                           {QStringLiteral("Autor_id"), 77},
                           {QStringLiteral("Verlag_id"), 88}});
    // IstSchulbuch is NULL on every copy before the run; the repair is expected to store F.
    exec(QStringLiteral("UPDATE buch SET IstSchulbuch = NULL"));
    dialogs().expectExactMessage(MsgType::Warning, S(64634), Yes);
    BoxMatch types;
    types.type = MsgType::Confirmation;
    types.contains = QStringLiteral("DVD Film\nSpiel Brettspiel");
    dialogs().expectMessage(types, Yes);
    dialogs().expectExactMessage(MsgType::Information, S(64618));
    dialogs().expectExactMessage(MsgType::Warning, S(64619));
    EXPECT_TRUE(repairLoans(dm(), progress));
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(ID) FROM medientyp WHERE ID > 9")).toString(),
              QStringLiteral("11"));
    EXPECT_TRUE(bookValue(used, QStringLiteral("Autor_id")).isNull());
    EXPECT_TRUE(bookValue(used, QStringLiteral("Verlag_id")).isNull());
    EXPECT_EQ(bookValue(used, QStringLiteral("IstSchulbuch")).toString(), QStringLiteral("F"));
}

TEST_F(LoanRepairTest, TheRepairAsksFirstAndNeedsUserAdministration) {
    const int kind = reader({{QStringLiteral("Name"), QStringLiteral("Anna")}});
    const int lent =
        copy({{QStringLiteral("Titel"), QStringLiteral("Lent")}, {QStringLiteral("Kind_id"), kind}});
    // Answering No stops the repair and it returns false.
    dialogs().expectExactMessage(MsgType::Warning, S(64634), No);
    EXPECT_FALSE(repairLoans(dm(), progress));
    // Without the user administration right the repair is refused with its own warning. The lent
    // copy keeps its reader through both runs.
    dm().UserAdminRecht = false;
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_FALSE(repairLoans(dm(), progress));
    EXPECT_EQ(bookValue(lent, QStringLiteral("Kind_id")).toInt(), kind);
}

} // namespace
} // namespace kolvu::test
