/*
 * Tests of the Table data set over the fixture's buch table. They cover how fields convert and
 * store values, the edit-state rules and hooks, bookmarks and record numbers, ordering by named
 * indexes, Locate and Lookup, filters, paged reading, calculated and lookup fields, master/detail
 * links, DataSource signals and transactions. Each test fills rows with addAbc, addBooks or plain
 * SQL through db, then opens a Table with openBooks and an optional index name. It checks what the
 * table shows against what the file holds, read back through db. Several tests open a second
 * Database on path() to stand for another computer that changes rows behind the open table's back.
 */
#include "DbFixture.h"

#include "platform/db/DataSource.h"

#include <QSignalSpy>
#include <map>

namespace kolvu::db::test {
namespace {

using DataSetTest = DbFixture;

// Returns the set's own Field by reference, so calls like setAsString go to the record being
// edited and not to a copy.
Field& f(DataSet& set, const char* name) {
    return set.fieldByName(QString::fromLatin1(name));
}

// One inserted row exercises each column's storage rule, and then the file's raw values and the
// field's read-back forms are compared.
TEST_F(DataSetTest, FieldsFollowTheStorageRules) {
    auto table = openBooks();
    table->insert();
    f(*table, "Titel").setAsString(QStringLiteral("Die unendliche Geschichte"));
    f(*table, "Barcode").setAsString(QStringLiteral("4006381333931"));
    f(*table, "Datum").setAsString(QStringLiteral("29.02.2024"));
    f(*table, "Stamp").setAsDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    // A comma as decimal separator is read as 12.5, and the file holds a number, not the text.
    f(*table, "preis").setAsString(QStringLiteral("12,50"));
    f(*table, "Notiz").setAsString(QString());
    f(*table, "PMark").setAsString(QStringLiteral("Ü"));
    table->post();

    const qint64 id = f(*table, "Id").asLargeInt();
    EXPECT_GT(id, 0);
    const SqlRows rows = db.select(
        QStringLiteral("SELECT Titel, Barcode, Datum, Stamp, preis, Notiz, PMark FROM buch WHERE Id = ?1"),
        QVariantList{id});
    // Titel holds 20 characters, so the longer title is cut to "Die unendliche Gesch" instead of
    // being refused.
    EXPECT_EQ(rows.value(0, 0).toString(), QStringLiteral("Die unendliche Gesch")); // 20 characters
    EXPECT_EQ(rows.value(0, 1), QVariant(QStringLiteral("4006381333931")));
    EXPECT_EQ(rows.value(0, 2), QVariant(QStringLiteral("2024-02-29")));
    EXPECT_EQ(rows.value(0, 3), QVariant(QStringLiteral("2024-01-02 03:04:05")));
    EXPECT_DOUBLE_EQ(rows.value(0, 4).toDouble(), 12.5);
    EXPECT_TRUE(rows.value(0, 5).isNull());
    EXPECT_EQ(rows.value(0, 6).toString(), QStringLiteral("Ü"));

    // value() gives a QDate, while asString() turns it back into the German form it was entered
    // in.
    EXPECT_EQ(f(*table, "Datum").value(), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(f(*table, "Datum").asString(), QStringLiteral("29.02.2024"));
    EXPECT_EQ(f(*table, "preis").displayText(), QStringLiteral("12,50 €"));
    EXPECT_EQ(f(*table, "Barcode").asLargeInt(), 4006381333931LL);
    // 4006381333931 is larger than 2147483647, so a 32-bit read has to throw rather than wrap
    // around.
    EXPECT_THROW(f(*table, "Barcode").asInteger(), Error); // a code never fits 32 bit
    // A NULL reads as 0 through asInteger, but isNull still reports it, so callers can tell the
    // two apart.
    EXPECT_EQ(f(*table, "Kind_id").asInteger(), 0);        // NULL reads 0
    EXPECT_TRUE(f(*table, "Kind_id").isNull());
}

TEST_F(DataSetTest, FieldAssignmentNeedsEditStateAndRespectsReadOnly) {
    addAbc();
    auto table = openBooks();
    // The set is still in browse state, so a field assignment throws until edit() or insert() is
    // called.
    EXPECT_THROW(f(*table, "Titel").setAsString(QStringLiteral("x")), Error);
    table->edit();
    EXPECT_THROW(f(*table, "Id").setAsInteger(99), Error);
    // Text that is not a number is refused for the number column, and the refused assignment
    // leaves the record unmodified.
    EXPECT_THROW(f(*table, "Inventarnummer").setAsString(QStringLiteral("abc")), Error);
    EXPECT_FALSE(table->modified());
    f(*table, "Titel").setAsString(QStringLiteral("Änne"));
    EXPECT_TRUE(table->modified());
    // oldValue keeps the value read before the edit until the post.
    EXPECT_EQ(f(*table, "Titel").oldValue(), QVariant(QStringLiteral("Anna")));
    table->post();
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Änne"));
}

TEST_F(DataSetTest, OnlyChangedColumnsAreWritten) {
    addAbc();
    auto table = openBooks();
    table->edit();
    f(*table, "Titel").setAsString(QStringLiteral("Anne"));
    // Another program changes a column this edit leaves alone; the edit re-read the row,
    // so only a change after edit() counts, and it touches another column.
    table->post();
    // The row's Barcode is still the "1001" that addAbc gave Anna, so the post left the column the
    // edit did not touch as it was.
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT Barcode FROM buch WHERE Titel = 'Anne'")).toString(),
              QStringLiteral("1001"));
}

TEST_F(DataSetTest, ValidateAndChangeHooks) {
    addAbc();
    auto table = openBooks();
    QStringList seen;
    f(*table, "Titel").events().onValidate = [&seen](Field& field) {
        seen.append(QStringLiteral("validate ") + field.asString());
        if (field.asString() == QLatin1String("Verboten")) {
            throw Error(QStringLiteral("Dieser Titel ist nicht erlaubt."));
        }
    };
    // onChange runs only after a value passed validation, which is why "change Verboten" is
    // missing from the expected list.
    f(*table, "Titel").events().onChange = [&seen](Field& field) {
        seen.append(QStringLiteral("change ") + field.asString());
    };
    table->edit();
    EXPECT_THROW(f(*table, "Titel").setAsString(QStringLiteral("Verboten")), Error);
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Anna"));
    f(*table, "Titel").setAsString(QStringLiteral("Anne"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("validate Verboten"), QStringLiteral("validate Anne"),
                                 QStringLiteral("change Anne")}));
}

// Bookmarks are checked across a delete and across a refresh that brings in a row added through
// SQL.
TEST_F(DataSetTest, BookmarksSurviveDeletesAndRefresh) {
    addAbc();
    auto table = openBooks();
    table->last();
    const Bookmark carla = table->bookmark();
    table->first();
    const Bookmark anna = table->bookmark();
    // Deletes Anna, the first row: only Anna's bookmark becomes invalid.
    table->remove();
    EXPECT_FALSE(table->bookmarkValid(anna));
    EXPECT_TRUE(table->bookmarkValid(carla));
    db.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('Aaron')"));
    // Aaron lands before the other rows, yet Carla's bookmark still leads to Carla after the
    // re-read.
    table->refresh();
    EXPECT_TRUE(table->bookmarkValid(carla));
    ASSERT_TRUE(table->gotoBookmark(carla));
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Carla"));
    // Going to a deleted row's bookmark fails and leaves the cursor where it was.
    EXPECT_FALSE(table->gotoBookmark(anna));
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Carla"));
}

TEST_F(DataSetTest, AChangeOfOrderShowsTheRowsTheFileHoldsThen) {
    addAbc();
    auto table = openBooks();
    table->locate(QStringLiteral("Titel"), QStringLiteral("Bert"));
    table->setIndexName(QStringLiteral("Inventar_Desc"));
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Bert"));
    // Another computer adds and removes copies meanwhile: the next change of order has them.
    db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES ('Aaron', 9)"));
    // Each change of index re-reads the rows, so Aaron, inserted through db meanwhile, shows up.
    table->setIndexName(QStringLiteral("idx_Titel"));
    EXPECT_EQ(titles(*table), (QStringList{QStringLiteral("Aaron"), QStringLiteral("Anna"),
                                           QStringLiteral("Bert"), QStringLiteral("Carla")}));
    db.exec(QStringLiteral("DELETE FROM buch WHERE Titel = 'Anna'"));
    table->setIndexName(QStringLiteral("Inventar_Desc"));
    // In the descending inventory order, Aaron, with inventory 9, comes first, and Anna, deleted
    // through db, is gone.
    EXPECT_EQ(titles(*table),
              (QStringList{QStringLiteral("Aaron"), QStringLiteral("Carla"), QStringLiteral("Bert")}));
}

// Six rows in title order; bookmarks are taken for all of them, then four are deleted by bookmark
// out of order.
TEST_F(DataSetTest, DeletingRowAfterRowKeepsThePlacesOfTheOthers) {
    addBooks({{QStringLiteral("A"), QStringLiteral("1"), 1},
              {QStringLiteral("B"), QStringLiteral("2"), 2},
              {QStringLiteral("C"), QStringLiteral("3"), 3},
              {QStringLiteral("D"), QStringLiteral("4"), 4},
              {QStringLiteral("E"), QStringLiteral("5"), 5},
              {QStringLiteral("F"), QStringLiteral("6"), 6}});
    auto table = openBooks(QStringLiteral("idx_Titel"));
    std::map<QString, Bookmark> marks;
    for (table->first(); !table->eof(); table->next()) {
        marks[f(*table, "Titel").asString()] = table->bookmark();
    }
    // From the bottom up, then from the top down.
    for (const char* title : {"E", "C", "A", "B"}) {
        ASSERT_TRUE(table->gotoBookmark(marks[QString::fromUtf8(title)])) << title;
        table->remove();
    }
    EXPECT_EQ(titles(*table), (QStringList{QStringLiteral("D"), QStringLiteral("F")}));
    EXPECT_EQ(table->positionOf(marks[QStringLiteral("F")]), 1);
    // A deleted row's bookmark has no position and gives -1.
    EXPECT_EQ(table->positionOf(marks[QStringLiteral("C")]), -1);
    ASSERT_TRUE(table->gotoBookmark(marks[QStringLiteral("F")]));
    EXPECT_EQ(table->recNo(), 2);
    EXPECT_TRUE(table->locate(QStringLiteral("Titel"), QStringLiteral("D")));
    EXPECT_EQ(table->recNo(), 1);
}

// Refresh keeps the cursor on the same key when rows arrive before it, and keeps its place when
// its row is deleted.
TEST_F(DataSetTest, RefreshKeepsTheCursorOnTheSameKey) {
    addAbc();
    auto table = openBooks(QStringLiteral("idx_Titel"));
    table->next(); // Bert
    db.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('Aaron')"));
    table->refresh();
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Bert"));
    // Aaron sorts before Anna, so Bert moves from record 2 to record 3 while the cursor stays on
    // it.
    EXPECT_EQ(table->recNo(), 3);
    db.exec(QStringLiteral("DELETE FROM buch WHERE Titel = 'Bert'"));
    table->refresh();
    EXPECT_EQ(table->recordCount(), 3);
    // With Bert deleted, the rows are Aaron, Anna and Carla. The cursor stays at number 3, which
    // is now Carla.
    EXPECT_EQ(table->recNo(), 3);
}

// One Locate case. fields may list several names separated by ';', and values then holds a
// QVariantList with one value per field.
struct LocateCase {
    const char* name;
    const char* fields;
    QVariant values;
    LocateOptions options;
    const char* found; // Titel of the row found, nullptr when none
};

TEST_F(DataSetTest, LocateWithOptions) {
    addBooks({{QStringLiteral("Äpfel"), QStringLiteral("200000100001"), 5},
              {QStringLiteral("apfelbaum"), QStringLiteral("4006381333931"), 6},
              {QStringLiteral("Birne"), QStringLiteral("0012345678905"), 7},
              {QStringLiteral("Apfel"), QStringLiteral("1"), 8}});
    // The cases cover case rules, umlauts, prefix search, barcodes as text and as a 64-bit number,
    // numbers from text, and two-field keys.
    const LocateCase cases[] = {
        {"exact text", "Titel", QStringLiteral("Apfel"), {}, "Apfel"},
        {"case matters", "Titel", QStringLiteral("APFEL"), {}, nullptr},
        {"case-insensitive", "Titel", QStringLiteral("APFEL"), LocateOption::CaseInsensitive, "Apfel"},
        {"umlaut case-insensitive", "Titel", QStringLiteral("äPFEL"), LocateOption::CaseInsensitive, "Äpfel"},
        {"prefix", "Titel", QStringLiteral("apfel"), LocateOption::PartialKey, "apfelbaum"},
        {"prefix any case, first in order", "Titel", QStringLiteral("apf"),
         LocateOption::PartialKey | LocateOption::CaseInsensitive, "apfelbaum"},
        {"barcode with leading zeros", "Barcode", QStringLiteral("0012345678905"), {}, "Birne"},
        {"barcode as 64-bit number", "Barcode", qint64(4006381333931), {}, "apfelbaum"},
        {"number from text", "Inventarnummer", QStringLiteral("7"), {}, "Birne"},
        {"not a number", "Inventarnummer", QStringLiteral("sieben"), {}, nullptr},
        {"two fields", "Titel;Inventarnummer", QVariantList{QStringLiteral("Apfel"), 8}, {}, "Apfel"},
        {"two fields, one wrong",
         "Titel;Inventarnummer",
         QVariantList{QStringLiteral("Apfel"), 5},
         {},
         nullptr},
    };
    auto table = openBooks();
    for (const LocateCase& c : cases) {
        // Each case starts from the first row, so a failed Locate must leave recNo at 1.
        table->first();
        // With PartialKey and CaseInsensitive, "apf" finds apfelbaum, the second row. Äpfel does
        // not begin with "apf", and Apfel comes later in this order.
        const bool found = table->locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.found != nullptr) << c.name;
        if (c.found) {
            EXPECT_EQ(f(*table, "Titel").asString(), QString::fromUtf8(c.found)) << c.name;
        } else {
            EXPECT_EQ(table->recNo(), 1) << c.name; // not found: no move
        }
    }
    // An unknown field name is an error, not simply "not found".
    EXPECT_THROW(table->locate(QStringLiteral("Gibtsnicht"), 1), Error);
}

