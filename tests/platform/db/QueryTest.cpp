/*
 * Checks Query over the fixture's database, to which SetUp adds a Kind table and three buch rows
 * pointing into it. The tests cover named parameters found in the SQL text, result-column types,
 * reopening the same Query with switching SQL, fields declared by hand, a detail query following a
 * master through a DataSource, and locating, bookmarks and appendRows. Several expected values
 * rest on the ids, dates and Inventarnummer values set up here.
 */
#include "DbFixture.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

namespace kolvu::db::test {
namespace {

class QueryTest : public DbFixture {
protected:
    void SetUp() override {
        // The buch table comes from the base SetUp, so it must run before the inserts below.
        DbFixture::SetUp();
        db.exec(QStringLiteral("CREATE TABLE Kind (Id INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(30), "
                               "Vorname VARCHAR(30))"));
        db.exec(
            QStringLiteral("INSERT INTO Kind (Name, Vorname) VALUES ('Özdemir', 'Ida'), ('Meier', 'Max')"));
        // Gives Momo id 1 (Kind_id 2, Inventarnummer 1), Pippi id 2 (no Kind, 2) and Emil id 3
        // (Kind_id 1, 3).
        db.exec(QStringLiteral(
            "INSERT INTO buch (Titel, Kind_id, Datum, Inventarnummer) VALUES "
            "('Momo', 2, '2024-03-01', 1), ('Pippi', NULL, NULL, 2), ('Emil', 1, '2024-02-01', 3)"));
    }
};

TEST_F(QueryTest, NamedParametersAreBoundTyped) {
    Query query(
        &db, QStringLiteral(
                 "SELECT Titel FROM buch WHERE Inventarnummer >= :von AND Titel <> :TITEL ORDER BY Titel"));
    // :von and :TITEL are found, so there are two parameters.
    ASSERT_EQ(query.params().size(), 2u);
    // Look-up ignores case and accepts the name with or without its colon.
    query.paramByName(QStringLiteral("Von")).setAsInteger(2);
    query.paramByName(QStringLiteral(":titel")).setAsString(QStringLiteral("Emil"));
    query.open();
    // Inventarnummer >= 2 keeps Pippi and Emil; Titel <> Emil leaves only Pippi.
    EXPECT_EQ(titles(query), QStringList{QStringLiteral("Pippi")});
    EXPECT_THROW(query.paramByName(QStringLiteral("bis")), Error);
    // Query results cannot be edited, and edit() says so with Error.
    EXPECT_FALSE(query.canModify());
    EXPECT_THROW(query.edit(), Error);
}

TEST_F(QueryTest, ParametersInQuotesAndCommentsAreText) {
    Query query(&db, QStringLiteral(
                         "SELECT ':nein' AS a, \":auch\" -- :nicht\n FROM buch WHERE Id = :id /* :weg */"));
    ASSERT_EQ(query.params().size(), 1u);
    EXPECT_EQ(query.params().front().name(), QStringLiteral("id"));
}

TEST_F(QueryTest, DatesBindAsIsoText) {
    Query query(&db, QStringLiteral("SELECT Titel FROM buch WHERE Datum < :stichtag"));
    // Bound as the text 2024-02-15. Emil's 2024-02-01 sorts before it, Momo's 2024-03-01 does not,
    // and Pippi's NULL matches nothing.
    query.paramByName(QStringLiteral("stichtag")).setAsDate(QDate(2024, 2, 15));
    query.open();
    EXPECT_EQ(titles(query), QStringList{QStringLiteral("Emil")});
}

TEST_F(QueryTest, ExecSqlReturnsRowsChanged) {
    Query query(&db, QStringLiteral("UPDATE buch SET PMark = :mark WHERE Kind_id > 0"));
    query.paramByName(QStringLiteral("mark")).setAsString(QStringLiteral("T"));
    // Momo and Emil have Kind_id above 0, and Pippi's NULL fails the test, so two rows change.
    EXPECT_EQ(query.execSQL(), 2);
    query.setSql(QStringLiteral("SELECT count(*) AS n FROM buch WHERE PMark = 'T'"));
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("n")).asInteger(), 2);
    query.setSql(QStringLiteral("DELETE FROM buch"));
    // The count staying at 3 shows the refused DELETE never ran.
    EXPECT_THROW(query.open(), Error); // no result rows: execSQL is the way
    EXPECT_EQ(db.selectValue(QStringLiteral("SELECT count(*) FROM buch")).toInt(), 3);
}

