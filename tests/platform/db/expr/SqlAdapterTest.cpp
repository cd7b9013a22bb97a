/*
 * Checks adaptSql, which rewrites SQL written for file-based tables into SQL that SQLite accepts,
 * and tableNameForFile, which turns a table file path into a table name. Most tests compare the
 * rewritten text with an expected string, case by case. The last test creates tables in an
 * in-memory SQLite database that has registerSqliteFunctions applied, then runs adapted statements
 * and checks their results. A second argument to adaptSql names further columns whose date
 * literals get rewritten.
 */
#include "platform/db/SqlAdapter.h"

#include "platform/core/Text.h"
#include "platform/db/SqliteFunctions.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using kolvu::utf8;
using kolvu::db::adaptSql;
using kolvu::db::tableNameForFile;

namespace {

// One adaptSql input and the exact text it must give back.
struct Case {
    const char* sql;
    const char* expected;
};

// Compares each case's adapted text with its expectation. The input SQL is streamed into the
// failure message, so a failing row can be told apart from its neighbours.
void expectAdapted(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(adaptSql(utf8(c.sql)).toStdString(), std::string(c.expected)) << c.sql;
    }
}

// The text form that adaptSql puts in for a cast of plz to a character type. A real that holds a
// whole number is cast to INTEGER first, so 12345.0 becomes "12345" rather than "12345.0"; any
// other value is cast to TEXT directly.
const char* const kTextOfPlz = "(CASE WHEN typeof(plz) = 'real' AND plz = CAST(plz AS INTEGER) THEN "
                               "CAST(CAST(plz AS INTEGER) AS TEXT) ELSE CAST(plz AS TEXT) END)";

} // namespace

// A quoted or unquoted file name in table position becomes its lower-cased name, without
// directory, colon prefix or .db. Single-quoted names count as tables after FROM, in a FROM list
// and after JOIN. Names that still need quoting in SQL, such as the keyword order or a name with a
// space, keep their double quotes.
TEST(SqlAdapter, TableFileNames) {
    expectAdapted({
        {"SELECT * FROM \"buch.db\"", "SELECT * FROM buch"},
        {"UPDATE \"Kind.DB\" SET Markiert='F'", "UPDATE kind SET Markiert='F'"},
        {"DELETE FROM \"C:\\Programme\\Marbo\\Daten\\protokoll.db\" WHERE ID = 5",
         "DELETE FROM protokoll WHERE ID = 5"},
        {"SELECT * FROM \":vudadovei:Autor.db\"", "SELECT * FROM autor"},
        {"SELECT \"buch.db\".Titel FROM \"buch.db\"", "SELECT buch.Titel FROM buch"},
        {"INSERT INTO \"BuchCodes.db\" (Barcode) VALUES (:code)",
         "INSERT INTO buchcodes (Barcode) VALUES (:code)"},
        {"select * from buch.db where buch.db.Id = 1", "select * from buch where buch.Id = 1"},
        {"SELECT * FROM 'buch.db' b, 'Autor.db' a WHERE b.Autor_id = a.ID",
         "SELECT * FROM buch b, autor a WHERE b.Autor_id = a.ID"},
        {"SELECT * FROM buch b JOIN 'verlag.db' v ON v.Id = b.Verlag_id",
         "SELECT * FROM buch b JOIN verlag v ON v.Id = b.Verlag_id"},
        {"SELECT count(*) FROM \"Benutzergruppen.db\" JOIN \"Kind.db\" ON 1=1",
         "SELECT count(*) FROM benutzergruppen JOIN kind ON 1=1"},
        {"SELECT * FROM \"Statistik.DB\", \"Antolin.db\", \"status.db\", \"vorgaben.db\", \"Fenster.db\"",
         "SELECT * FROM statistik, antolin, status, vorgaben, fenster"},
        {"SELECT * FROM \"Medientyp.db\"", "SELECT * FROM medientyp"},
        {"SELECT * FROM \"order.db\"", "SELECT * FROM \"order\""}, // a keyword stays quoted
        {"SELECT * FROM \"Meine Daten.db\"", "SELECT * FROM \"meine daten\""},
    });
}

