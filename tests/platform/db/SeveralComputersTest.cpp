// Two connections on one file, as two computers on a shared folder.

#include "DbFixture.h"

#include "platform/db/SessionRegistry.h"

#include <QSysInfo>

namespace kolvu::db::test {
namespace {

// Each test runs two connections on one file: db from the fixture and other, which SetUp opens on
// path() after addAbc has written the starting rows through db.
class SeveralComputersTest : public DbFixture {
protected:
    // The fixture's SetUp runs first so that addAbc and path() have its connection and file to
    // work on; other opens last and so sees the rows addAbc wrote.
    void SetUp() override {
        DbFixture::SetUp();
        addAbc();
        other.open(path());
    }
    // setStaleAfterSeconds is static, so the -1 that StaleSessionsAreCleanedUp sets would carry
    // over into later tests; this puts the stale age back to 600 seconds after each one.
    void TearDown() override { SessionRegistry::setStaleAfterSeconds(600); }

    Field& titel(Table& t) { return t.fieldByName(QStringLiteral("Titel")); }

    Database other;
};

// The exact message a conflict raises: several tests compare it word for word, so a change in its
// wording must be made here too.
const QString kConflict =
    QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz geändert oder gelöscht.");

// The edit reads the row again rather than keeping the values from the open, and the post keeps
// the other connection's Barcode: Titel || Barcode gives "Anke" followed by "9".
TEST_F(SeveralComputersTest, EditSeesTheOtherComputersLatestValues) {
    auto table = openBooks();
    other.exec(QStringLiteral("UPDATE buch SET Titel = 'Anja', Barcode = '9' WHERE Id = 1"));
    table->edit();
    EXPECT_EQ(titel(*table).asString(), QStringLiteral("Anja"));
    titel(*table).setAsString(QStringLiteral("Anke"));
    table->post();
    EXPECT_EQ(other.selectValue(QStringLiteral("SELECT Titel || Barcode FROM buch WHERE Id = 1")).toString(),
              QStringLiteral("Anke9"));
}

struct ConflictCase {
    const char* name;
    const char* otherStatement;
};

// For each case the row is reset to Anna/1001, so no case depends on the one before; the other
// connection's statement lands between the edit and the post.
TEST_F(SeveralComputersTest, APostNeverOverwritesAChangeMadeMeanwhile) {
    const ConflictCase cases[] = {
        {"same column changed", "UPDATE buch SET Titel = 'Anja' WHERE Id = 1"},
        {"other column changed", "UPDATE buch SET Barcode = '9' WHERE Id = 1"},
        {"row deleted", "DELETE FROM buch WHERE Id = 1"},
    };
    for (const ConflictCase& c : cases) {
        db.exec(QStringLiteral("DELETE FROM buch"));
        db.exec(QStringLiteral("INSERT INTO buch (Id, Titel, Barcode) VALUES (1, 'Anna', '1001')"));
        auto table = openBooks();
        table->edit();
        titel(*table).setAsString(QStringLiteral("Anne"));
        other.exec(QString::fromLatin1(c.otherStatement));
        // Read after the other change, so the comparison below shows the refused post left the
        // file just as the other connection left it.
        const QVariant before =
            other.selectValue(QStringLiteral("SELECT Titel || '/' || Barcode FROM buch WHERE Id = 1"));
        try {
            table->post();
            ADD_FAILURE() << c.name << ": post went through";
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), kConflict) << c.name;
        }
        // After a refused post the data set stays in Edit, so the value typed in is kept.
        EXPECT_EQ(table->state(), DataSetState::Edit) << c.name;
        EXPECT_EQ(other.selectValue(QStringLiteral("SELECT Titel || '/' || Barcode FROM buch WHERE Id = 1")),
                  before)
            << c.name;
    }
}

