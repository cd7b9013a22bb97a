// Bulk work through the data module: the rights and the stamps hold for every
// row as they do for a single post, and a reader with lent copies is kept.

#include "tests/data/rules/RulesFixture.h"

#include "common/StringTable.h"
#include "platform/core/Clock.h"

namespace kolvu::test {
namespace {

using BulkRulesTest = RulesTest;

// Checks that ChangeRows writes nothing without the right, and that once the right is granted it
// writes the value and stamps UpdateUser and UpdateDate on every row it is given.
TEST_F(BulkRulesTest, ChangesStampEveryRowAndNeedTheRight) {
    const int a = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Momo")}});
    const int b = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Emil")}});
    refreshTables();

    // The expected warning is registered with dialogs() before the call. The refusal shows up both
    // as that warning and as a result with written at 0.
    loginWithoutRights(0, QStringLiteral("GAST"));
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    db::BulkResult refused =
        dm().ChangeRows(dm().tblBuch, {a, b}, {{QStringLiteral("Schulfach"), QStringLiteral("Deutsch")}});
    EXPECT_EQ(refused.written, 0);
    // A refused bulk change leaves every row as it was added, so Schulfach of row a is still null.
    EXPECT_TRUE(column(QStringLiteral("buch"), QStringLiteral("Schulfach"), a).isNull());

    grantAllRights();
    // The value set in UserID is the one the stamps must carry, which is why UpdateUser is
    // compared with 7 below.
    dm().UserID = 7;
    const db::BulkResult done =
        dm().ChangeRows(dm().tblBuch, {a, b}, {{QStringLiteral("Schulfach"), QStringLiteral("Deutsch")}});
    EXPECT_EQ(done.written, 2);
    for (const int id : {a, b}) {
        EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Schulfach"), id).toString(),
                  QStringLiteral("Deutsch"));
        EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("UpdateUser"), id).toInt(), 7);
        // UpdateDate is compared as an ISO date string against Clock::today(), so the stamp holds
        // the day only.
        EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("UpdateDate"), id).toString(),
                  Clock::today().toString(Qt::ISODate));
    }
    // The readers' groups and passwords stay the user administration's.
    dm().UserAdminRecht = false;
    const int reader = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Sommer")}});
    refreshTables();
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_EQ(dm().ChangeRows(dm().tblKind, {reader}, {{QStringLiteral("usergruppe"), 1}}).written, 0);
}

// With a rule of the caller each row runs it and is stamped on its own; a refused row stays as it was.
TEST_F(BulkRulesTest, ACallersRuleRefusesRowsAloneAndTheOthersAreStamped) {
    const int a = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Momo")}});
    const int b = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Emil")}});
    refreshTables();
    grantAllRights();
    // The EXPECT_NE check for row b below depends on b's UpdateUser not already being 9 from when
    // it was added.
    dm().UserID = 9;
    const db::BulkResult done =
        dm().ChangeRows(dm().tblBuch, {a, b}, {{QStringLiteral("Schulfach"), QStringLiteral("Sport")}},
                        [b](db::RowChange& row) {
                            if (row.key() == b) {
                                throw db::Error(QStringLiteral("Emil bleibt."));
                            }
                        });
    EXPECT_EQ(done.written, 1);
    EXPECT_EQ(done.refused, 1);
    EXPECT_EQ(done.messages, QStringList{QStringLiteral("Emil bleibt.")});
    EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Schulfach"), a).toString(),
              QStringLiteral("Sport"));
    EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("UpdateUser"), a).toInt(), 9);
    EXPECT_TRUE(column(QStringLiteral("buch"), QStringLiteral("Schulfach"), b).isNull());
    // Row b got neither the new value nor the stamp, so its refusal comes before any stamping.
    EXPECT_NE(column(QStringLiteral("buch"), QStringLiteral("UpdateUser"), b).toInt(), 9);
    // The open table shows what was written.
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), a));
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("Schulfach")).asString(), QStringLiteral("Sport"));
}