TEST_F(QueryTest, DuplicateColumnNamesOfAJoinGetSuffixes) {
    Query query(&db, QStringLiteral("SELECT buch.Id, Kind.Id, Kind.Name, Kind.Name FROM buch "
                                    "JOIN Kind ON Kind.Id = buch.Kind_id ORDER BY buch.Id"));
    query.open();
    QStringList names;
    for (const Field* field : query.fields()) {
        names.append(field->name());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Id"), QStringLiteral("Id_1"), QStringLiteral("Name"),
                                  QStringLiteral("Name_1")}));
    EXPECT_EQ(query.fieldByName(QStringLiteral("Id_1")).asInteger(), 2);
}

TEST_F(QueryTest, ColumnTypesComeFromTheTableOrTheDeclaration) {
    Query query(
        &db, QStringLiteral("SELECT Datum, date(Datum, '+14 days') AS Termin, Inventarnummer * 2 AS Doppelt, "
                            "COALESCE(Titel, '') || '!' AS Ausruf FROM buch WHERE Id = 1"));
    // Termin is an expression, so its type is declared here; Datum's Date type comes from the
    // table's DATE column.
    query.addDataField(QStringLiteral("Termin"), FieldType::Date);
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("Datum")).type(), FieldType::Date);
    // date('2024-03-01', '+14 days') gives 2024-03-15 on Momo's row; asString shows it as
    // day.month.year.
    EXPECT_EQ(query.fieldByName(QStringLiteral("Termin")).asDate(), QDate(2024, 3, 15));
    EXPECT_EQ(query.fieldByName(QStringLiteral("Termin")).asString(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("Doppelt")).type(), FieldType::Integer);
    EXPECT_EQ(query.fieldByName(QStringLiteral("Ausruf")).asString(), QStringLiteral("Momo!"));
}

