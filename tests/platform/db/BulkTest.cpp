// Bulk work: marked rows changed or deleted in one unit of work, rules that
// refuse single rows, and the forward-only cursor of reports and exports.

#include "DbFixture.h"

#include "platform/db/Bulk.h"

namespace kolvu::db::test {
namespace {

class BulkTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        addBooks({{QStringLiteral("Anna"), QStringLiteral("1001"), 3},
                  {QStringLiteral("Bert"), QStringLiteral("1002"), 1},
                  {QStringLiteral("Carla"), QStringLiteral("1003"), 2},
                  {QStringLiteral("Dora"), QStringLiteral("1004"), 4}});
    }

    QString fileTitle(qint64 id) {
        return db.selectValue(QStringLiteral("SELECT Titel FROM buch WHERE Id = ?1"), QVariantList{id})
            .toString();
    }
    QVariant fileValue(const QString& column, qint64 id) {
        return db.selectValue(QStringLiteral("SELECT %1 FROM buch WHERE Id = ?1").arg(column),
                              QVariantList{id});
    }
};

TEST_F(BulkTest, ChangesTheMarkedRowsAsAFieldStoresAndMovesThemInOrder) {
    auto table = openBooks(QStringLiteral("idx_Titel"));
    ASSERT_TRUE(table->locate(QStringLiteral("Titel"), QStringLiteral("Carla")));
    EventLog log;
    log.attach(*table);
    const BulkResult result =
        table->changeRows({1, 2}, {{QStringLiteral("Titel"), QStringLiteral("Zoe und ein zu langer Titel")},
                                   {QStringLiteral("Barcode"), QString()}});
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.refused, 0);
    // Cut to the column's width, an empty text stored as NULL.
    EXPECT_EQ(fileTitle(1), QStringLiteral("Zoe und ein zu lange"));
    EXPECT_TRUE(fileValue(QStringLiteral("Barcode"), 1).isNull());
    EXPECT_TRUE(fileValue(QStringLiteral("Barcode"), 2).isNull());
    EXPECT_EQ(fileTitle(3), QStringLiteral("Carla"));
    // No event ran; the table shows what the file holds, in order, still on its row.
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(titles(*table),
              (QStringList{QStringLiteral("Carla"), QStringLiteral("Dora"),
                           QStringLiteral("Zoe und ein zu lange"), QStringLiteral("Zoe und ein zu lange")}));
    EXPECT_EQ(table->fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Carla"));
    // The new values are found, by a scan and by the built index alike.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(table->locate(QStringLiteral("Barcode"), QStringLiteral("1003")));
        EXPECT_FALSE(table->locate(QStringLiteral("Barcode"), QStringLiteral("1001")));
    }
}

// The rows as the change wrote them are what a read gives: a whole number in a
// REAL column is a double, so the next change and a post pass the as-read check.
// Titles of the same length take the rows' old places; the rows still move in order.
TEST_F(BulkTest, TheWrittenRowsMatchTheFileForTheNextChange) {
    db.exec(QStringLiteral("UPDATE buch SET Medientyp = 2"));
    auto table = openBooks(QStringLiteral("idx_Titel"));
    for (const QString& title : {QStringLiteral("Erst"), QStringLiteral("Dann")}) {
        EXPECT_EQ(table->changeRows({1, 2}, {{QStringLiteral("Titel"), title}}).written, 2);
    }
    EXPECT_EQ(fileTitle(2), QStringLiteral("Dann"));
    EXPECT_EQ(titles(*table), (QStringList{QStringLiteral("Carla"), QStringLiteral("Dann"),
                                           QStringLiteral("Dann"), QStringLiteral("Dora")}));
    // The changed column itself REAL, set to a whole number; a key marked twice counts once.
    for (const QVariant& type : {QVariant(3), QVariant(4.0)}) {
        EXPECT_EQ(table->changeRows({2, 1, 2}, {{QStringLiteral("Medientyp"), type}}).written, 2);
    }
    ASSERT_TRUE(table->locate(QStringLiteral("Id"), 1));
    EXPECT_EQ(table->fieldByName(QStringLiteral("Medientyp")).value(), QVariant(4.0));
    table->edit();
    table->fieldByName(QStringLiteral("Barcode")).setAsString(QStringLiteral("9001"));
    table->post();
    EXPECT_EQ(fileValue(QStringLiteral("Barcode"), 1).toString(), QStringLiteral("9001"));
}