// Text inside string literals and comments is copied unchanged, including a doubled quote and a
// literal left open to the end. Double-quoted column names, bracket and backtick names and numbers
// such as 1.5e3 or .5 are not taken for file names.
TEST(SqlAdapter, LiteralsAndOtherNamesStay) {
    expectAdapted({
        {"SELECT * FROM buch WHERE Titel = 'Das \"buch.db\" Rätsel'",
         "SELECT * FROM buch WHERE Titel = 'Das \"buch.db\" Rätsel'"},
        {"SELECT * FROM buch WHERE Titel = 'It''s \"Kind.DB\"' OR Titel = 'x'",
         "SELECT * FROM buch WHERE Titel = 'It''s \"Kind.DB\"' OR Titel = 'x'"},
        {"SELECT \"Name\", \"Vor\"\"name\" FROM \"Kind.DB\"", "SELECT \"Name\", \"Vor\"\"name\" FROM kind"},
        {"UPDATE buch SET Titel = 'buch.db' WHERE Titel = 'Kind.DB'",
         "UPDATE buch SET Titel = 'buch.db' WHERE Titel = 'Kind.DB'"},
        {"SELECT Name || ', ' || Vorname FROM \"Autor.DB\"", "SELECT Name || ', ' || Vorname FROM autor"},
        {"SELECT UPPER(Name), LOWER(Ort) FROM Kind WHERE Name LIKE 'M%'",
         "SELECT UPPER(Name), LOWER(Ort) FROM Kind WHERE Name LIKE 'M%'"},
        {"-- aus \"buch.db\" löschen\nSELECT 1", "-- aus \"buch.db\" löschen\nSELECT 1"},
        {"/* 'x */ SELECT * FROM \"buch.db\"", "/* 'x */ SELECT * FROM buch"},
        {"SELECT 'abc \"buch.db\"", "SELECT 'abc \"buch.db\""}, // an open literal runs to the end
        {"SELECT [Titel], `Jahr` FROM buch", "SELECT [Titel], `Jahr` FROM buch"},
        {"SELECT 'SUBSTRING(x FROM 1)', 'CURRENT_DATE' FROM buch",
         "SELECT 'SUBSTRING(x FROM 1)', 'CURRENT_DATE' FROM buch"},
        {"SELECT 1.5e3, .5 FROM buch", "SELECT 1.5e3, .5 FROM buch"},
    });
}