// A bulk change passes the copies' before-post rule for every row, as a post
// of each would: duplicate inventory numbers and barcodes are noted and marked
// (the other copies with the code too), a missing inventory number becomes 1.
TEST_F(BulkRulesTest, ACopiesChangePassesTheirRuleRowByRow) {
    grantAllRights();
    const int twinA =
        addCopyRow({{QStringLiteral("Titel"), QStringLiteral("A")}, {QStringLiteral("Inventarnummer"), 7}});
    const int twinB =
        addCopyRow({{QStringLiteral("Titel"), QStringLiteral("B")}, {QStringLiteral("Inventarnummer"), 7}});
    const int coded = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("C")},
                                  {QStringLiteral("Inventarnummer"), 8},
                                  {QStringLiteral("Barcode"), QStringLiteral("2000001000010")}});
    const int otherCoded = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("D")},
                                       {QStringLiteral("Inventarnummer"), 9},
                                       {QStringLiteral("Barcode"), QStringLiteral("2000001000010")}});
    const int unnumbered = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("E")}});
    const int plain =
        addCopyRow({{QStringLiteral("Titel"), QStringLiteral("F")}, {QStringLiteral("Inventarnummer"), 10}});
    refreshTables();
    // NumMessages is reset so that the count of 2 checked below holds only what this change added.
    dm().NumMessages = 0;
    // Neither otherCoded nor twinB is among the ids passed, yet the rule still reaches otherCoded,
    // which is marked because it shares the barcode with coded.
    const db::BulkResult done = dm().ChangeRows(dm().tblBuch, {twinA, coded, unnumbered, plain},
                                                {{QStringLiteral("Schulfach"), QStringLiteral("Kunst")}});
    EXPECT_EQ(done.written, 4);
    EXPECT_EQ(done.refused, 0);
    struct Expected {
        int id;
        const char* mark;
        int inventory;
    };
    for (const Expected& e :
         {Expected{twinA, "T", 7}, Expected{coded, "T", 8}, Expected{otherCoded, "T", 9},
          Expected{unnumbered, "F", 1}, Expected{plain, "F", 10}, Expected{twinB, "F", 7}}) {
        // SCOPED_TRACE tags each failure with the row id, because all six cases run through one
        // loop.
        SCOPED_TRACE(e.id);
        EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("PMark"), e.id).toString(),
                  QString::fromUtf8(e.mark));
        EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Inventarnummer"), e.id).toInt(),
                  e.inventory);
    }
    // otherCoded gets the mark but not the change. Its Schulfach reads back as an empty string,
    // whether it is null or empty.
    EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Schulfach"), otherCoded).toString(), QString());
    // The warnings a post would show, kept with their rows instead of a box each.
    QStringList notices;
    for (const db::RowMessage& notice : done.notices) {
        notices << QString::number(notice.key) + QStringLiteral(" ") + notice.text;
    }
    EXPECT_EQ(
        notices,
        (QStringList{QString::number(twinA) + QStringLiteral(" ") + S(64729, QStringLiteral("7")),
                     QString::number(coded) + QStringLiteral(" ") + S(64735, QStringLiteral("2000001000010")),
                     QString::number(unnumbered) + QStringLiteral(" ") + S(64733)}));
    // Beyond the notices, NumMessages rises by 2 and ProtokollListe holds the barcode text of
    // string 64731.
    EXPECT_EQ(dm().NumMessages, 2);
    EXPECT_TRUE(dm().ProtokollListe.join(u'\n').contains(S(64731, QStringLiteral("2000001000010"))));
    // The open table shows the marks, the other copy's included.
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), otherCoded));
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("PMark")).asString(), QStringLiteral("T"));
}

// As an edit re-reads its row: a row deleted on another computer meanwhile is
// refused alone, one changed there keeps that change beside the new value.
TEST_F(BulkRulesTest, RowsChangedOrDeletedElsewhereAreTakenAsTheFileHoldsThem) {
    grantAllRights();
    const int kept = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("Momo")}, {QStringLiteral("Inventarnummer"), 1}});
    const int changed = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("Emil")}, {QStringLiteral("Inventarnummer"), 2}});
    const int gone = addCopyRow(
        {{QStringLiteral("Titel"), QStringLiteral("Heidi")}, {QStringLiteral("Inventarnummer"), 3}});
    refreshTables();
    // exec writes to the file directly after refreshTables. The open table therefore still holds
    // the old Stichwort and the row gone while ChangeRows runs.
    exec(QStringLiteral("UPDATE buch SET Stichwort = 'anderswo' WHERE Id = :id"),
         {{QStringLiteral("id"), changed}});
    exec(QStringLiteral("DELETE FROM buch WHERE Id = :id"), {{QStringLiteral("id"), gone}});
    const db::BulkResult done = dm().ChangeRows(dm().tblBuch, {kept, changed, gone},
                                                {{QStringLiteral("Schulfach"), QStringLiteral("Sport")}});
    EXPECT_EQ(done.written, 2);
    // Only the deleted row comes back in refusals, keyed by its id. written counts kept and
    // changed.
    ASSERT_EQ(done.refusals.size(), 1);
    EXPECT_EQ(done.refusals.first().key, gone);
    // The change keeps the Stichwort written elsewhere beside the new Schulfach instead of writing
    // back the open table's older value.
    EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Stichwort"), changed).toString(),
              QStringLiteral("anderswo"));
    EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Schulfach"), changed).toString(),
              QStringLiteral("Sport"));
    // The open table holds what the file holds.
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), changed));
    // After the change the open table also holds the outside Stichwort for that row.
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("Stichwort")).asString(), QStringLiteral("anderswo"));
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("Schulfach")).asString(), QStringLiteral("Sport"));
}

