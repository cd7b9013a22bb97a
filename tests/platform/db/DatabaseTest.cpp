/*
 * Tests the Database connection against the fixture's file: how it opens and refuses files, binds
 * parameters, keeps prepared statements and schema answers in step with changes from a second
 * connection, frees locks of abandoned statements, nests transactions and resolves table, column
 * and index names. A second Database opened on path() plays another computer, and db must see its
 * changes without reopening. The last test covers guarded, which turns a thrown error into a false
 * result and passes its message to a sink.
 */
#include "DbFixture.h"

#include "platform/db/Bulk.h"
#include "platform/db/Errors.h"

namespace kolvu::db::test {
namespace {

using DatabaseTest = DbFixture;

TEST_F(DatabaseTest, OpensWithRollbackJournalAndNoForeignKeys) {
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(db.selectValue(QStringLiteral("PRAGMA foreign_keys")).toInt(), 0);
    // The fixture's connection waits up to 5000 ms for a lock held by another connection.
    EXPECT_EQ(db.busyTimeoutMs(), 5000);
}

TEST_F(DatabaseTest, NoStatementCanWriteTheSchemaItself) {
    const QString file = db.filePath();
    // The pragma is ignored; the schema table stays read-only.
    db.exec(QStringLiteral("PRAGMA writable_schema=ON"));
    EXPECT_THROW(db.exec(QStringLiteral("UPDATE sqlite_master SET sql = 'kaputt' WHERE name = 'buch'")),
                 Error);
    EXPECT_THROW(db.exec(QStringLiteral("PRAGMA writable_schema=ON; DELETE FROM sqlite_master")), Error);
    db.close();
    Database again;
    // Reopening proves the refused writes left the schema whole: the table is still found and the
    // quick check answers ok.
    again.open(file);
    EXPECT_TRUE(again.tableExists(QStringLiteral("buch")));
    EXPECT_EQ(again.selectValue(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
}

TEST_F(DatabaseTest, RefusesAFileThatIsNoDatabase) {
    const QString bad = m_dir.filePath(QStringLiteral("kaputt.sqlite"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of text lack the header of a database file, so open must throw and leave the
    // connection closed.
    file.write(QByteArray(4096, 'x'));
    file.close();
    Database other;
    EXPECT_THROW(other.open(bad), Error);
    EXPECT_FALSE(other.isOpen());
}

TEST_F(DatabaseTest, ExecBindsNamedAndPositionalParameters) {
    // Names are matched ignoring case and a leading colon: the key Titel binds :titel and the key
    // :code binds :CODE; one row is changed.
    EXPECT_EQ(db.exec(QStringLiteral("INSERT INTO buch (Titel, Barcode) VALUES (:titel, :CODE)"),
                      QVariantMap{{QStringLiteral("Titel"), QStringLiteral("Öl")},
                                  {QStringLiteral(":code"), QStringLiteral("4006381333931")}}),
              1);
    const qint64 id = db.lastInsertId();
    EXPECT_GT(id, 0);
    const SqlRows rows =
        db.select(QStringLiteral("SELECT Titel, Barcode FROM buch WHERE Id = ?1"), QVariantList{id});
    ASSERT_EQ(rows.size(), 1);
    // Result columns can be read by name regardless of case, or by position.
    EXPECT_EQ(rows.value(0, QStringLiteral("titel")).toString(), QStringLiteral("Öl"));
    EXPECT_EQ(rows.value(0, 1).toString(), QStringLiteral("4006381333931"));
    // An empty text binds as NULL, as the engine stores empty strings.
    db.exec(QStringLiteral("UPDATE buch SET Titel = ?1"), QVariantList{QString()});
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM buch WHERE Titel IS NULL")).toInt(), 1);
    // With two statements in one text the result is 1, not 2, so the count is not a sum over both
    // updates of the single row.
    EXPECT_EQ(db.exec(QStringLiteral("UPDATE buch SET PMark = 'T'; UPDATE buch SET PMark = 'F'")), 1);
}

// The connection keeps what it prepared and what it learnt of the schema; a
// change made on another computer must show all the same.
TEST_F(DatabaseTest, KeptAnswersFollowTheSchemaOfTheFile) {
    ASSERT_FALSE(db.findIndex(QStringLiteral("buch"), QStringLiteral("Stamp")));
    // columns accepts the name with a .db ending and gives the count before any change from the
    // other connection.
    const int columnsBefore = db.columns(QStringLiteral("buch.db")).size();
    db.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('a')"));
    EXPECT_EQ(db.select(QStringLiteral("SELECT * FROM buch")).columns.size(), columnsBefore);

    Database other;
    other.open(path());
    other.exec(QStringLiteral("ALTER TABLE buch ADD COLUMN Standort VARCHAR(20)"));
    other.exec(QStringLiteral("CREATE INDEX buch__Stamp ON buch (Stamp)"));
    other.exec(QStringLiteral("CREATE TABLE Neu (Id INTEGER PRIMARY KEY)"));

    // Each answer must show the other connection's new column, index and table, though db learnt
    // the schema before they were made.
    EXPECT_EQ(db.columns(QStringLiteral("buch")).size(), columnsBefore + 1);
    EXPECT_EQ(db.columns(QStringLiteral("buch")).last().name, QStringLiteral("Standort"));
    EXPECT_TRUE(db.findIndex(QStringLiteral("buch"), QStringLiteral("Stamp")));
    EXPECT_EQ(db.resolveTable(QStringLiteral("neu.db")), QStringLiteral("Neu"));
    EXPECT_TRUE(db.tables().contains(QStringLiteral("Neu")));
    // The kept statement of the same text reads the new column too, as a cursor does.
    EXPECT_EQ(db.select(QStringLiteral("SELECT * FROM buch")).columns.size(), columnsBefore + 1);
    // A second change after the kept statement's rerun must reach a new Cursor as well, with the
    // updated value in the new column.
    other.exec(QStringLiteral("ALTER TABLE buch ADD COLUMN Regal VARCHAR(20)"));
    other.exec(QStringLiteral("UPDATE buch SET Regal = 'R4'"));
    Cursor rows(db, QStringLiteral("SELECT * FROM buch"));
    EXPECT_EQ(rows.columnCount(), columnsBefore + 2);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(QStringLiteral("Regal")).toString(), QStringLiteral("R4"));
    EXPECT_FALSE(rows.next());
}

// A statement given up half-way through its rows leaves the file free for other
// computers, and the next statement of the same text starts from the first row.
TEST_F(DatabaseTest, AStatementGivenUpHalfWayHoldsNoLock) {
    // Leaving the block destroys the statement after one of its three rows, which must free the
    // file.
    addAbc();
    const QString sql = QStringLiteral("SELECT Titel FROM buch ORDER BY Id");
    {
        Statement statement(db, sql);
        ASSERT_TRUE(statement.next());
        EXPECT_EQ(statement.value(0).toString(), QStringLiteral("Anna"));
    }
    Database other;
    DatabaseOptions options;
    options.busyTimeoutMs = 0; // a lock still held would fail at once
    other.open(path(), options);
    other.begin();
    other.exec(QStringLiteral("UPDATE buch SET Titel = 'Anja' WHERE Titel = 'Anna'"));
    // With no wait allowed, commit would throw at once if the abandoned statement still held its
    // read lock.
    EXPECT_NO_THROW(other.commit());

    // A fresh statement of the same text starts at the first row and sees the other connection's
    // committed change.
    Statement again(db, sql);
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.value(0).toString(), QStringLiteral("Anja"));
    // Two statements of one text at once are two statements.
    Statement second(db, sql);
    ASSERT_TRUE(second.next());
    ASSERT_TRUE(again.next());
    EXPECT_EQ(second.value(0).toString(), QStringLiteral("Anja"));
    // After one step each, second is on the first row and again on the second, so the two
    // statements move independently.
    EXPECT_EQ(again.value(0).toString(), QStringLiteral("Bert"));
}

TEST_F(DatabaseTest, ErrorsCarryGermanText) {
    try {
        db.exec(QStringLiteral("SELECT * FROM gibtsnicht"));
        // Reached only if the query on a missing table does not throw.
        FAIL();
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Datenbankfehler")))
            << error.message().toStdString();
    }
}

TEST_F(DatabaseTest, NestedTransactionsUseSavepoints) {
    {
        Transaction outer(db);
        db.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('a')"));
        {
            // Inside an open transaction a new one nests, raising the depth to 2; leaving it
            // without commit undoes only its own insert.
            Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('b')"));
            EXPECT_EQ(db.transactionDepth(), 2);
        } // rolled back
        {
            Transaction inner(db);
            db.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('c')"));
            inner.commit();
        }
        // Committing the outer transaction keeps a and c; b was undone by the inner one that was
        // never committed.
        outer.commit();
    }
    EXPECT_EQ(db.transactionDepth(), 0);
    EXPECT_EQ(db.select(QStringLiteral("SELECT Titel FROM buch ORDER BY Titel")).rows,
              (QVector<QVariantList>{{QStringLiteral("a")}, {QStringLiteral("c")}}));
    {
        // A top-level transaction left without commit undoes the delete, so both rows remain.
        Transaction dropped(db);
        db.exec(QStringLiteral("DELETE FROM buch"));
    }
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM buch")).toInt(), 2);
}

TEST_F(DatabaseTest, TableNamesIgnoreCaseAndFileExtensions) {
    // Each spelling, with or without the .db ending and in any case, resolves to the stored name
    // buch.
    for (const char* name : {"buch.db", "Buch.DB", "BUCH", "buch"}) {
        EXPECT_EQ(db.resolveTable(QString::fromLatin1(name)), QStringLiteral("buch")) << name;
    }
    // An unknown table gives an empty name rather than an error.
    EXPECT_TRUE(db.resolveTable(QStringLiteral("Kind.DB")).isEmpty());
    EXPECT_TRUE(db.tables().contains(QStringLiteral("buch")));
}

TEST_F(DatabaseTest, ColumnsComeWithDeclaredTypes) {
    const QVector<ColumnInfo> columns = db.columns(QStringLiteral("Buch.db"));
    // Declared types map to field types: column 1 is a String of size 20, and column 0 is AutoInc.
    ASSERT_EQ(columns.size(), 11);
    EXPECT_EQ(columns.at(0).name, QStringLiteral("Id"));
    EXPECT_EQ(columns.at(0).type.type, FieldType::AutoInc);
    EXPECT_EQ(columns.at(1).type.type, FieldType::String);
    EXPECT_EQ(columns.at(1).type.size, 20);
    EXPECT_EQ(columns.at(3).type.type, FieldType::Date);
    EXPECT_EQ(columns.at(5).type.type, FieldType::Currency);
}

TEST_F(DatabaseTest, NamedIndexesWithDescendingColumns) {
    // The name IDX_TITEL finds the index stored as buch_idx_Titel, so the lookup name need not
    // equal the stored one.
    const auto titel = db.findIndex(QStringLiteral("buch"), QStringLiteral("IDX_TITEL"));
    ASSERT_TRUE(titel.has_value());
    EXPECT_EQ(titel->name, QStringLiteral("buch_idx_Titel"));
    ASSERT_EQ(titel->columns.size(), 1);
    EXPECT_EQ(titel->columns.at(0).collation, QStringLiteral("NOCASE"));
    const auto inventar = db.findIndex(QStringLiteral("buch.db"), QStringLiteral("buch_inventar_desc"));
    ASSERT_TRUE(inventar.has_value());
    // A column indexed in descending order is flagged; a name with no index gives an empty
    // optional.
    EXPECT_TRUE(inventar->columns.at(0).descending);
    EXPECT_FALSE(db.findIndex(QStringLiteral("buch"), QStringLiteral("nichtda")).has_value());
}

TEST(Guarded, AbortIsSilentAndErrorsGoToTheSink) {
    QStringList shown;
    const ErrorSink sink = [&shown](const Error& error) { shown.append(error.message()); };
    EXPECT_TRUE(guarded([] {}, sink));
    // abort makes guarded return false without calling the sink, so shown stays empty.
    EXPECT_FALSE(guarded([] { kolvu::db::abort(); }, sink));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(guarded([] { throw Error(QStringLiteral("Fehler")); }, sink));
    // Both a database Error and a std::runtime_error reach the sink with their text, in the order
    // thrown.
    EXPECT_FALSE(guarded([] { throw std::runtime_error("anders"); }, sink));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Fehler"), QStringLiteral("anders")}));
}

} // namespace
} // namespace kolvu::db::test