// An edit made inside a write transaction read the row under the write lock,
// so its post need not read it again; but not once this connection changed
// rows or undid work since the edit's read.
TEST_F(SeveralComputersTest, AnEditReadUnderTheWriteLockIsCheckedAgainAfterOwnWritesOrAnUndo) {
    const struct {
        const char* name;
        bool undoBeforeEdit;
    } cases[] = {{"the same row written after the edit", false}, {"the edit's read undone", true}};
    for (const auto& c : cases) {
        db.exec(QStringLiteral("UPDATE buch SET Titel = 'Anna' WHERE Id = 1"));
        auto table = openBooks();
        Transaction transaction(db);
        // In the undo case the edit reads 'Anja' inside an inner transaction that then rolls back
        // to 'Anna', so the row no longer matches the edit's read; in the other case this
        // connection's own write changes the row after the edit.
        if (c.undoBeforeEdit) {
            Transaction inner(db);
            db.exec(QStringLiteral("UPDATE buch SET Titel = 'Anja' WHERE Id = 1"));
            table->edit();
            inner.rollback();
        } else {
            table->edit();
            db.exec(QStringLiteral("UPDATE buch SET Titel = 'Anja' WHERE Id = 1"));
        }
        titel(*table).setAsString(QStringLiteral("Anke"));
        // In either case the post checks the row again and refuses it.
        EXPECT_THROW(table->post(), Error) << c.name;
        table->cancel();
        // Rolling back leaves the row unchanged for the next round, which also resets it to Anna
        // at its start.
        transaction.rollback();
    }
    // Nothing between the edit and the post: it is written.
    auto table = openBooks();
    // Inside a transaction, with nothing between the edit and the post, the post goes through, and
    // other sees it once the transaction commits.
    Transaction transaction(db);
    table->edit();
    titel(*table).setAsString(QStringLiteral("Anke"));
    table->post();
    transaction.commit();
    EXPECT_EQ(other.selectValue(QStringLiteral("SELECT Titel FROM buch WHERE Id = 1")).toString(),
              QStringLiteral("Anke"));
}

// The post changes only Titel; it must not fail over the Notiz it never touched, and hex(Notiz)
// shows the bytes are left exactly as they were.
TEST_F(SeveralComputersTest, OddBytesInATextDoNotBlockTheRow) {
    // "Müller" written in Windows-1252 by some outside tool: no valid UTF-8.
    db.exec(QStringLiteral("UPDATE buch SET Notiz = CAST(X'4DFC6C6C6572' AS TEXT) WHERE Id = 1"));
    auto table = openBooks();
    table->edit();
    titel(*table).setAsString(QStringLiteral("Anne"));
    table->post();
    EXPECT_EQ(
        other.selectValue(QStringLiteral("SELECT hex(Notiz) || Titel FROM buch WHERE Id = 1")).toString(),
        QStringLiteral("4DFC6C6C6572Anne"));
}

// The refused edit returns to Browse and the data set drops the row that is gone: two rows remain,
// and the current one is Bert, the row after Anna.
TEST_F(SeveralComputersTest, EditOfARowDeletedElsewhereSaysSo) {
    auto table = openBooks();
    other.exec(QStringLiteral("DELETE FROM buch WHERE Id = 1"));
    try {
        table->edit();
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), kConflict);
    }
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(table->recordCount(), 2);
    EXPECT_EQ(titel(*table).asString(), QStringLiteral("Bert"));
}

// A row changed elsewhere is not removed (the file still has 3 rows); a row already deleted
// elsewhere is removed without complaint, leaving 2 in the data set.
TEST_F(SeveralComputersTest, DeleteRefusesAChangedRowAndAcceptsAGoneOne) {
    auto table = openBooks();
    other.exec(QStringLiteral("UPDATE buch SET Titel = 'Anja' WHERE Id = 1"));
    EXPECT_THROW(table->remove(), Error);
    EXPECT_EQ(other.selectValue(QStringLiteral("SELECT count(*) FROM buch")).toInt(), 3);
    table->next();
    other.exec(QStringLiteral("DELETE FROM buch WHERE Id = 2"));
    table->remove();
    EXPECT_EQ(table->recordCount(), 2);
}

// The deleted row held the highest Id, yet the new row gets a higher one, so that Id is not handed
// out again.
TEST_F(SeveralComputersTest, IdsAreNeverReused) {
    auto table = openBooks();
    table->last();
    const qint64 last = table->fieldByName(QStringLiteral("Id")).asLargeInt();
    table->remove();
    table->append();
    titel(*table).setAsString(QStringLiteral("Neu"));
    table->post();
    EXPECT_GT(table->fieldByName(QStringLiteral("Id")).asLargeInt(), last);
}