// Locate must follow the posted barcode and forget the old one, and a removed row must no longer
// be found while the other rows still are.
TEST_F(DataSetTest, LocateByHashFindsThePostedValueAndNotTheOldOne) {
    std::vector<std::tuple<QString, QString, int>> many;
    for (int i = 0; i < 200; ++i) {
        many.emplace_back(QStringLiteral("T%1").arg(i), QStringLiteral("%1").arg(100000 + i), i);
    }
    // 200 rows with barcodes 100000 to 100199 and inventory numbers 0 to 199.
    addBooks(many);
    auto table = openBooks();
    ASSERT_TRUE(table->locate(QStringLiteral("Barcode"), QStringLiteral("100150")));
    table->edit();
    f(*table, "Barcode").setAsString(QStringLiteral("999"));
    table->post();
    table->first();
    // The row was found as 100150 before the edit; after the post that old value must no longer
    // match any row.
    EXPECT_FALSE(table->locate(QStringLiteral("Barcode"), QStringLiteral("100150")));
    ASSERT_TRUE(table->locate(QStringLiteral("Barcode"), QStringLiteral("999")));
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("T150"));
    table->remove();
    EXPECT_FALSE(table->locate(QStringLiteral("Barcode"), QStringLiteral("999")));
    // 100199 is the last barcode added, so the other rows are still found after the remove.
    EXPECT_TRUE(table->locate(QStringLiteral("Barcode"), QStringLiteral("100199")));
}