// The readers' rule for every row: a user name another reader has too, and a
// group with rights without a login, refuse that reader alone; no group
// becomes "Leser", a line break in a one-line column goes.
TEST_F(BulkRulesTest, AReadersChangePassesTheirRuleRowByRow) {
    grantAllRights();
    const int plain = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Sommer")},
                                    {QStringLiteral("usergruppe"), 0},
                                    {QStringLiteral("Ort"), QStringLiteral("Kiel\nNord")}});
    const int twin = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Winter")},
                                   {QStringLiteral("Username"), QStringLiteral("anna")}});
    // Herbst is not among the ids but causes the clash. Its "ANNA" counts as the same user name as
    // twin's "anna", so the comparison ignores case.
    addReaderRow({{QStringLiteral("Name"), QStringLiteral("Herbst")},
                  {QStringLiteral("Username"), QStringLiteral("ANNA")}});
    // rights has usergruppe 1 and no Username, which is the case of a group with rights but no
    // login.
    const int rights =
        addReaderRow({{QStringLiteral("Name"), QStringLiteral("Frost")}, {QStringLiteral("usergruppe"), 1}});
    refreshTables();
    dm().UserID = 3;
    const db::BulkResult done = dm().ChangeRows(dm().tblKind, {plain, twin, rights},
                                                {{QStringLiteral("Klasse"), QStringLiteral("6c")}});
    // Only plain is written. refusals keep the order of the ids passed, twin before rights.
    EXPECT_EQ(done.written, 1);
    QStringList refused;
    for (const db::RowMessage& refusal : done.refusals) {
        refused << QString::number(refusal.key) + QStringLiteral(" ") + refusal.text;
    }
    EXPECT_EQ(refused, (QStringList{QString::number(twin) + QStringLiteral(" ") + S(64716),
                                    QString::number(rights) + QStringLiteral(" ") + S(64712)}));
    EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("Klasse"), plain).toString(),
              QStringLiteral("6c"));
    // The 0 given in usergruppe is written back as 4, and "Kiel\nNord" becomes "Kiel Nord", with
    // the line break replaced by a space.
    EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("usergruppe"), plain).toInt(), 4);
    EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("Ort"), plain).toString(),
              QStringLiteral("Kiel Nord"));
    EXPECT_EQ(column(QStringLiteral("kind"), QStringLiteral("UpdateUser"), plain).toInt(), 3);
    for (const int id : {twin, rights}) {
        // Refused readers keep Klasse null, so no part of the change reaches them.
        EXPECT_TRUE(column(QStringLiteral("kind"), QStringLiteral("Klasse"), id).isNull()) << id;
    }
}

// Checks that DeleteRows keeps a reader who still has a copy pointing at them through Kind_id,
// names that reader in a message and deletes the others. It also checks that without Schreibrecht
// nothing is deleted.
TEST_F(BulkRulesTest, DeletesKeepAReaderWhoStillHasCopies) {
    grantAllRights();
    const int lisa = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Sommer")},
                                   {QStringLiteral("Vorname"), QStringLiteral("Lisa")}});
    const int tim = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Winter")},
                                  {QStringLiteral("Vorname"), QStringLiteral("Tim")}});
    // This copy links to lisa through Kind_id, and that link is what keeps her row.
    addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Momo")}, {QStringLiteral("Kind_id"), lisa}});
    refreshTables();
    const db::BulkResult result = dm().DeleteRows(dm().tblKind, {lisa, tim});
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(result.refused, 1);
    // The message names the reader as Name and Vorname joined by a comma with no space.
    EXPECT_EQ(result.messages, QStringList{S(64727, QStringLiteral("Sommer,Lisa"))});
    EXPECT_FALSE(column(QStringLiteral("kind"), QStringLiteral("Name"), lisa).isNull());
    // tim's row is gone from the file, so reading its column yields null. locate in the open table
    // fails for it too.
    EXPECT_TRUE(column(QStringLiteral("kind"), QStringLiteral("Name"), tim).isNull());
    EXPECT_FALSE(dm().tblKind.locate(QStringLiteral("Id"), tim));

    // With Schreibrecht off, the delete is refused with the same warning 64713 the change got, and
    // written is 0.
    dm().Schreibrecht = false;
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_EQ(dm().DeleteRows(dm().tblKind, {lisa}).written, 0);
}

} // namespace
} // namespace kolvu::test
