#pragma once
// Turns SQL written for Paradox tables (statements of SQL files
// that users run, "UPDATE \"buch.db\" SET ...") into SQLite's dialect.
//
// What changes, outside string literals and comments:
//  - a table file name in double quotes ("buch.db", "C:\...\Kind.DB",
//    ":vudadovei:protokoll.db") or written bare (buch.db) becomes the table
//    name: the file's base name in lower case (buch, kind, protokoll);
//    a single-quoted file name where a table stands (after FROM, JOIN,
//    UPDATE, INTO, TABLE or in a FROM list) likewise;
//  - SUBSTRING(x FROM a FOR b) -> substr(x, a, b); SUBSTRING(x FROM a) -> substr(x, a);
//  - EXTRACT(YEAR|MONTH|DAY|HOUR|MINUTE|SECOND FROM d) -> the number from strftime;
//  - CAST(x AS CHAR(n)) / VARCHAR(n) -> the text of x (a whole REAL without ".0")
//    cut to n characters; CAST(x AS DATE|TIME|TIMESTAMP) -> date(x)|time(x)|datetime(x);
//  - TRIM([BOTH|LEADING|TRAILING] [c] FROM x) -> trim|ltrim|rtrim(x[, c]);
//  - CURRENT_DATE, CURRENT_TIME, CURRENT_TIMESTAMP -> the local date and time
//    (SQLite's own give UTC);
//  - the column type AUTOINC -> INTEGER (with PRIMARY KEY: INTEGER PRIMARY KEY AUTOINCREMENT).
// One kind of string literal changes: a date written 'dd.mm.yyyy' (or the
// US form 'mm/dd/yyyy') that is compared with, assigned to or BETWEEN-tested
// against a date column (see defaultSqlDateColumns) becomes 'yyyy-mm-dd', the
// way dates are stored. Double-quoted names that are no file names stay
// identifiers; UPPER, LOWER, LIKE and || stay as they are (the connection
// registers Unicode-aware versions, see SqliteFunctions.h).

#include <QString>
#include <QStringList>

namespace kolvu::db {

QString adaptSql(const QString& sql);
QString adaptSql(const QString& sql, const QStringList& dateColumns);

// Names of the date columns of the schema (ignoring case).
QStringList defaultSqlDateColumns();

// "buch.db", "Kind.DB", "C:\Daten\Autor.db", ":alias:verlag.db", "Buch" -> "buch", "kind", ...
QString tableNameForFile(const QString& fileName);

} // namespace kolvu::db