// Only the keyword forms are rewritten: SUBSTRING with commas, EXTRACT(WEEK ...) and TRIM without
// a side keep their text. A VARCHAR cast repeats its whole operand in every part of the CASE, as
// the nested example shows. AUTOINC becomes INTEGER PRIMARY KEY AUTOINCREMENT only when PRIMARY
// KEY follows it in the same column.
TEST(SqlAdapter, FunctionsOfLocalSql) {
    expectAdapted({
        {"SELECT SUBSTRING(Barcode FROM 3 FOR 11) FROM \"Kind.DB\"",
         "SELECT substr(Barcode, 3, 11) FROM kind"},
        {"SELECT substring(Name from 2) FROM Kind", "SELECT substr(Name, 2) FROM Kind"},
        {"SELECT SUBSTRING(Name, 1, 2) FROM Kind", "SELECT SUBSTRING(Name, 1, 2) FROM Kind"},
        {"SELECT UPPER(SUBSTRING(Name FROM 1 FOR 1)) FROM Kind",
         "SELECT UPPER(substr(Name, 1, 1)) FROM Kind"},
        {"SELECT SUBSTRING(SUBSTRING(Name FROM 2) FROM (1+1) FOR 3) FROM Kind",
         "SELECT substr(substr(Name, 2), (1+1), 3) FROM Kind"},
        {"SELECT * FROM protokoll WHERE EXTRACT(YEAR FROM Datum) = 2024",
         "SELECT * FROM protokoll WHERE CAST(strftime('%Y', Datum) AS INTEGER) = 2024"},
        {"SELECT EXTRACT(month FROM Datum), EXTRACT(DAY FROM buch.Datum) FROM buch",
         "SELECT CAST(strftime('%m', Datum) AS INTEGER), CAST(strftime('%d', buch.Datum) AS INTEGER) FROM "
         "buch"},
        {"SELECT EXTRACT(WEEK FROM Datum) FROM buch", "SELECT EXTRACT(WEEK FROM Datum) FROM buch"},
        {"SELECT CAST(Datum AS DATE), CAST(x AS TIMESTAMP), CAST(y AS TIME) FROM buch",
         "SELECT date(Datum), datetime(x), time(y) FROM buch"},
        {"SELECT * FROM buch WHERE Datum < CAST('01.05.2024' AS DATE)",
         "SELECT * FROM buch WHERE Datum < date('2024-05-01')"},
        {"SELECT CAST(Id AS INTEGER), CAST(CAST(p AS INTEGER) AS VARCHAR) FROM buch",
         "SELECT CAST(Id AS INTEGER), (CASE WHEN typeof(CAST(p AS INTEGER)) = 'real' AND CAST(p AS INTEGER) "
         "= "
         "CAST(CAST(p AS INTEGER) AS INTEGER) THEN CAST(CAST(CAST(p AS INTEGER) AS INTEGER) AS TEXT) ELSE "
         "CAST(CAST(p AS INTEGER) AS TEXT) END) FROM buch"},
        {"SELECT TRIM(BOTH ' ' FROM Name), TRIM(LEADING '0' FROM Barcode), TRIM(TRAILING FROM Ort), "
         "TRIM(Vorname) "
         "FROM Kind",
         "SELECT trim(Name, ' '), ltrim(Barcode, '0'), rtrim(Ort), TRIM(Vorname) FROM Kind"},
        {"SELECT TRIM(FROM Name) FROM Kind", "SELECT trim(Name) FROM Kind"},
        {"SELECT * FROM buch WHERE reserviert_bis < CURRENT_DATE",
         "SELECT * FROM buch WHERE reserviert_bis < date('now', 'localtime')"},
        {"SELECT CURRENT_TIME, CURRENT_TIMESTAMP",
         "SELECT time('now', 'localtime'), datetime('now', 'localtime')"},
        {"CREATE TABLE \"Medientyp.db\" (ID AUTOINC PRIMARY KEY, TypS CHAR(10))",
         "CREATE TABLE medientyp (ID INTEGER PRIMARY KEY AUTOINCREMENT, TypS CHAR(10))"},
        {"CREATE TABLE x (ID autoinc, PRIMARY KEY (ID))", "CREATE TABLE x (ID INTEGER, PRIMARY KEY (ID))"},
    });
    // A cast to CHAR(n) becomes substr of the text form, keeping at most n characters. The
    // expected text is built with arg because the text form is kept in kTextOfPlz.
    EXPECT_EQ(adaptSql(utf8("SELECT CAST(plz AS CHAR(10)) FROM Kind")),
              utf8("SELECT substr(%1, 1, 10) FROM Kind").arg(utf8(kTextOfPlz)));
}