// A query opened again and again with the texts it switches between (as the
// desk's look-ups are) keeps its fields right: an expression takes the type its
// rows give each time, and a column added on another computer shows.
TEST_F(QueryTest, ReopenedTextsFollowTheirRowsAndTheSchema) {
    // Created without SQL; setSql supplies the text before each open.
    Query query(&db);
    const QString highest =
        QStringLiteral("SELECT MAX(Inventarnummer) AS Hoechste FROM buch WHERE Titel = :t");
    const QString all = QStringLiteral("SELECT * FROM buch WHERE Id = :id");
    query.setSql(highest);
    query.paramByName(QStringLiteral("t")).setAsString(QStringLiteral("keiner"));
    query.open();
    // No title matches, so MAX gives one row holding NULL.
    EXPECT_TRUE(query.fieldByName(QStringLiteral("Hoechste")).isNull());
    const int columnsBefore = query.fieldCount();
    query.setSql(all);
    query.paramByName(QStringLiteral("id")).setAsInteger(1);
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Momo"));
    const int bookColumns = query.fieldCount();

    query.setSql(highest);
    query.paramByName(QStringLiteral("t")).setAsString(QStringLiteral("Emil"));
    query.open();
    // Switching back brings back the earlier column set.
    EXPECT_EQ(query.fieldCount(), columnsBefore);
    // This time the row holds a number, so the field is Integer: Emil's Inventarnummer 3.
    EXPECT_EQ(query.fieldByName(QStringLiteral("Hoechste")).type(), FieldType::Integer);
    EXPECT_EQ(query.fieldByName(QStringLiteral("Hoechste")).asInteger(), 3);

    Database other;
    // A second connection on the same file changes the schema behind the query's back.
    other.open(path());
    other.exec(QStringLiteral("ALTER TABLE buch ADD COLUMN Standort VARCHAR(20)"));
    other.exec(QStringLiteral("UPDATE buch SET Standort = 'Regal 4' WHERE Id = 1"));
    query.setSql(all);
    query.paramByName(QStringLiteral("id")).setAsInteger(1);
    query.open();
    // The reopen picks up the new column.
    EXPECT_EQ(query.fieldCount(), bookColumns + 1);
    EXPECT_EQ(query.fieldByName(QStringLiteral("Standort")).asString(), QStringLiteral("Regal 4"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Momo"));
}

TEST_F(QueryTest, DeclaredFieldsOnlyWhenAutoFieldsAreOff) {
    Query query(&db, QStringLiteral("SELECT Id, Titel, Barcode FROM buch"));
    // With auto fields off, only declared fields exist, whatever the SELECT returns.
    query.setAutoFields(false);
    query.addDataField(QStringLiteral("Titel"), FieldType::String, 255)
        ->setDisplayLabel(QStringLiteral("Buchtitel"));
    query.open();
    ASSERT_EQ(query.fieldCount(), 1);
    EXPECT_EQ(query.field(0).displayLabel(), QStringLiteral("Buchtitel"));
    query.close();
    query.setSql(QStringLiteral("SELECT Id FROM buch"));
    // Titel is declared, but the new SQL has no such column, so the open fails.
    EXPECT_THROW(query.open(), Error); // a declared field without its column
}

TEST_F(QueryTest, MasterDetailReopensWhenTheMasterMoves) {
    auto buch = openBooks();
    DataSource dsBuch(buch.get());
    Query qryAusleih(
        &db, QStringLiteral("SELECT Name || ', ' || Vorname AS KindName FROM Kind WHERE Id = :Kind_id"));
    // :Kind_id is filled from the master's current row, from the field of the same name.
    qryAusleih.setMasterSource(&dsBuch);
    qryAusleih.open();
    EventLog log;
    log.attach(qryAusleih);
    QStringList seen;
    // A notice with no field means the master moved to another record; each one records what the
    // detail then shows.
    dsBuch.onDataChange = [&seen, &qryAusleih](DataSource&, Field* field) {
        if (!field) {
            seen.append(qryAusleih.isEmpty() ? QStringLiteral("-")
                                             : qryAusleih.fieldByName(QStringLiteral("KindName")).asString());
        }
    };
    // The master starts on Momo, Kind 2.
    EXPECT_EQ(qryAusleih.fieldByName(QStringLiteral("KindName")).asString(), QStringLiteral("Meier, Max"));
    buch->next(); // no borrower: the id binds as 0
    EXPECT_TRUE(qryAusleih.isEmpty());
    buch->next();
    // Pippi has no Kind, giving "-"; Emil has Kind 1.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("-"), QStringLiteral("Özdemir, Ida")}));
    // Read again on each move, as a scroll: nothing hangs on a detail's close and open.
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"beforeScroll", "afterScroll", "beforeScroll", "afterScroll"}));
    // An explicitly set parameter is no longer taken from the master.
    log.events.clear();
    qryAusleih.close();
    qryAusleih.paramByName(QStringLiteral("Kind_id")).setAsInteger(2);
    qryAusleih.open();
    // On first() the master is on Momo, whose Kind_id is 2, the same value set here.
    buch->first();
    EXPECT_EQ(qryAusleih.fieldByName(QStringLiteral("KindName")).asString(), QStringLiteral("Meier, Max"));
}