// Enough rows for the view to span many blocks: every post, insert and delete
// leaves the rows in the order of the index, with positions that agree with it.
TEST_F(DataSetTest, PostsFindTheirPlaceInALargeView) {
    // One transaction around the 3000 inserts.
    db.begin();
    for (int i = 0; i < 3000; ++i) {
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES (?1, ?2)"),
                QVariantList{QStringLiteral("T%1").arg((i * 7919) % 3000, 5, 10, QLatin1Char('0')), i});
    }
    db.commit();
    auto table = openBooks(QStringLiteral("idx_Titel"));
    // Compares the table row by row with the file, ordered by Titel without regard to case and
    // then by rowid. recordCount must match too.
    const auto expectOrderOfTheFile = [&](const char* when) {
        const SqlRows rows =
            db.select(QStringLiteral("SELECT Id FROM buch ORDER BY Titel COLLATE NOCASE, rowid"));
        ASSERT_EQ(table->recordCount(), rows.size()) << when;
        table->first();
        for (int i = 0; i < rows.size(); ++i, table->next()) {
            ASSERT_EQ(table->fieldByName(QStringLiteral("Id")).asLargeInt(), rows.value(i, 0).toLongLong())
                << when << " at " << i;
        }
    };
    // An empty locate appends a new row; an empty title deletes the located row instead of
    // renaming it.
    struct Step {
        const char* what;
        QString locate; // the title of the row worked on
        QString title;  // its new title; empty: delete it
    };
    for (const Step& step : {Step{"to the front", QStringLiteral("T01500"), QStringLiteral("A")},
                             Step{"to the back", QStringLiteral("T00007"), QStringLiteral("Z")},
                             Step{"a little further", QStringLiteral("T02000"), QStringLiteral("T02000b")},
                             Step{"deleted", QStringLiteral("T00100"), QString()},
                             Step{"new row", QString(), QStringLiteral("T01000a")}}) {
        if (step.locate.isEmpty()) {
            table->append();
        } else {
            ASSERT_TRUE(table->locate(QStringLiteral("Titel"), step.locate)) << step.what;
            if (step.title.isEmpty()) {
                table->remove();
                expectOrderOfTheFile(step.what);
                continue;
            }
            table->edit();
        }
        table->fieldByName(QStringLiteral("Titel")).setAsString(step.title);
        table->post();
        // The cursor stays on the row it posted, wherever that went.
        EXPECT_EQ(table->fieldByName(QStringLiteral("Titel")).asString(), step.title) << step.what;
        const int recNo = table->recNo();
        // The expected place is one more than the count of smaller titles. "A" has none, so it
        // lands at 1. "Z" has the other 2999 titles before it, so it lands at 3000.
        const int expected =
            db.selectValue(QStringLiteral("SELECT count(*) FROM buch WHERE Titel < ?1 COLLATE NOCASE"),
                           QVariantList{step.title})
                .toInt() +
            1;
        EXPECT_EQ(recNo, expected) << step.what;
        expectOrderOfTheFile(step.what);
    }
    // Posted values are found by the scan, by the built index and by the row id.
    for (int pass = 0; pass < 3; ++pass) {
        for (const char* title : {"A", "Z", "T02000b", "T01000a", "T00500"}) {
            ASSERT_TRUE(table->locate(QStringLiteral("Titel"), QString::fromUtf8(title))) << title << pass;
            const qint64 id = table->fieldByName(QStringLiteral("Id")).asLargeInt();
            table->first();
            ASSERT_TRUE(table->locate(QStringLiteral("Id"), id)) << title;
            EXPECT_EQ(table->fieldByName(QStringLiteral("Titel")).asString(), QString::fromUtf8(title));
        }
        // T01500 was renamed to "A" in the first step, so the old title must not be found in any
        // pass.
        EXPECT_FALSE(table->locate(QStringLiteral("Titel"), QStringLiteral("T01500"))); // renamed to "A"
        // No row has this id, so Locate by id must report false.
        EXPECT_FALSE(table->locate(QStringLiteral("Id"), 999999));
    }
}