// A marked row changed or deleted on another computer since the table read it
// stops the whole change: nothing is written. A delete takes a row already gone.
TEST_F(BulkTest, ARowChangedElsewhereStopsTheBatch) {
    struct Case {
        const char* name;
        const char* elsewhere;
        bool deleting;
        bool refused;
    };
    for (const Case& c :
         {Case{"changed, change", "UPDATE buch SET Titel = 'Berta' WHERE Id = 2", false, true},
          Case{"other column changed, change", "UPDATE buch SET Medientyp = 2.5 WHERE Id = 2", false, true},
          Case{"deleted, change", "DELETE FROM buch WHERE Id = 2", false, true},
          Case{"changed, delete", "UPDATE buch SET Titel = 'Berta' WHERE Id = 2", true, true},
          Case{"deleted, delete", "DELETE FROM buch WHERE Id = 2", true, false}}) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM buch"));
        db.exec(QStringLiteral("INSERT INTO buch (Id, Titel) VALUES (1, 'Anna'), (2, 'Bert'), (3, 'Carla')"));
        auto table = openBooks();
        Database other;
        other.open(path());
        other.exec(QString::fromUtf8(c.elsewhere));
        const auto run = [&] {
            return c.deleting
                       ? table->deleteRows({1, 2, 3})
                       : table->changeRows({1, 2, 3}, {{QStringLiteral("Titel"), QStringLiteral("X")}});
        };
        if (c.refused) {
            try {
                run();
                ADD_FAILURE() << "not refused";
            } catch (const Error& error) {
                EXPECT_TRUE(error.message().startsWith(QStringLiteral("1 ")))
                    << error.message().toStdString();
            }
            // Nothing in the file, nothing in the open table: the rows before and after the changed one
            // alike.
            EXPECT_EQ(fileTitle(1), QStringLiteral("Anna"));
            EXPECT_EQ(fileTitle(3), QStringLiteral("Carla"));
            EXPECT_FALSE(titles(*table).contains(QStringLiteral("X")));
        } else {
            EXPECT_EQ(run().written, 2);
            EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM buch")).toInt(), 0);
            EXPECT_EQ(table->recordCount(), 0);
        }
    }
}

// More marked rows than one statement takes, of a table read paged (its rows
// hold the order column as read, the others are read when needed): the rows
// changed elsewhere are counted over every statement, and once read again all go.
TEST_F(BulkTest, ManyMarkedRowsOfAPagedTable) {
    db.exec(QStringLiteral("DELETE FROM buch"));
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                           "INSERT INTO buch (Id, Titel, Medientyp) SELECT i, 'T' || i, 1 FROM n"));
    auto table = std::make_unique<Table>(&db, QStringLiteral("buch.db"));
    table->setIndexName(QStringLiteral("idx_Titel"));
    table->setPagedAbove(0);
    table->open();
    ASSERT_TRUE(table->paged());
    QList<qint64> keys;
    for (qint64 id = 300; id >= 1; --id) {
        keys.append(id);
    }
    Database other;
    other.open(path());
    other.exec(QStringLiteral("UPDATE buch SET Titel = 'anders' WHERE Id IN (5, 250)"));
    try {
        table->changeRows(keys, {{QStringLiteral("Notiz"), QStringLiteral("X")}});
        ADD_FAILURE() << "not refused";
    } catch (const Error& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("2 "))) << error.message().toStdString();
    }
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM buch WHERE Notiz = 'X'")).toInt(), 0);
    table->refresh();
    EXPECT_EQ(table->changeRows(keys, {{QStringLiteral("Notiz"), QStringLiteral("X")}}).written, 300);
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM buch WHERE Notiz = 'X'")).toInt(), 300);
    for (const qint64 id : {qint64(1), qint64(250), qint64(300)}) {
        ASSERT_TRUE(table->locate(QStringLiteral("Id"), id));
        EXPECT_EQ(table->fieldByName(QStringLiteral("Notiz")).asString(), QStringLiteral("X")) << id;
    }
    EXPECT_EQ(table->fieldByName(QStringLiteral("Medientyp")).value(), QVariant(1.0));
}

// A rule sees each row, may add values, and refuses a row alone.
TEST_F(BulkTest, ARuleRefusesSingleRowsAndStampsTheOthers) {
    auto table = openBooks();
    const RowRule rule = [](RowChange& row) {
        if (row.oldValue(QStringLiteral("Titel")).toString() == QStringLiteral("Bert")) {
            throw Error(QStringLiteral("Bert bleibt."));
        }
        if (row.oldValue(QStringLiteral("Titel")).toString() == QStringLiteral("Dora")) {
            kolvu::db::abort(); // refused silently
        }
        row.setValue(QStringLiteral("PMark"), QStringLiteral("T"));
    };
    const BulkResult changed =
        table->changeRows({1, 2, 3, 4}, {{QStringLiteral("Notiz"), QStringLiteral("geprüft")}}, rule);
    EXPECT_EQ(changed.written, 2);
    EXPECT_EQ(changed.refused, 2);
    EXPECT_EQ(changed.messages, QStringList{QStringLiteral("Bert bleibt.")});
    for (const auto& [id, expected] : std::vector<std::pair<qint64, QString>>{
             {1, QStringLiteral("T")}, {2, QString()}, {3, QStringLiteral("T")}, {4, QString()}}) {
        EXPECT_EQ(fileValue(QStringLiteral("PMark"), id).toString(), expected) << id;
        EXPECT_EQ(fileValue(QStringLiteral("Notiz"), id).isNull(), expected.isEmpty()) << id;
    }
    table->first();
    EXPECT_EQ(table->fieldByName(QStringLiteral("PMark")).asString(), QStringLiteral("T"));

    const BulkResult deleted = table->deleteRows({1, 2, 3}, rule);
    EXPECT_EQ(deleted.written, 2);
    EXPECT_EQ(titles(*table), (QStringList{QStringLiteral("Bert"), QStringLiteral("Dora")}));
}