TEST_F(QueryTest, MasterIsNotFollowedWhileItsControlsAreDisabled) {
    auto buch = openBooks();
    DataSource dsBuch(buch.get());
    Query detail(&db, QStringLiteral("SELECT Name FROM Kind WHERE Id = :Kind_id"));
    detail.setMasterSource(&dsBuch);
    detail.open();
    // While its controls are disabled the master's moves are not passed on, so the detail stays on
    // Momo's Kind 2 until enableControls moves it to Emil's Kind 1.
    buch->disableControls();
    buch->last();
    EXPECT_EQ(detail.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Meier"));
    buch->enableControls();
    EXPECT_EQ(detail.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Özdemir"));
}

TEST_F(QueryTest, QueriesNavigateLocateAndBookmark) {
    Query query(&db, QStringLiteral("SELECT Titel, Inventarnummer FROM buch ORDER BY Inventarnummer DESC"));
    query.open();
    EXPECT_EQ(query.recordCount(), 3);
    // In descending Inventarnummer the order is Emil, Pippi, Momo, so a case-insensitive look-up
    // of momo lands on record 3.
    ASSERT_TRUE(query.locate(QStringLiteral("Titel"), QStringLiteral("momo"), LocateOption::CaseInsensitive));
    EXPECT_EQ(query.recNo(), 3);
    const Bookmark mark = query.bookmark();
    query.first();
    query.refresh();
    ASSERT_TRUE(query.gotoBookmark(mark));
    EXPECT_EQ(query.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Momo"));
}

// Rows read after the open join at the end, each once, through the filter.
TEST_F(QueryTest, AppendedRowsJoinAtTheEndOnce) {
    Query query(&db, QStringLiteral("SELECT Id, Titel FROM buch WHERE Id >= :ab ORDER BY Id"));
    // Ids 2 and 3 (Pippi, Emil) pass, and neither is Zorro, so two rows.
    query.paramByName(QStringLiteral("ab")).setValue(2);
    query.setFilter(QStringLiteral("Titel <> 'Zorro'"));
    query.setFiltered(true);
    query.open();
    ASSERT_EQ(query.recordCount(), 2);
    query.first();
    db.exec(QStringLiteral("INSERT INTO buch (Titel) VALUES ('Ronja'), ('Zorro'), ('Tom')"));
    // From the first id on: the rows there are not added again, the hidden one stays hidden.
    EXPECT_EQ(query.appendRows({{QStringLiteral("ab"), 1}}), 4);
    EXPECT_EQ(query.recordCount(), 5);
    // The append leaves the cursor where it was.
    EXPECT_EQ(query.recNo(), 1);
    query.last();
    EXPECT_EQ(query.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Tom"));
    // Every row is already there, so nothing is added.
    EXPECT_EQ(query.appendRows({{QStringLiteral("ab"), 1}}), 0);
    const Bookmark mark = query.bookmark();
    query.first();
    ASSERT_TRUE(query.gotoBookmark(mark));
    EXPECT_EQ(query.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Tom"));
}

// A query's bookmark names its row by the row id it shows, so it finds the
// same row after a re-read in which other rows came before it; without such a
// column (or with one whose values repeat) it names the row by its position.
TEST_F(QueryTest, BookmarksNameTheRowByItsKey) {
    struct Case {
        const char* name;
        const char* sql;
        const char* expected; // the title the bookmark finds after the re-read
    };
    for (const Case& c : {
             Case{"the copy's id", "SELECT Id, Titel FROM buch ORDER BY Inventarnummer DESC", "Momo"},
             Case{"the id under another name", "SELECT b.Id AS Nummer, b.Titel FROM buch b ORDER BY b.Titel",
                  "Momo"},
             Case{"no id: the position", "SELECT Titel FROM buch ORDER BY Inventarnummer DESC", "Pippi"},
             Case{
                 "an id that repeats: the position",
                 "SELECT k.Id, b.Titel FROM buch b JOIN Kind k ON 1 = 1 ORDER BY b.Inventarnummer DESC, k.Id",
                 "Pippi"},
         }) {
        SCOPED_TRACE(c.name);
        // Removes the Anna added by the previous case, so each case starts from the three SetUp
        // rows.
        db.exec(QStringLiteral("DELETE FROM buch WHERE Titel = 'Anna'"));
        Query query(&db, QString::fromUtf8(c.sql));
        query.open();
        ASSERT_TRUE(query.locate(QStringLiteral("Titel"), QStringLiteral("Momo")));
        const int before = query.recNo();
        const Bookmark mark = query.bookmark();
        // Another computer adds a copy that comes first in every order.
        db.exec(QStringLiteral("INSERT INTO buch (Titel, Inventarnummer) VALUES ('Anna', 99)"));
        query.refresh();
        ASSERT_TRUE(query.gotoBookmark(mark));
        // In descending order Momo was row 3. Anna now takes row 1, so position 3 holds Pippi. In
        // the join each book shows twice, Momo as rows 5 and 6, and two new Anna rows push Pippi
        // into row 5.
        EXPECT_EQ(query.fieldByName(QStringLiteral("Titel")).asString().toStdString(), c.expected);
        if (QString::fromUtf8(c.expected) == QStringLiteral("Momo")) {
            // By Titel Momo was row 2 after Emil; with Anna ahead it becomes row 3.
            EXPECT_EQ(query.recNo(), before + 1);
        }
    }
}

} // namespace
} // namespace kolvu::db::test