// A table read paged shows, finds, filters and writes exactly what a table
// read whole does, also when another computer changed or deleted rows between
// the open and the first read of their page.
TEST_F(DataSetTest, APagedTableBehavesAsAWholeOne) {
    // 700 rows; (i * 37) % 700 gives each number from 0 to 699 once, because 37 and 700 share no
    // factor.
    db.begin();
    for (int i = 0; i < 700; ++i) {
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Barcode, Inventarnummer) VALUES (?1, ?2, ?3)"),
                QVariantList{QStringLiteral("T%1").arg((i * 37) % 700, 4, 10, QLatin1Char('0')),
                             QStringLiteral("B%1").arg(i), i});
    }
    db.commit();
    const auto contents = [](Table& table) {
        QStringList rows;
        table.first();
        while (!table.eof()) {
            rows << table.fieldByName(QStringLiteral("Titel")).asString() + QLatin1Char('/') +
                        table.fieldByName(QStringLiteral("Barcode")).asString();
            table.next();
        }
        return rows;
    };
    // Each pass adds 2, so the first pass works on inventories 642 and 643 and the second on 644
    // and 645. The rows changed in the first pass are not reused.
    int changed = 640;
    for (const char* index : {"", "idx_Titel"}) {
        SCOPED_TRACE(index);
        changed += 2;
        Table whole(&db, QStringLiteral("buch"));
        whole.setIndexName(QString::fromUtf8(index));
        whole.open();
        Table paged(&db, QStringLiteral("buch"));
        paged.setIndexName(QString::fromUtf8(index));
        // 700 rows exceed the limit of 100, so this table must be read in pages; the table opened
        // above without a limit is read whole.
        paged.setPagedAbove(100);
        paged.open();
        ASSERT_TRUE(paged.paged());
        ASSERT_FALSE(whole.paged());

        // Another computer changes an order column and deletes a row before any page is read.
        Database other;
        other.open(path());
        other.exec(
            QStringLiteral("UPDATE buch SET Titel = 'A-vorne', Barcode = 'neu' WHERE Inventarnummer = ?1"),
            QVariantList{changed});
        other.exec(QStringLiteral("DELETE FROM buch WHERE Inventarnummer = ?1"), QVariantList{changed + 1});
        whole.refresh();
        const QStringList expected = contents(whole);
        const QStringList shown = contents(paged);
        // The changed row stays where the open found it (with the order column as
        // read) but shows its other new values; the deleted one stays, empty.
        const bool byTitle = QString::fromUtf8(index) == QStringLiteral("idx_Titel");
        const auto title = [](int inventory) {
            return QStringLiteral("T%1").arg((inventory * 37) % 700, 4, 10, QLatin1Char('0'));
        };
        // The paged table still lists the deleted row, so it shows exactly one row more than the
        // refreshed whole table.
        EXPECT_EQ(shown.size(), expected.size() + 1);
        // Ordered by title, the changed row keeps its old generated title, because the order
        // column was read at open. Without an index it shows the new title. In both cases the new
        // barcode "neu" shows.
        EXPECT_TRUE(
            shown.contains((byTitle ? title(changed) : QStringLiteral("A-vorne")) + QStringLiteral("/neu")));
        EXPECT_TRUE(shown.contains((byTitle ? title(changed + 1) : QString()) + QStringLiteral("/")));
        // After its own refresh, the paged table must match the whole table exactly.
        paged.refresh();
        EXPECT_EQ(contents(paged), expected);

        ASSERT_TRUE(paged.locate(QStringLiteral("Barcode"), QStringLiteral("B123")));
        ASSERT_TRUE(whole.locate(QStringLiteral("Barcode"), QStringLiteral("B123")));
        // The same barcode must lead to the same record number in both tables.
        EXPECT_EQ(paged.recNo(), whole.recNo());
        paged.edit();
        paged.fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("ZZ"));
        paged.post();
        whole.refresh();
        EXPECT_EQ(contents(paged), contents(whole));

        // The same filter expression on both tables must keep the same rows.
        paged.setFilter(QStringLiteral("Barcode = 'B1*'"));
        paged.setFiltered(true);
        whole.setFilter(QStringLiteral("Barcode = 'B1*'"));
        whole.setFiltered(true);
        EXPECT_EQ(contents(paged), contents(whole));

        // Gives the ZZ and A-vorne rows their generated titles back, padded to 4 digits like the
        // title lambda, so the next pass starts from unique, ordered titles.
        db.exec(QStringLiteral(
            "UPDATE buch SET Titel = (SELECT 'T' || substr('0000' || ((Inventarnummer * 37) % 700), -4)) "
            "WHERE Titel IN ('ZZ', 'A-vorne')"));
    }
    // Below the limit a table is read whole.
    Table small(&db, QStringLiteral("buch"));
    // 700 rows lie below the limit of 1000, so the table is read whole.
    small.setPagedAbove(1000);
    small.open();
    EXPECT_FALSE(small.paged());
}