// impatient waits only 50 ms for a lock and stays out of the session table; other's open
// transaction with a write holds the lock, so the post fails with a message containing "gesperrt"
// and keeps the edit, and it succeeds once other commits.
TEST_F(SeveralComputersTest, ALockedDatabaseFailsThePostCleanly) {
    Database impatient;
    DatabaseOptions options;
    options.busyTimeoutMs = 50;
    options.registerSession = false;
    impatient.open(path(), options);
    Table table(&impatient, QStringLiteral("buch"));
    table.open();
    table.edit();
    titel(table).setAsString(QStringLiteral("Anne"));
    other.begin();
    other.exec(QStringLiteral("UPDATE buch SET Barcode = '7' WHERE Id = 3"));
    try {
        table.post();
        FAIL();
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("gesperrt"))) << error.message().toStdString();
    }
    EXPECT_EQ(table.state(), DataSetState::Edit);
    other.commit();
    table.post();
    EXPECT_EQ(other.selectValue(QStringLiteral("SELECT Titel FROM buch WHERE Id = 1")).toString(),
              QStringLiteral("Anne"));
}

// db and other each hold a session, so db counts exactly one other; an exclusive open is refused
// while other is open and allowed once it has closed.
TEST_F(SeveralComputersTest, TheRegistryKnowsWhoElseHasTheDatabaseOpen) {
    ASSERT_NE(db.sessions(), nullptr);
    EXPECT_TRUE(db.sessions()->othersOpen());
    EXPECT_EQ(db.sessions()->others().size(), 1);
    Table reindex(&db, QStringLiteral("buch"));
    reindex.setExclusive(true);
    EXPECT_THROW(reindex.open(), Error);
    other.close();
    EXPECT_FALSE(db.sessions()->othersOpen());
    reindex.open();
    EXPECT_TRUE(reindex.active());
}

// Of the three rows inserted, the one from this host with pid 999999999 and the one 7200 seconds
// old are removed by others(), leaving db's own session and the third host's: a count of 2.
TEST_F(SeveralComputersTest, StaleSessionsAreCleanedUp) {
    other.close();
    const QString host = QSysInfo::machineHostName();
    db.exec(QStringLiteral("INSERT INTO kolvu_sessions (Host, Pid, Heartbeat) VALUES "
                           "(?1, 999999999, CAST(strftime('%s','now') AS INTEGER)), "
                           "('anderer-rechner', 4711, CAST(strftime('%s','now') AS INTEGER) - 7200), "
                           "('dritter-rechner', 4712, CAST(strftime('%s','now') AS INTEGER))"),
            QVariantList{host});
    const QList<SessionInfo> others = db.sessions()->others();
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others.first().host, QStringLiteral("dritter-rechner"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM kolvu_sessions")).toInt(), 2);
    // With a stale age of -1, every other session counts as stale, so none is reported open.
    SessionRegistry::setStaleAfterSeconds(-1);
    EXPECT_FALSE(db.sessions()->othersOpen());
}

// other's write lock keeps late from writing its session row at open; late still opens, with ownId
// 0, and the first heartbeat after the commit enters the row.
TEST_F(SeveralComputersTest, ABusyFileStillOpensAndTheHeartbeatEntersTheSessionLater) {
    other.begin();
    other.exec(QStringLiteral("UPDATE buch SET PMark = 'T'"));
    Database late;
    DatabaseOptions options;
    options.busyTimeoutMs = 50;
    late.open(path(), options);
    ASSERT_NE(late.sessions(), nullptr);
    EXPECT_EQ(late.sessions()->ownId(), 0);
    other.commit();
    late.sessions()->heartbeat();
    EXPECT_GT(late.sessions()->ownId(), 0);
    // A session another program took for stale comes back with the next heartbeat.
    db.exec(QStringLiteral("DELETE FROM kolvu_sessions WHERE Id = ?1"),
            QVariantList{late.sessions()->ownId()});
    // The heartbeat writes the session again after its row was deleted; the count checks the id
    // that ownId gives afterwards.
    late.sessions()->heartbeat();
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM kolvu_sessions WHERE Id = ?1"),
                             QVariantList{late.sessions()->ownId()})
                  .toInt(),
              1);
}

// Closing a connection deletes its own row from kolvu_sessions.
TEST_F(SeveralComputersTest, ClosingRemovesTheSession) {
    const qint64 id = other.sessions()->ownId();
    EXPECT_EQ(
        db.selectValue(QStringLiteral("SELECT count(*) FROM kolvu_sessions WHERE Id = ?1"), QVariantList{id})
            .toInt(),
        1);
    other.close();
    EXPECT_EQ(
        db.selectValue(QStringLiteral("SELECT count(*) FROM kolvu_sessions WHERE Id = ?1"), QVariantList{id})
            .toInt(),
        0);
}

} // namespace
} // namespace kolvu::db::test
