/*
 * Gives each test a fresh SQLite file in a temporary folder holding a buch table with two indexes,
 * plus helpers that add rows, open that table through a Table and read the Titel column of any
 * data set. SetUp runs before each test body, so every helper can rely on the table existing and
 * being empty. EventLog swaps a data set's event handlers for ones that append the event's name,
 * so a test can compare the exact sequence an operation fires.
 */
#pragma once
// A fresh database file in a temporary folder, with a small copies table.

#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kolvu::db::test {

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no database is opened without a valid
        // folder.
        ASSERT_TRUE(m_dir.isValid());
        db.open(path());
        db.exec(QStringLiteral(
            "CREATE TABLE buch (Id INTEGER PRIMARY KEY AUTOINCREMENT, Titel VARCHAR(20), Barcode "
            "VARCHAR(13), "
            "Datum DATE, Inventarnummer INTEGER, preis CURRENCY, Medientyp REAL, Kind_id INTEGER, "
            "Stamp DATETIME, Notiz TEXT, PMark VARCHAR(1))"));
        db.exec(QStringLiteral("CREATE INDEX buch_idx_Titel ON buch (Titel COLLATE NOCASE)"));
        db.exec(QStringLiteral("CREATE INDEX buch_Inventar_Desc ON buch (Inventarnummer DESC)"));
    }

    // The file lies inside m_dir, so it goes away with the folder; a second Database can open the
    // same file through this path.
    QString path() const { return m_dir.filePath(QStringLiteral("kolvu.sqlite")); }

    // Rows (Titel, Barcode, Inventarnummer) in id order.
    void addBooks(const std::vector<std::tuple<QString, QString, int>>& books) {
        for (const auto& [titel, barcode, inventar] : books) {
            // Id autoincrements, so ids follow the vector's order.
            db.exec(QStringLiteral("INSERT INTO buch (Titel, Barcode, Inventarnummer) VALUES (?1, ?2, ?3)"),
                    QVariantList{titel, barcode, inventar});
        }
    }

    void addAbc() {
        // Ids 1, 2, 3 go to Anna, Bert, Carla, while Inventarnummer runs 3, 1, 2, so an order by
        // Inventarnummer differs from the id order.
        addBooks({{QStringLiteral("Anna"), QStringLiteral("1001"), 3},
                  {QStringLiteral("Bert"), QStringLiteral("1002"), 1},
                  {QStringLiteral("Carla"), QStringLiteral("1003"), 2}});
    }

    std::unique_ptr<Table> openBooks(const QString& index = {}) {
        // The caller owns the table, which keeps a pointer to db and so must not outlive the
        // fixture.
        auto table = std::make_unique<Table>(&db, QStringLiteral("buch.db"));
        table->setName(QStringLiteral("tblBuch"));
        table->setIndexName(index);
        table->open();
        return table;
    }

    static QStringList titles(DataSet& set) {
        QStringList result;
        // The saved bookmark puts the cursor back afterwards. first() and next() still fire scroll
        // events, so an attached EventLog records them. On an empty set the loop never runs and
        // the list is empty.
        const Bookmark mark = set.bookmark();
        set.first();
        while (!set.eof()) {
            result.append(set.fieldByName(QStringLiteral("Titel")).asString());
            set.next();
        }
        set.gotoBookmark(mark);
        return result;
    }

    // Declared before db, so the folder is created first and removed only after db is destroyed.
    QTemporaryDir m_dir;
    Database db;
};

// Records the data set's events by name.
struct EventLog {
    std::vector<std::string> events;

    void attach(DataSet& set) {
        auto& e = set.events();
        // Each handler captures this, so the EventLog must outlive the data set's use of these
        // handlers.
        const auto rec = [this](const char* name) {
            return [this, name](DataSet&) { events.emplace_back(name); };
        };
        // Plain assignment is refused with Error once a handler is wired, so attach works only on
        // a set whose handlers are still empty, and only once.
        e.beforeOpen = rec("beforeOpen");
        e.afterOpen = rec("afterOpen");
        e.beforeClose = rec("beforeClose");
        e.afterClose = rec("afterClose");
        e.beforeInsert = rec("beforeInsert");
        e.afterInsert = rec("afterInsert");
        e.onNewRecord = rec("onNewRecord");
        e.beforeEdit = rec("beforeEdit");
        e.afterEdit = rec("afterEdit");
        e.beforePost = rec("beforePost");
        e.afterPost = rec("afterPost");
        e.beforeCancel = rec("beforeCancel");
        e.afterCancel = rec("afterCancel");
        e.beforeDelete = rec("beforeDelete");
        e.afterDelete = rec("afterDelete");
        e.beforeScroll = rec("beforeScroll");
        e.afterScroll = rec("afterScroll");
        e.beforeRefresh = rec("beforeRefresh");
        e.afterRefresh = rec("afterRefresh");
    }
};

} // namespace kolvu::db::test