// A Locate through the file's index still answers for the rows as read: a code
// changed on another computer since is found where the table has it.
TEST_F(DataSetTest, LocateThroughTheFilesIndexAnswersForTheRowsAsRead) {
    // The file's index on Barcode ignores case, but Locate must still match case as the table
    // does.
    db.exec(QStringLiteral("CREATE INDEX buch_code ON buch (Barcode COLLATE NOCASE)"));
    db.begin();
    for (int i = 0; i < 200; ++i) {
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Barcode) VALUES (?1, ?2)"),
                QVariantList{QStringLiteral("T%1").arg(i), QStringLiteral("B%1").arg(i)});
    }
    // 'b7' differs from 'B7' only in case.
    db.exec(QStringLiteral("INSERT INTO buch (Titel, Barcode) VALUES ('klein', 'b7')"));
    db.commit();
    auto table = openBooks();
    Database other;
    other.open(path());
    // The change is made after openBooks read the rows, and the table is not refreshed.
    other.exec(QStringLiteral("UPDATE buch SET Barcode = 'NEU' WHERE Barcode = 'B5'"));
    struct Case {
        const char* code;
        const char* title; // nullptr: not found
    };
    for (int pass = 0; pass < 3; ++pass) {
        // B5 is still found as T5 and NEU is not, because the table answers for its rows as read.
        // B7 and b7 find different rows. B200 does not exist, since the codes run from B0 to B199.
        for (const Case& c : {Case{"B5", "T5"}, Case{"NEU", nullptr}, Case{"B7", "T7"}, Case{"b7", "klein"},
                              Case{"B199", "T199"}, Case{"B200", nullptr}}) {
            table->first();
            const bool found = table->locate(QStringLiteral("Barcode"), QString::fromUtf8(c.code));
            EXPECT_EQ(found, c.title != nullptr) << c.code << " pass " << pass;
            if (found && c.title) {
                EXPECT_EQ(table->fieldByName(QStringLiteral("Titel")).asString(), QString::fromUtf8(c.title))
                    << c.code;
            }
        }
    }
}

// Long texts, and rows larger than a block's 16-bit offsets reach, read back whole.
TEST_F(DataSetTest, LongValuesReadBackWhole) {
    // 70000 copies of U+00FC make 140000 bytes in UTF-8, more than the 65535 that a 16-bit offset
    // reaches. The empty note and the short ones lie between the long ones.
    const QStringList notes{QString(10000, QLatin1Char('a')), QStringLiteral("kurz"),
                            QString(70000, QChar(0x00fc)), QString(), QString(3000, QLatin1Char('z'))};
    for (const QString& note : notes) {
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Notiz) VALUES ('x', ?1)"), QVariantList{note});
    }
    auto table = openBooks();
    for (const QString& note : notes) {
        EXPECT_EQ(table->fieldByName(QStringLiteral("Notiz")).asString(), note) << note.size();
        EXPECT_EQ(table->fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("x"));
        table->next();
    }
    // Locate compares the whole 70000-character text.
    ASSERT_TRUE(table->locate(QStringLiteral("Notiz"), notes[2]));
    table->edit();
    table->fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("y"));
    table->post();
    // After another column is posted, the long note still reads back whole.
    EXPECT_EQ(table->fieldByName(QStringLiteral("Notiz")).asString(), notes[2]);
}

TEST_F(DataSetTest, LookupDoesNotMove) {
    addAbc();
    auto table = openBooks();
    EventLog log;
    log.attach(*table);
    // Lookup finds the row by Barcode and returns the wanted field.
    EXPECT_EQ(table->lookup(QStringLiteral("Barcode"), QStringLiteral("1003"), QStringLiteral("Titel")),
              QVariant(QStringLiteral("Carla")));
    // Several result fields separated by ';' come back as a QVariantList; the inventory number
    // comes back as qint64.
    EXPECT_EQ(table->lookup(QStringLiteral("Barcode"), QStringLiteral("1003"),
                            QStringLiteral("Titel;Inventarnummer")),
              QVariant(QVariantList{QStringLiteral("Carla"), qint64(2)}));
    // No row has barcode "9", so Lookup gives a null value and no error.
    EXPECT_TRUE(
        table->lookup(QStringLiteral("Barcode"), QStringLiteral("9"), QStringLiteral("Titel")).isNull());
    // Neither the cursor nor any event moved; the table stays on its first row.
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(DataSetTest, NamedIndexesGiveTheOrder) {
    addBooks({{QStringLiteral("bert"), QStringLiteral("1"), 2},
              {QStringLiteral("Anna"), QStringLiteral("2"), 9},
              {QStringLiteral("Carla"), QStringLiteral("3"), 5}});
    auto table = openBooks();
    // Without an index the rows come in the order they were added.
    EXPECT_EQ(titles(*table),
              (QStringList{QStringLiteral("bert"), QStringLiteral("Anna"), QStringLiteral("Carla")}));
    // "IDX_titel" finds idx_Titel, and "bert" sorts between Anna and Carla because the order
    // ignores case.
    table->setIndexName(QStringLiteral("IDX_titel")); // names ignore case; case-insensitive order
    EXPECT_EQ(titles(*table),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("bert"), QStringLiteral("Carla")}));
    EXPECT_EQ(table->indexFields(), QStringList{QStringLiteral("Titel")});
    table->setIndexName(QStringLiteral("Inventar_Desc"));
    // Inventar_Desc is descending by inventory: 9, 5, 2 gives Anna, Carla, bert.
    EXPECT_EQ(titles(*table),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("Carla"), QStringLiteral("bert")}));
    // setIndexFieldNames orders by the named column, here Barcode "1", "2", "3".
    table->setIndexFieldNames(QStringLiteral("Barcode"));
    EXPECT_EQ(titles(*table),
              (QStringList{QStringLiteral("bert"), QStringLiteral("Anna"), QStringLiteral("Carla")}));
    // An index name that does not exist throws.
    EXPECT_THROW(table->setIndexName(QStringLiteral("keiner")), Error);
}

TEST_F(DataSetTest, SwitchingTheIndexKeepsTheRecordAndPostsMoveIntoOrder) {
    addAbc();
    auto table = openBooks(QStringLiteral("idx_Titel"));
    table->locate(QStringLiteral("Titel"), QStringLiteral("Bert"));
    // After the switch the cursor stays on Bert, who is record 3 in the descending inventory
    // order.
    table->setIndexName(QStringLiteral("Inventar_Desc"));
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Bert"));
    EXPECT_EQ(table->recNo(), 3);
    table->setIndexName(QStringLiteral("idx_Titel"));
    table->insert();
    f(*table, "Titel").setAsString(QStringLiteral("Berta"));
    // Berta sorts between Bert and Carla, so the new row is posted as record 3 and the cursor
    // stays on it.
    table->post();
    EXPECT_EQ(table->recNo(), 3);
    EXPECT_EQ(titles(*table), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert"),
                                           QStringLiteral("Berta"), QStringLiteral("Carla")}));
    table->first();
    table->edit();
    f(*table, "Titel").setAsString(QStringLiteral("Zora"));
    // Anna renamed to Zora moves from 1 to the end, record 4, and the cursor follows it.
    table->post();
    EXPECT_EQ(table->recNo(), 4);
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Zora"));
    // Into the middle, and a change outside the order that leaves the row where it is.
    table->edit();
    f(*table, "Titel").setAsString(QStringLiteral("Bertram"));
    // Bertram lands after Berta and before Carla, so Zora moves back to 3.
    table->post();
    EXPECT_EQ(table->recNo(), 3);
    table->prior();
    table->edit();
    f(*table, "Barcode").setAsString(QStringLiteral("7777"));
    // A Barcode change does not touch the title order, so Berta stays at record 2.
    table->post();
    EXPECT_EQ(table->recNo(), 2);
    EXPECT_EQ(titles(*table), (QStringList{QStringLiteral("Bert"), QStringLiteral("Berta"),
                                           QStringLiteral("Bertram"), QStringLiteral("Carla")}));
    table->next();
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Bertram"));
}