// Some date literals become YYYY-MM-DD: day.month.year with or without leading zeros, and
// month/day/year such as '05/01/2024'. This happens when the literal is compared with a date
// column by =, <, <>, <= or BETWEEN, on either side, or assigned to one in SET.
TEST(SqlAdapter, DateLiteralsNextToDateColumns) {
    expectAdapted({
        {"DELETE FROM \"protokoll.db\" WHERE Datum < '01.01.2010'",
         "DELETE FROM protokoll WHERE Datum < '2010-01-01'"},
        {"SELECT * FROM buch WHERE Datum BETWEEN '1.1.2023' AND '31.12.2023'",
         "SELECT * FROM buch WHERE Datum BETWEEN '2023-01-01' AND '2023-12-31'"},
        {"SELECT * FROM buch WHERE Datum NOT BETWEEN '01.01.2023' AND '31.12.2023'",
         "SELECT * FROM buch WHERE Datum NOT BETWEEN '2023-01-01' AND '2023-12-31'"},
        {"SELECT * FROM buch WHERE '05/01/2024' <= buch.Datum",
         "SELECT * FROM buch WHERE '2024-05-01' <= buch.Datum"},
        {"UPDATE buch SET reserviert_bis = '31.12.2024', \"InvDatum\"='01.02.2024'",
         "UPDATE buch SET reserviert_bis = '2024-12-31', \"InvDatum\"='2024-02-01'"},
        {"SELECT * FROM buch WHERE updatedate<>'1.2.2024'",
         "SELECT * FROM buch WHERE updatedate<>'2024-02-01'"},
        // Not a date column, no date, or no comparison: the literal stays.
        {"SELECT * FROM buch WHERE Titel = '01.01.2010'", "SELECT * FROM buch WHERE Titel = '01.01.2010'"},
        {"SELECT * FROM buch WHERE Datum = '31.02.2024'", "SELECT * FROM buch WHERE Datum = '31.02.2024'"},
        {"SELECT * FROM buch WHERE Datum = '2024-01-05'", "SELECT * FROM buch WHERE Datum = '2024-01-05'"},
        {"SELECT * FROM buch WHERE Datum LIKE '01.01.2010'",
         "SELECT * FROM buch WHERE Datum LIKE '01.01.2010'"},
        {"SELECT '01.01.2010', Datum FROM buch", "SELECT '01.01.2010', Datum FROM buch"},
    });
    // The second argument names more date columns; the name is given in lower case and still
    // matches Stichtag.
    EXPECT_EQ(adaptSql(utf8("SELECT * FROM t WHERE Stichtag = '01.01.2010'"), {utf8("stichtag")}),
              utf8("SELECT * FROM t WHERE Stichtag = '2010-01-01'"));
}

// The table name is the last part after a backslash, slash or colon, without a .db ending in any
// case, lower-cased. A name without an ending is only lower-cased.
TEST(SqlAdapter, TableNameForFile) {
    EXPECT_EQ(tableNameForFile(utf8("buch.db")), utf8("buch"));
    EXPECT_EQ(tableNameForFile(utf8("Kind.DB")), utf8("kind"));
    EXPECT_EQ(tableNameForFile(utf8("Buch")), utf8("buch"));
    EXPECT_EQ(tableNameForFile(utf8("C:\\Programme\\Marbo\\Daten\\Autor.db")), utf8("autor"));
    EXPECT_EQ(tableNameForFile(utf8("/srv/daten/Verlag.db")), utf8("verlag"));
    EXPECT_EQ(tableNameForFile(utf8(":vudadovei:protokoll.db")), utf8("protokoll"));
}

