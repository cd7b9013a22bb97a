// A data set opened to read its rows when needed, the change of order found in
// memory, and the stored filter judged by the file for rows not read yet.

#include "tests/platform/db/DbFixture.h"

#include <QRandomGenerator>

namespace kolvu::db::test {
namespace {

using ReadWhenNeededTest = DbFixture;

Field& f(DataSet& set, const char* name) {
    return set.fieldByName(QString::fromUtf8(name));
}

TEST_F(ReadWhenNeededTest, RowsAreReadWhenFirstNeededWithWhatTheFileHoldsThen) {
    addAbc();
    struct Case {
        const char* what;
        std::function<void(Table&)> need;
        QString expected; // the title the data set stands on afterwards
    };
    const std::vector<Case> cases = {
        {"a count", [](Table& t) { EXPECT_EQ(t.recordCount(), 4); }, QStringLiteral("Anna")},
        {"a field", [](Table& t) { EXPECT_EQ(f(t, "Titel").asString(), QStringLiteral("Anna")); },
         QStringLiteral("Anna")},
        {"the end of the rows", [](Table& t) { EXPECT_FALSE(t.eof()); }, QStringLiteral("Anna")},
        {"a move", [](Table& t) { t.last(); }, QStringLiteral("Dora")},
        {"a locate", [](Table& t) { EXPECT_TRUE(t.locate(QStringLiteral("Titel"), QStringLiteral("Bert"))); },
         QStringLiteral("Bert")},
        {"a refresh", [](Table& t) { t.refresh(); }, QStringLiteral("Anna")},
        {"an edit",
         [](Table& t) {
             t.edit();
             t.cancel();
         },
         QStringLiteral("Anna")},
        {"a bookmark", [](Table& t) { EXPECT_TRUE(t.bookmark().valid); }, QStringLiteral("Anna")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec(QStringLiteral("DELETE FROM buch WHERE Titel = 'Dora'"));
        Table table(&db, QStringLiteral("buch.db"));
        table.setIndexName(QStringLiteral("idx_Titel"));
        table.setReadWhenNeeded(true);
        table.open();
        EXPECT_TRUE(table.active());
        EXPECT_FALSE(table.rowsRead());
        ASSERT_TRUE(table.findField(QStringLiteral("Titel"))); // the fields are there before the rows
        // Written after the open, before the rows were read: the read has it.
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES ('Dora', 4)"));
        c.need(table);
        EXPECT_TRUE(table.rowsRead());
        EXPECT_EQ(titles(table).size(), 4);
        EXPECT_EQ(f(table, "Titel").asString(), c.expected);
    }
}

TEST_F(ReadWhenNeededTest, OrderAndFilterChosenBeforeTheReadApplyToIt) {
    addAbc();
    Table table(&db, QStringLiteral("buch.db"));
    table.setReadWhenNeeded(true);
    table.open();
    table.setIndexName(QStringLiteral("Inventar_Desc"));
    table.setFilter(QStringLiteral("Inventarnummer < 3"));
    table.setFiltered(true);
    EXPECT_FALSE(table.rowsRead());
    EXPECT_THROW(table.setIndexName(QStringLiteral("gibt_es_nicht")), Error); // said at once
    table.setIndexName(QStringLiteral("Inventar_Desc"));
    EXPECT_EQ(titles(table), (QStringList{QStringLiteral("Carla"), QStringLiteral("Bert")}));

    // Read ahead, and unread again once closed.
    Table other(&db, QStringLiteral("buch.db"));
    other.setReadWhenNeeded(true);
    other.open();
    other.readNow();
    EXPECT_TRUE(other.rowsRead());
    EXPECT_EQ(other.recordCount(), 3);
    other.close();
    EXPECT_FALSE(other.rowsRead());
}

// Rows let go are read again, as the file holds them then, when something next needs them;
// a table opened to read at once is let go alike; a pending edit is posted first.
TEST_F(ReadWhenNeededTest, RowsLetGoAreReadAgainWhenNextNeeded) {
    addAbc();
    for (const bool whenNeeded : {true, false}) {
        SCOPED_TRACE(whenNeeded);
        db.exec(QStringLiteral("DELETE FROM buch WHERE Titel IN ('Dora', 'Emil')"));
        db.exec(QStringLiteral("UPDATE buch SET Titel = 'Carla' WHERE Titel = 'Cora'"));
        Table table(&db, QStringLiteral("buch.db"));
        table.setIndexName(QStringLiteral("idx_Titel"));
        table.setReadWhenNeeded(whenNeeded);
        table.open();
        table.readNow();
        ASSERT_TRUE(table.locate(QStringLiteral("Titel"), QStringLiteral("Carla")));
        table.edit();
        f(table, "Titel").setAsString(QStringLiteral("Cora"));
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES ('Dora', 4)"));
        table.forgetRows();
        EXPECT_TRUE(table.active());
        EXPECT_FALSE(table.rowsRead());
        EXPECT_EQ(table.state(), DataSetState::Browse);
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES ('Emil', 5)"));
        EXPECT_EQ(table.recordCount(), 5);
        EXPECT_TRUE(table.rowsRead());
        EXPECT_EQ(f(table, "Titel").asString(), QStringLiteral("Anna"));
        EXPECT_EQ(titles(table),
                  (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Cora"),
                               QStringLiteral("Dora"), QStringLiteral("Emil")}));
        // Closed, or not read yet: nothing to let go.
        table.close();
        table.forgetRows();
        EXPECT_FALSE(table.active());
    }
}

// The in-memory order of a change of index is the one SQLite's ORDER BY gives,
// row for row, through the same collation; also where the rows as read must be
// sorted in memory because another computer changed one.
TEST_F(ReadWhenNeededTest, AChangeOfOrderInMemoryAgreesWithTheFileRowForRow) {
    db.exec(QStringLiteral("CREATE INDEX buch__Deutsch ON buch (Titel COLLATE GERMAN_NOCASE)"));
    const QStringList words = {QStringLiteral("Äpfel"),
                               QStringLiteral("apfel"),
                               QStringLiteral("Apfel"),
                               QStringLiteral("Öl"),
                               QStringLiteral("Ol"),
                               QStringLiteral("Ölkanne"),
                               QStringLiteral("Straße"),
                               QStringLiteral("Strasse"),
                               QStringLiteral("STRASSE"),
                               QStringLiteral("über"),
                               QStringLiteral("Uber"),
                               QStringLiteral("Zebra"),
                               QStringLiteral("zebra"),
                               QStringLiteral("Müller"),
                               QStringLiteral("Muller"),
                               QStringLiteral("Mueller"),
                               QString(),
                               QStringLiteral("émile")};
    QRandomGenerator random(7);
    Transaction rows(db);
    for (int i = 0; i < 300; ++i) {
        db.exec(
            QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES (?1, ?2)"),
            QVariantList{words.at(int(random.bounded(qsizetype(words.size())))), int(random.bounded(50))});
    }
    rows.commit();
    auto ids = [](DataSet& set) {
        QList<qint64> result;
        for (set.first(); !set.eof(); set.next()) {
            result.append(f(set, "Id").asLargeInt());
        }
        return result;
    };
    auto fileOrder = [this](const QString& orderBy, const QString& table = QStringLiteral("buch")) {
        QList<qint64> result;
        const SqlRows rows = db.select(QStringLiteral("SELECT Id FROM %1 ORDER BY ").arg(table) + orderBy);
        for (int i = 0; i < rows.size(); ++i) {
            result.append(rows.value(i, 0).toLongLong());
        }
        return result;
    };
    auto table = openBooks(QStringLiteral("Inventar_Desc"));
    table->setIndexName(QStringLiteral("deutsch"));
    EXPECT_EQ(ids(*table), fileOrder(QStringLiteral("Titel COLLATE GERMAN_NOCASE, rowid")));
    table->setIndexName(QStringLiteral("Inventar_Desc"));
    EXPECT_EQ(ids(*table), fileOrder(QStringLiteral("Inventarnummer DESC, rowid")));

    // Rows the engine places by its own comparison (posted into an empty view)
    // stand where ORDER BY puts them: the order that the in-memory change relies on.
    db.exec(QStringLiteral("CREATE TABLE copy (Id INTEGER PRIMARY KEY, Titel VARCHAR(20))"));
    db.exec(QStringLiteral("CREATE INDEX copy__Deutsch ON copy (Titel COLLATE GERMAN_NOCASE)"));
    {
        Table placed(&db, QStringLiteral("copy"));
        placed.setIndexName(QStringLiteral("deutsch"));
        placed.open();
        Transaction posts(db);
        for (table->first(); !table->eof(); table->next()) {
            placed.append();
            f(placed, "Titel").setValue(f(*table, "Titel").value());
            placed.post();
        }
        posts.commit();
        EXPECT_EQ(ids(placed),
                  fileOrder(QStringLiteral("Titel COLLATE GERMAN_NOCASE, rowid"), QStringLiteral("copy")));
    }

    // Another computer renames a copy: the rows are read again, and stand in the file's order.
    db.exec(QStringLiteral(
        "UPDATE buch SET Titel = 'Aaa' WHERE Id = (SELECT MAX(Id) FROM buch WHERE Titel = 'Zebra')"));
    table->setIndexName(QStringLiteral("deutsch"));
    EXPECT_EQ(ids(*table), fileOrder(QStringLiteral("Titel COLLATE GERMAN_NOCASE, rowid")));
    ASSERT_TRUE(table->locate(QStringLiteral("Titel"), QStringLiteral("Aaa")));
    // Behind the copies without a title, which come first.
    EXPECT_EQ(table->recNo(),
              db.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Titel IS NULL")).toInt() + 1);
}

// Every row as the data set shows it, in its order: each field's text.
QStringList shownRows(DataSet& set) {
    QStringList rows;
    for (set.first(); !set.eof(); set.next()) {
        QStringList cells;
        for (Field* field : set.fields()) {
            cells << field->asString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// A read in pieces, with the window's work between them, gives the rows a read
// at once gives: whatever is written, ordered or needed between the pieces.
TEST_F(ReadWhenNeededTest, ARowReadInPiecesGivesTheRowsOfAReadAtOnce) {
    const QStringList words = {
        QStringLiteral("Äpfel"),   QStringLiteral("apfel"), QStringLiteral("Öl"),    QStringLiteral("Straße"),
        QStringLiteral("Strasse"), QStringLiteral("über"),  QStringLiteral("Zebra"), QString()};
    QRandomGenerator random(11);
    {
        Transaction rows(db);
        for (int i = 0; i < 2500; ++i) {
            db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer, Notiz) VALUES (?1, ?2, ?3)"),
                    QVariantList{words.at(int(random.bounded(qsizetype(words.size())))),
                                 int(random.bounded(400)), QStringLiteral("Notiz %1").arg(i)});
        }
        rows.commit();
    }
    struct Case {
        const char* what;
        const char* index; // "" for the key order
        bool paged;
        std::function<void(Table&)> between; // after the first piece
        bool needed;                         // the rows are needed before the last piece
    };
    const std::vector<Case> cases = {
        {"key order", "", false, {}, false},
        {"an index's order", "idx_Titel", false, {}, false},
        {"paged", "Inventar_Desc", true, {}, false},
        {"a row read already changed meanwhile", "idx_Titel", false,
         [this](Table&) {
             db.exec(QStringLiteral("UPDATE buch SET Titel = 'Aaa', Notiz = 'neu' WHERE Id = 1"));
             db.exec(QStringLiteral("DELETE FROM buch WHERE Id = 2"));
         },
         false},
        {"a row added meanwhile", "", true,
         [this](Table&) {
             db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES ('Neu', 5)"));
         },
         false},
        {"another order chosen meanwhile", "idx_Titel", false,
         [](Table& t) { t.setIndexName(QStringLiteral("Inventar_Desc")); }, false},
        {"another order chosen meanwhile, paged", "", true,
         [](Table& t) { t.setIndexName(QStringLiteral("idx_Titel")); }, false},
        {"the rows needed before the last piece", "idx_Titel", true, {}, true},
        {"the rows needed after a change", "Inventar_Desc", false,
         [this](Table&) { db.exec(QStringLiteral("UPDATE buch SET Inventarnummer = 999 WHERE Id = 3")); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table pieces(&db, QStringLiteral("buch.db"));
        pieces.setIndexName(QString::fromUtf8(c.index));
        pieces.setPagedAbove(c.paged ? 0 : -1);
        pieces.setReadWhenNeeded(true);
        pieces.open();
        // A deadline passed at once: one piece a call.
        EXPECT_FALSE(pieces.readSome(0));
        EXPECT_FALSE(pieces.rowsRead());
        if (c.between) {
            c.between(pieces);
        }
        int calls = 1;
        if (!c.needed) {
            while (!pieces.readSome(0)) {
                ++calls;
            }
            EXPECT_GE(calls, 2);
        }
        EXPECT_EQ(pieces.recordCount(), db.selectValue(QStringLiteral("SELECT COUNT(*) FROM buch")).toInt());
        EXPECT_TRUE(pieces.rowsRead());

        Table atOnce(&db, QStringLiteral("buch.db"));
        atOnce.setIndexName(pieces.indexName());
        atOnce.open();
        EXPECT_EQ(shownRows(pieces), shownRows(atOnce));
        EXPECT_EQ(pieces.paged(), c.paged);
        // What the rows hold is what the file holds: a post finds them as read.
        pieces.first();
        pieces.edit();
        f(pieces, "Notiz").setValue(QStringLiteral("geändert"));
        EXPECT_NO_THROW(pieces.post());
    }
}

// An order made ready beside the current one is the order the file gives, and
// one made before a change elsewhere is not taken after it.
TEST_F(ReadWhenNeededTest, AnOrderMadeReadyIsTheFilesOrder) {
    const QStringList words = {QStringLiteral("Öl"),    QStringLiteral("Ol"),    QStringLiteral("Zebra"),
                               QStringLiteral("apfel"), QStringLiteral("Äpfel"), QString()};
    {
        Transaction rows(db);
        for (int i = 0; i < 300; ++i) {
            db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES (?1, ?2)"),
                    QVariantList{words.at(i % words.size()), (i * 37) % 101});
        }
        rows.commit();
    }
    for (const bool changedElsewhere : {false, true}) {
        SCOPED_TRACE(changedElsewhere ? "changed elsewhere" : "unchanged");
        auto table = openBooks(QStringLiteral("Inventar_Desc"));
        ASSERT_TRUE(table->prepareOrder(QStringLiteral("idx_Titel")));
        EXPECT_EQ(table->indexName(), QStringLiteral("Inventar_Desc")); // the current order stays
        const QStringList before = shownRows(*table);
        if (changedElsewhere) {
            // Moves a copy from among the last in title order to the first.
            db.exec(QStringLiteral("UPDATE buch SET Titel = 'Aaa' WHERE Id = 3"));
        }
        table->setIndexName(QStringLiteral("idx_Titel"));
        Table atOnce(&db, QStringLiteral("buch.db"));
        atOnce.setIndexName(QStringLiteral("idx_Titel"));
        atOnce.open();
        EXPECT_EQ(shownRows(*table), shownRows(atOnce));
        table->setIndexName(QStringLiteral("Inventar_Desc"));
        if (!changedElsewhere) {
            EXPECT_EQ(shownRows(*table), before);
        }
        db.exec(QStringLiteral("UPDATE buch SET Titel = 'Zebra' WHERE Id = 3"));
    }
}

// The copies' kind of search: a text within the title, or the barcode exactly.
StoredFilter searchFor(const QString* text) {
    StoredFilter filter;
    filter.columns = {QStringLiteral("Titel"), QStringLiteral("Barcode")};
    filter.accepts = [text](const StoredCells& cells) {
        return cells.text(0).contains(*text, Qt::CaseInsensitive) || cells.text(1) == *text;
    };
    filter.inForce = [text] { return !text->isEmpty(); };
    return filter;
}

TEST_F(ReadWhenNeededTest, AStoredFilterOnAPagedTableReadsOnlyTheRowsShown) {
    Transaction rows(db);
    for (int i = 0; i < 500; ++i) {
        db.exec(
            QStringLiteral("INSERT INTO buch (Titel, Barcode, Inventarnummer) VALUES (?1, ?2, ?3)"),
            QVariantList{i % 50 == 0 ? QStringLiteral("Über %1").arg(i) : QStringLiteral("Titel %1").arg(i),
                         QStringLiteral("B%1").arg(i), i});
    }
    rows.commit();
    QString text;
    struct Case {
        const char* what;
        QString text;
        QString expression;
        int hits;
    };
    const std::vector<Case> cases = {
        {"a text with an umlaut", QStringLiteral("über"), {}, 10},
        {"a barcode exactly", QStringLiteral("B7"), {}, 1},
        {"nothing", QStringLiteral("gibt es nicht"), {}, 0},
        {"with an expression", QStringLiteral("über"), QStringLiteral("Inventarnummer < 200"), 4},
        {"no text: the expression alone", QString(), QStringLiteral("Inventarnummer < 3"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool paged : {false, true}) {
            Table table(&db, QStringLiteral("buch.db"));
            table.setIndexName(QStringLiteral("idx_Titel"));
            table.setPagedAbove(paged ? 0 : -1);
            table.setStoredFilter(searchFor(&text));
            table.open();
            text = c.text;
            table.setFilter(c.expression);
            table.setFiltered(true);
            EXPECT_EQ(table.recordCount(), c.hits) << (paged ? "paged" : "whole");
            // Written behind the table's back after the search: a row the search
            // read shows what it read, one it judged unread shows this.
            db.exec(QStringLiteral("UPDATE buch SET Notiz = 'danach'"));
            for (table.first(); !table.eof(); table.next()) {
                EXPECT_EQ(f(table, "Notiz").asString(), paged ? QStringLiteral("danach") : QString());
            }
            db.exec(QStringLiteral("UPDATE buch SET Notiz = NULL"));
            table.setFiltered(false);
            text = QString();
            table.close();
        }
    }
}

} // namespace
} // namespace kolvu::db::test