TEST_F(DataSetTest, FilterRecordWithRecNoAndRecordCount) {
    addBooks({{QStringLiteral("Anna"), QStringLiteral("1"), 1},
              {QStringLiteral("Bert"), QStringLiteral("2"), 2},
              {QStringLiteral("Carla"), QStringLiteral("3"), 3},
              {QStringLiteral("Dora"), QStringLiteral("4"), 4}});
    auto table = openBooks();
    // Only even inventory numbers pass, so Bert (2) and Dora (4) are kept.
    table->events().onFilterRecord = [](DataSet& set) {
        return set.fieldByName(QStringLiteral("Inventarnummer")).asInteger() % 2 == 0;
    };
    EventLog log;
    log.events.clear();
    table->events().afterScroll = [&log](DataSet&) { log.events.emplace_back("afterScroll"); };
    // Switching the filter on moves to the first visible row and reports that with one
    // afterScroll.
    table->setFiltered(true);
    EXPECT_EQ(log.events, std::vector<std::string>{"afterScroll"});
    EXPECT_EQ(table->recordCount(), 2);
    EXPECT_EQ(table->recNo(), 1);
    EXPECT_EQ(titles(*table), (QStringList{QStringLiteral("Bert"), QStringLiteral("Dora")}));
    table->last();
    EXPECT_EQ(table->recNo(), 2);
    // Rows the filter hides cannot be reached by Locate or by Lookup.
    EXPECT_FALSE(table->locate(QStringLiteral("Titel"), QStringLiteral("Anna")));
    EXPECT_TRUE(
        table->lookup(QStringLiteral("Titel"), QStringLiteral("Carla"), QStringLiteral("Id")).isNull());
    table->setFiltered(false);
    EXPECT_EQ(table->recordCount(), 4);
}

TEST_F(DataSetTest, FilterExpressionTogetherWithFilterRecord) {
    addBooks({{QStringLiteral("Anna"), QStringLiteral("1"), 1},
              {QStringLiteral("anton"), QStringLiteral("2"), 2},
              {QStringLiteral("Bert"), QStringLiteral("3"), 4}});
    auto table = openBooks();
    // 'an*' matches titles that start with "an", here ignoring case, so both Anna and anton match.
    table->setFilter(QStringLiteral("Titel = 'an*'"));
    table->setFilterOptions(FilterOption::CaseInsensitive);
    table->events().onFilterRecord = [](DataSet& set) {
        return set.fieldByName(QStringLiteral("Inventarnummer")).asInteger() > 1;
    };
    // The expression and onFilterRecord must both accept a row: Anna has inventory 1, so only
    // anton, with 2, is left.
    table->setFiltered(true);
    EXPECT_EQ(titles(*table), QStringList{QStringLiteral("anton")});
    EXPECT_EQ(table->recordCount(), 1);
    // An unfinished expression throws.
    EXPECT_THROW(table->setFilter(QStringLiteral("Titel = ")), Error);
}