// The adapted statements run on SQLite and give what Paradox gave.
TEST(SqlAdapter, AdaptedStatementsRun) {
    // The in-memory database gets registerSqliteFunctions, so that UPPER below turns the ü of
    // Jürgen into Ü.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_TRUE(kolvu::db::registerSqliteFunctions(db));
    // Adapts and runs a statement that returns no rows; a failure reports the adapted text and the
    // SQLite error.
    const auto exec = [&](const char* sql) {
        char* error = nullptr;
        const QByteArray adapted = adaptSql(utf8(sql)).toUtf8();
        const int rc = sqlite3_exec(db, adapted.constData(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << adapted.constData() << ": " << (error ? error : "");
        sqlite3_free(error);
    };
    // Adapts a query and returns the first column of its first row as text. NULL comes back as
    // "<null>", and an empty string comes back when preparing fails or no row returns. Finalizing
    // a null statement does nothing in SQLite.
    const auto value = [&](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray adapted = adaptSql(utf8(sql)).toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(db, adapted.constData(), -1, &stmt, nullptr), SQLITE_OK)
            << adapted.constData() << ": " << sqlite3_errmsg(db);
        QString result;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            result = text ? QString::fromUtf8(text) : utf8("<null>");
        }
        sqlite3_finalize(stmt);
        return result;
    };
    // AUTOINC and the file names are adapted, so these statements create tables kind and protokoll
    // with autoincrementing IDs.
    exec("CREATE TABLE \"Kind.DB\" (ID AUTOINC PRIMARY KEY, Name CHAR(30), plz NUMERIC(7,0), Barcode "
         "CHAR(13))");
    exec("CREATE TABLE \"protokoll.db\" (ID AUTOINC PRIMARY KEY, Datum DATE)");
    exec("INSERT INTO \"Kind.DB\" (Name, plz, Barcode) VALUES ('  Jürgen ', 12345.0, '2000001000010')");
    exec("INSERT INTO \"protokoll.db\" (Datum) VALUES ('31.12.2009')"); // no date column in a VALUES list
    // The SET form is rewritten, so the one row so far now holds 2009-12-31. The next insert adds
    // 2024-05-01, so the rows have ID 1 and ID 2.
    exec("UPDATE \"protokoll.db\" SET Datum = '31.12.2009'");
    exec("INSERT INTO \"protokoll.db\" (Datum) VALUES ('2024-05-01')");

    // plz was inserted as 12345.0, and the text form drops the fractional part. substr then cuts
    // to the CHAR length: 10 leaves "12345", 3 leaves "123".
    EXPECT_EQ(value("SELECT CAST(plz AS CHAR(10)) FROM \"Kind.DB\""), utf8("12345"));
    EXPECT_EQ(value("SELECT CAST(plz AS CHAR(3)) FROM \"Kind.DB\""), utf8("123"));
    // Characters 3 to 13 of the 13-character barcode.
    EXPECT_EQ(value("SELECT SUBSTRING(Barcode FROM 3 FOR 11) FROM \"Kind.DB\""), utf8("00001000010"));
    EXPECT_EQ(value("SELECT UPPER(TRIM(BOTH ' ' FROM Name)) FROM \"Kind.DB\""), utf8("JÜRGEN"));
    // Only the 2009-12-31 row lies before 2010-01-01, and only 2024-05-01 falls within 2024.
    EXPECT_EQ(value("SELECT COUNT(*) FROM \"protokoll.db\" WHERE Datum < '01.01.2010'"), utf8("1"));
    EXPECT_EQ(
        value("SELECT COUNT(*) FROM \"protokoll.db\" WHERE Datum BETWEEN '01.01.2024' AND '31.12.2024'"),
        utf8("1"));
    // ORDER BY ID DESC picks the 2024 row, and the year comes back as an integer, so adding 1
    // gives 2025.
    EXPECT_EQ(value("SELECT EXTRACT(YEAR FROM Datum) + 1 FROM \"protokoll.db\" ORDER BY ID DESC"),
              utf8("2025"));
    // Both sides go through date(), the literal after being rewritten to 2024-05-01.
    EXPECT_EQ(
        value("SELECT COUNT(*) FROM \"protokoll.db\" WHERE CAST(Datum AS DATE) = CAST('01.05.2024' AS DATE)"),
        utf8("1"));
    // Deleting both rows leaves IDs 1 and 2 used, so the new row gets 3.
    exec("DELETE FROM \"protokoll.db\"");
    exec("INSERT INTO \"protokoll.db\" (Datum) VALUES ('2024-01-01')");
    EXPECT_EQ(value("SELECT ID FROM \"protokoll.db\""), utf8("3")); // AUTOINCREMENT: ids are never reused
    sqlite3_close(db);
}