// The rows a rule gives the same values go in one statement; when the file
// refuses it (a unique index here), the rows are written one by one and only
// the one refused stays as it was.
TEST_F(BulkTest, RowsWithTheSameValuesGoTogetherAndARefusedOneStaysAlone) {
    db.exec(QStringLiteral("CREATE UNIQUE INDEX buch_code ON buch (Barcode)"));
    auto table = openBooks();
    const RowRule rule = [](RowChange& row) {
        // Two rows get the same new code; the others a code of their own.
        const QString title = row.oldValue(QStringLiteral("Titel")).toString();
        row.setValue(QStringLiteral("Barcode"),
                     title == QStringLiteral("Anna") || title == QStringLiteral("Bert")
                         ? QStringLiteral("9999")
                         : QStringLiteral("C-") + title);
        row.setValue(QStringLiteral("Notiz"), QStringLiteral("neu"));
    };
    const BulkResult changed = table->changeRows({1, 2, 3, 4}, {}, rule);
    EXPECT_EQ(changed.written, 3);
    EXPECT_EQ(changed.refused, 1);
    ASSERT_EQ(changed.refusals.size(), 1);
    EXPECT_EQ(changed.refusals.first().key, 2);
    EXPECT_FALSE(changed.refusals.first().text.isEmpty());
    for (const auto& [id, code] : std::vector<std::pair<qint64, QString>>{{1, QStringLiteral("9999")},
                                                                          {2, QStringLiteral("1002")},
                                                                          {3, QStringLiteral("C-Carla")},
                                                                          {4, QStringLiteral("C-Dora")}}) {
        EXPECT_EQ(fileValue(QStringLiteral("Barcode"), id).toString(), code) << id;
        EXPECT_EQ(fileValue(QStringLiteral("Notiz"), id).isNull(), id == 2) << id;
    }
    // The open table shows what was written, and what was not.
    ASSERT_TRUE(table->locate(QStringLiteral("Id"), 2));
    EXPECT_EQ(table->fieldByName(QStringLiteral("Barcode")).asString(), QStringLiteral("1002"));
    ASSERT_TRUE(table->locate(QStringLiteral("Id"), 3));
    EXPECT_EQ(table->fieldByName(QStringLiteral("Barcode")).asString(), QStringLiteral("C-Carla"));
}

TEST_F(BulkTest, AUnitOfWorkUndoesARefusedStepAloneAndAllWithoutCommit) {
    db.exec(QStringLiteral("CREATE UNIQUE INDEX buch_code ON buch (Barcode)"));
    const auto insert = [this](const char* code) {
        return [this, code] {
            db.exec(QStringLiteral("INSERT INTO buch (Titel, Barcode) VALUES ('neu', ?1)"),
                    QVariantList{QString::fromUtf8(code)});
        };
    };
    {
        UnitOfWork work(db);
        EXPECT_TRUE(work.step(insert("2001")));
        EXPECT_FALSE(work.step(insert("1001"))); // the code is taken: this row alone
        EXPECT_FALSE(work.step([] { kolvu::db::abort(); }));
        EXPECT_TRUE(work.step(insert("2002")));
        EXPECT_EQ(work.done(), 2);
        EXPECT_EQ(work.refused(), 2);
        EXPECT_EQ(work.messages().size(), 1);
        work.commit();
    }
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM buch WHERE Titel = 'neu'")).toInt(), 2);
    {
        UnitOfWork work(db);
        EXPECT_TRUE(work.step(insert("2003")));
        // Ends without commit: a cancel leaves nothing half-done.
    }
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM buch WHERE Titel = 'neu'")).toInt(), 2);
}

TEST_F(BulkTest, ACursorReadsForwardAndLeavesTheFileFree) {
    Cursor cursor(
        db,
        QStringLiteral("SELECT Titel, Inventarnummer AS Nummer FROM \"buch.db\" WHERE Inventarnummer >= :ab "
                       "ORDER BY Inventarnummer"),
        {{QStringLiteral("ab"), 2}});
    QStringList read;
    while (cursor.next()) {
        read << cursor.value(QStringLiteral("titel")).toString() + cursor.value(1).toString();
    }
    EXPECT_EQ(read,
              (QStringList{QStringLiteral("Carla2"), QStringLiteral("Anna3"), QStringLiteral("Dora4")}));
    EXPECT_EQ(cursor.rowsRead(), 3);
    EXPECT_EQ(cursor.columnIndex(QStringLiteral("NUMMER")), 1);
    EXPECT_THROW(cursor.value(QStringLiteral("Gibtsnicht")), Error);
    EXPECT_FALSE(cursor.next());

    Database other;
    DatabaseOptions options;
    options.busyTimeoutMs = 0;
    other.open(path(), options);
    other.begin();
    other.exec(QStringLiteral("UPDATE buch SET Titel = 'Anja' WHERE Id = 1"));
    EXPECT_NO_THROW(other.commit());
}

} // namespace
} // namespace kolvu::db::test