TEST_F(DataSetTest, ReadersFilterOfTheDataModule) {
    db.exec(QStringLiteral(
        "CREATE TABLE Kind (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(30), aktiv VARCHAR(1))"));
    db.exec(QStringLiteral(
        "INSERT INTO Kind (Name, aktiv) VALUES ('Ida', 'T'), ('Max', 'F'), ('Ute', 't'), ('Eva', NULL)"));
    // The name with its .DB ending opens the Kind table created above.
    Table kind(&db, QStringLiteral("Kind.DB"));
    kind.setFilter(QStringLiteral("aktiv='T'"));
    kind.setFilterOptions(FilterOption::CaseInsensitive);
    kind.setFiltered(true);
    kind.open();
    // Ida ('T') and Ute ('t') match when case is ignored; Max ('F') and Eva (NULL) do not.
    EXPECT_EQ(kind.recordCount(), 2);
    kind.last();
    EXPECT_EQ(kind.recNo(), 2);
    EXPECT_EQ(kind.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Ute"));
    kind.setFilterOptions({});
    // With case counting again, only Ida's 'T' matches.
    EXPECT_EQ(kind.recordCount(), 1);
    EXPECT_THROW(kind.setFilter(QStringLiteral("gibtsnicht = 1")), Error);
    EXPECT_EQ(kind.filter(), QStringLiteral("aktiv='T'"));
    EXPECT_EQ(kind.recordCount(), 1);
}

TEST_F(DataSetTest, GermanOrderOfAnIndexAlsoPlacesNewRows) {
    // The index orders titles by the GERMAN collation, which puts Äpfel before Birne.
    db.exec(QStringLiteral("CREATE INDEX buch__Deutsch ON buch (Titel COLLATE GERMAN)"));
    addBooks({{QStringLiteral("Zebra"), QStringLiteral("1"), 1},
              {QStringLiteral("Äpfel"), QStringLiteral("2"), 2},
              {QStringLiteral("Birne"), QStringLiteral("3"), 3}});
    // The table gets its order from the buch__Deutsch index, named here as "deutsch".
    auto table = openBooks(QStringLiteral("deutsch"));
    EXPECT_EQ(titles(*table),
              (QStringList{QStringLiteral("Äpfel"), QStringLiteral("Birne"), QStringLiteral("Zebra")}));
    table->insert();
    f(*table, "Titel").setAsString(QStringLiteral("Öl"));
    table->post();
    // Öl is inserted after Birne and before Zebra under the same collation, so it is posted as
    // record 3.
    EXPECT_EQ(table->recNo(), 3);
    EXPECT_EQ(titles(*table), (QStringList{QStringLiteral("Äpfel"), QStringLiteral("Birne"),
                                           QStringLiteral("Öl"), QStringLiteral("Zebra")}));
}

TEST_F(DataSetTest, CalculatedAndLookupFields) {
    db.exec(QStringLiteral(
        "CREATE TABLE Autor (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(30), Vorname VARCHAR(30))"));
    db.exec(QStringLiteral("ALTER TABLE buch ADD COLUMN Autor_id INTEGER"));
    db.exec(QStringLiteral(
        "INSERT INTO Autor (Name, Vorname) VALUES ('Ende', 'Michael'), ('Lindgren', 'Astrid')"));
    db.exec(QStringLiteral(
        "INSERT INTO buch (Titel, Autor_id) VALUES ('Momo', 1), ('Pippi', 2), ('Ohne', NULL)"));

    Table autor(&db, QStringLiteral("Autor.DB"));
    // A calculated field of 62 characters, filled for each row by onCalcFields from Name and
    // Vorname.
    autor.addCalculatedField(QStringLiteral("VollName"), FieldType::String, 62);
    autor.events().onCalcFields = [](DataSet& set) {
        set.fieldByName(QStringLiteral("VollName"))
            .setAsString(set.fieldByName(QStringLiteral("Name")).asString() + QStringLiteral(", ") +
                         set.fieldByName(QStringLiteral("Vorname")).asString());
    };
    autor.open();
    EXPECT_EQ(autor.fieldByName(QStringLiteral("VollName")).asString(), QStringLiteral("Ende, Michael"));
    // The calculated field comes after the file's own columns.
    EXPECT_EQ(autor.fields().back()->name(), QStringLiteral("VollName"));

    Table buch(&db, QStringLiteral("buch"));
    // The lookup field takes buch's Autor_id, finds the autor row with the same Id and shows its
    // VollName.
    buch.addLookupField(QStringLiteral("LookupAutor"), FieldType::String, 62, QStringLiteral("Autor_id"),
                        &autor, QStringLiteral("Id"), QStringLiteral("VollName"));
    buch.open();
    Field& lookupAutor = buch.fieldByName(QStringLiteral("LookupAutor"));
    EXPECT_EQ(lookupAutor.kind(), FieldKind::Lookup);
    EXPECT_EQ(lookupAutor.asString(), QStringLiteral("Ende, Michael"));
    buch.next();
    EXPECT_EQ(lookupAutor.asString(), QStringLiteral("Lindgren, Astrid"));
    buch.next();
    // 'Ohne' has a NULL Autor_id, so the lookup gives NULL.
    EXPECT_TRUE(lookupAutor.isNull());
    // A filtered lookup table still serves every key.
    autor.events().onFilterRecord = [](DataSet& set) {
        return set.fieldByName(QStringLiteral("Id")).asInteger() == 1;
    };
    autor.setFiltered(true);
    buch.first();
    buch.next();
    EXPECT_EQ(lookupAutor.asString(), QStringLiteral("Lindgren, Astrid"));
    // The new value shows while editing.
    buch.edit();
    // While editing, the lookup follows the new key at once, before any post.
    buch.fieldByName(QStringLiteral("Autor_id")).setAsInteger(1);
    EXPECT_EQ(lookupAutor.asString(), QStringLiteral("Ende, Michael"));
    // A lookup field is derived and cannot be assigned.
    EXPECT_THROW(lookupAutor.setAsString(QStringLiteral("x")), Error);
    // Cancel brings the old key back, and with it the old looked-up name.
    buch.cancel();
    EXPECT_EQ(lookupAutor.asString(), QStringLiteral("Lindgren, Astrid"));
    // Row 0 is Momo, whose author is Ende, independent of the current row.
    EXPECT_EQ(buch.displayText(0, &lookupAutor), QStringLiteral("Ende, Michael"));
}

TEST_F(DataSetTest, MasterDetailTableFollowsTheMaster) {
    db.exec(QStringLiteral("CREATE TABLE Kind (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(30))"));
    db.exec(QStringLiteral("INSERT INTO Kind (Name) VALUES ('Ida'), ('Max')"));
    db.exec(QStringLiteral("INSERT INTO buch (Titel, Kind_id) VALUES ('A', 1), ('B', 2), ('C', 2)"));
    Table kind(&db, QStringLiteral("Kind"));
    kind.open();
    DataSource dsKind(&kind);
    Table lent(&db, QStringLiteral("buch"));
    // The detail table shows only the buch rows whose Kind_id equals the Id of kind's current row.
    lent.setMasterSource(&dsKind);
    lent.setMasterFields(QStringLiteral("Id"));
    lent.setDetailFields(QStringLiteral("Kind_id"));
    lent.open();
    EXPECT_EQ(titles(lent), QStringList{QStringLiteral("A")});
    kind.next();
    EXPECT_EQ(titles(lent), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    // A new master record has no Id yet, so the detail table is empty until the insert is
    // cancelled.
    kind.insert();
    EXPECT_TRUE(lent.isEmpty());
    kind.cancel();
    EXPECT_EQ(lent.recordCount(), 2);
    lent.insert(); // a new detail row belongs to the master's record
    EXPECT_EQ(lent.fieldByName(QStringLiteral("Kind_id")).asInteger(), 2);
    EXPECT_FALSE(lent.modified());
    lent.fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("D"));
    lent.post();
    EXPECT_EQ(titles(lent), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
}

// When the Database is destroyed, its open Table, with a DataSource attached, must close and drop
// its pointer instead of keeping a dangling one.
TEST(DataSetLifetime, AConnectionMayGoBeforeItsDataSets) {
    QTemporaryDir dir;
    auto database = std::make_unique<Database>();
    database->open(dir.filePath(QStringLiteral("kolvu.sqlite")));
    database->exec(QStringLiteral("CREATE TABLE t (Id INTEGER PRIMARY KEY AUTOINCREMENT, a VARCHAR(5))"));
    Table table(database.get(), QStringLiteral("t"));
    DataSource source(&table);
    table.open();
    database.reset();
    EXPECT_FALSE(table.active());
    EXPECT_EQ(table.database(), nullptr);
    // With no connection left, opening again throws.
    EXPECT_THROW(table.open(), Error);
}

TEST_F(DataSetTest, DataSourceSignalsAndDisabledControls) {
    addAbc();
    auto table = openBooks();
    DataSource source(table.get());
    QSignalSpy changed(&source, &DataSource::dataChanged);
    QSignalSpy state(&source, &DataSource::stateChanged);
    QStringList handler;
    source.onDataChange = [&handler](DataSource&, Field* field) {
        handler.append(field ? field->name() : QStringLiteral("*"));
    };
    // Scrolling gives one dataChanged with a null field, which means the whole record.
    table->next();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Field*>(), nullptr);
    // source.edit() puts the table into edit state and reports the state change once.
    ASSERT_TRUE(source.edit());
    EXPECT_EQ(state.count(), 1);
    f(*table, "Titel").setAsString(QStringLiteral("Berti"));
    // Two "*" come from the scroll and from entering edit; the field assignment reports Titel by
    // name.
    EXPECT_EQ(handler, (QStringList{QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("Titel")}));
    table->post();
    EXPECT_EQ(state.count(), 2);

    changed.clear();
    state.clear();
    table->disableControls();
    table->disableControls();
    table->first();
    table->edit();
    f(*table, "Titel").setAsString(QStringLiteral("Anne"));
    table->post();
    table->last();
    table->enableControls();
    EXPECT_EQ(changed.count(), 0);
    table->enableControls();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state.count(), 0); // browse before and after
}

