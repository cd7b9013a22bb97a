// Bulk work through the data module: the rights and the stamps hold for every
// row as they do for a single post, and a reader with lent copies is kept.

#include "tests/data/rules/RulesFixture.h"

#include "common/StringTable.h"
#include "platform/core/Clock.h"

namespace kolvu::test {
namespace {

using BulkRulesTest = RulesTest;

TEST_F(BulkRulesTest, ChangesStampEveryRowAndNeedTheRight) {
    const int a = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Momo")}});
    const int b = addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Emil")}});
    refreshTables();

    loginWithoutRights(0, QStringLiteral("GAST"));
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    db::BulkResult refused =
        dm().ChangeRows(dm().tblBuch, {a, b}, {{QStringLiteral("Schulfach"), QStringLiteral("Deutsch")}});
    EXPECT_EQ(refused.written, 0);
    EXPECT_TRUE(column(QStringLiteral("buch"), QStringLiteral("Schulfach"), a).isNull());

    grantAllRights();
    dm().UserID = 7;
    const db::BulkResult done =
        dm().ChangeRows(dm().tblBuch, {a, b}, {{QStringLiteral("Schulfach"), QStringLiteral("Deutsch")}});
    EXPECT_EQ(done.written, 2);
    for (const int id : {a, b}) {
        EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("Schulfach"), id).toString(),
                  QStringLiteral("Deutsch"));
        EXPECT_EQ(column(QStringLiteral("buch"), QStringLiteral("UpdateUser"), id).toInt(), 7);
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
    EXPECT_NE(column(QStringLiteral("buch"), QStringLiteral("UpdateUser"), b).toInt(), 9);
    // The open table shows what was written.
    ASSERT_TRUE(dm().tblBuch.locate(QStringLiteral("Id"), a));
    EXPECT_EQ(dm().tblBuch.fieldByName(QStringLiteral("Schulfach")).asString(), QStringLiteral("Sport"));
}

TEST_F(BulkRulesTest, DeletesKeepAReaderWhoStillHasCopies) {
    grantAllRights();
    const int lisa = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Sommer")},
                                   {QStringLiteral("Vorname"), QStringLiteral("Lisa")}});
    const int tim = addReaderRow({{QStringLiteral("Name"), QStringLiteral("Winter")},
                                  {QStringLiteral("Vorname"), QStringLiteral("Tim")}});
    addCopyRow({{QStringLiteral("Titel"), QStringLiteral("Momo")}, {QStringLiteral("Kind_id"), lisa}});
    refreshTables();
    const db::BulkResult result = dm().DeleteRows(dm().tblKind, {lisa, tim});
    EXPECT_EQ(result.written, 1);
    EXPECT_EQ(result.refused, 1);
    EXPECT_EQ(result.messages, QStringList{S(64727, QStringLiteral("Sommer,Lisa"))});
    EXPECT_FALSE(column(QStringLiteral("kind"), QStringLiteral("Name"), lisa).isNull());
    EXPECT_TRUE(column(QStringLiteral("kind"), QStringLiteral("Name"), tim).isNull());
    EXPECT_FALSE(dm().tblKind.locate(QStringLiteral("Id"), tim));

    dm().Schreibrecht = false;
    dialogs().expectExactMessage(MsgType::Warning, S(64713));
    EXPECT_EQ(dm().DeleteRows(dm().tblKind, {lisa}).written, 0);
}

} // namespace
} // namespace kolvu::test