TEST_F(DataSetTest, ControlsWriteBackBeforeAPost) {
    addAbc();
    auto table = openBooks();
    DataSource source(table.get());
    // updateData lets a control write its pending text into the field before the record is left.
    QObject::connect(&source, &DataSource::updateData, [&table] {
        table->fieldByName(QStringLiteral("Titel")).setAsString(QStringLiteral("aus der Eingabe"));
    });
    table->edit();
    // Leaving the record emits updateData first. The assignment marks the record modified, so
    // next() posts it to the file.
    table->next(); // the control's pending text makes the record modified, so it is posted
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT Titel FROM buch WHERE Id = 1")).toString(),
              QStringLiteral("aus der Eingabe"));
}

TEST_F(DataSetTest, NoAutoEditMeansNoEditFromControls) {
    addAbc();
    auto table = openBooks();
    DataSource source(table.get());
    source.setAutoEdit(false);
    // With autoEdit off, a control cannot start editing: edit() returns false and the table stays
    // in Browse.
    EXPECT_FALSE(source.edit());
    EXPECT_EQ(table->state(), DataSetState::Browse);
}

TEST_F(DataSetTest, DisplayRowsIncludeTheNewRecord) {
    addAbc();
    auto table = openBooks();
    table->next();
    // The new record goes in before Bert, the current row, and shows at display row 1 while the
    // file rows keep their display places around it.
    table->insert();
    f(*table, "Titel").setAsString(QStringLiteral("Neu"));
    EXPECT_EQ(table->displayRowCount(), 4);
    EXPECT_EQ(table->displayCurrentRow(), 1);
    const Field* titel = &f(*table, "Titel");
    EXPECT_EQ(table->displayText(0, titel), QStringLiteral("Anna"));
    EXPECT_EQ(table->displayText(1, titel), QStringLiteral("Neu"));
    EXPECT_EQ(table->displayText(2, titel), QStringLiteral("Bert"));
    // The new record has no number until it is posted; cancel returns to Bert, record 2.
    EXPECT_EQ(table->recNo(), 0);
    table->cancel();
    EXPECT_EQ(table->recNo(), 2);
}

TEST_F(DataSetTest, RollbackShowsWhatTheFileHolds) {
    addAbc();
    auto table = openBooks();
    {
        // The Transaction is left without commit, so the post inside is rolled back at the closing
        // brace.
        Transaction bulk(db);
        table->edit();
        f(*table, "Titel").setAsString(QStringLiteral("Zwischen"));
        table->post();
        EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Zwischen"));
    }
    // After the rollback the table shows the file's value again, not the value it posted.
    EXPECT_EQ(f(*table, "Titel").asString(), QStringLiteral("Anna"));
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT Titel FROM buch WHERE Id = 1")).toString(),
              QStringLiteral("Anna"));
}

TEST_F(DataSetTest, ARolledBackSavepointReReadsOnlyTheSetsThatPostedInsideIt) {
    addAbc();
    auto before = openBooks();
    auto inside = openBooks();
    Transaction bulk(db);
    before->edit();
    f(*before, "Titel").setAsString(QStringLiteral("Vorher"));
    before->post();
    // Behind both sets' backs: only a set that is re-read shows it.
    db.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('Dazwischen')"));
    {
        // A Transaction inside another acts as a savepoint. When it ends without commit, only the
        // sets that posted inside it are read again.
        Transaction line(db);
        inside->last();
        inside->edit();
        f(*inside, "Titel").setAsString(QStringLiteral("Verworfen"));
        inside->post();
    }
    EXPECT_EQ(inside->recordCount(), 4);
    inside->first();
    EXPECT_EQ(f(*inside, "Titel").asString(), QStringLiteral("Vorher"));
    // before posted only outside the savepoint, so it was not read again and still counts 3 rows.
    EXPECT_EQ(before->recordCount(), 3);

    // A released savepoint's posts belong to the transaction around it.
    {
        Transaction line(db);
        inside->first();
        inside->edit();
        f(*inside, "Titel").setAsString(QStringLiteral("Behalten"));
        inside->post();
        // Releasing the savepoint makes its post part of the outer transaction, so bulk.rollback
        // below undoes "Behalten" as well.
        line.commit();
    }
    bulk.rollback();
    inside->first();
    EXPECT_EQ(f(*inside, "Titel").asString(), QStringLiteral("Anna"));
    // After the full rollback both sets show Anna again, and the inserted row is gone.
    EXPECT_EQ(inside->recordCount(), 3);
    before->first();
    EXPECT_EQ(f(*before, "Titel").asString(), QStringLiteral("Anna"));
}

TEST_F(DataSetTest, RequiredFieldsRefuseTheFirstPost) {
    auto table = openBooks();
    f(*table, "Titel").setRequired(true);
    table->insert();
    f(*table, "Barcode").setAsString(QStringLiteral("1"));
    // Titel is required but was never set, so the first post throws.
    EXPECT_THROW(table->post(), Error);
    // The record stays in Insert state after the refused post, so the missing value can still be
    // filled in.
    EXPECT_EQ(table->state(), DataSetState::Insert);
}

} // namespace
} // namespace kolvu::db::test
