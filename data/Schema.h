#pragma once
// The database schema at the current version, as data: every table with its
// columns and named indexes, and the SQLite DDL generated from it.
//
// Declared SQLite types (the engine reads them back as field types and widths):
//   string n  VARCHAR(n)     yes/no   VARCHAR(1)     memo     TEXT
//   integer   INTEGER        number   REAL           currency CURRENCY
//   date      DATE           date+time DATETIME      time     TIME
//   binary    BLOB           key      INTEGER PRIMARY KEY AUTOINCREMENT
// Table names are the table file's base name in lower case ("Kind.DB" -> kind);
// column names keep the program's spelling. SQLite keeps one namespace for the
// indexes of all tables (and the tables themselves), so an index is stored as
// "<table>__<name>" ("buch__Kind_id"); the program selects it by its own name.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

namespace kolvu::schema {

// The schema version a new database gets and the program version stored with it.
inline constexpr const char* kVersionText = "1.62";
inline constexpr double kVersion = 1.62;
inline constexpr double kAppVersion = 2.999;

enum class ColumnType { AutoInc, Integer, Number, Currency, Date, DateTime, Time, String, YesNo, Memo, Blob };

// One column of a table.
struct Column {
    QString name;
    ColumnType type = ColumnType::String;
    int width = 0;         // characters of a String (1 for YesNo), else 0
    bool required = false; // NOT NULL
    QVariant defaultValue; // invalid: none; a QString or a number

    QString sqlType() const;
    bool isText() const; // String, YesNo or Memo
};

// One field of an index and its direction.
struct IndexField {
    QString column;
    bool descending = false;
    QString collation; // of a case-insensitive index's text field: empty for the index's own
};

// A named secondary index.
struct Index {
    QString name; // as the program selects it, compared ignoring case
    QList<IndexField> fields;
    bool caseInsensitive = false;
    bool unique = false;
    QString where; // a partial index: only the rows for which this holds
    // The collation of a case-insensitive index's text fields: the German order for the
    // names and titles a user sees sorted, NOCASE for the codes that are looked up exactly
    // (their texts are ASCII, where both orders agree).
    QString collation = QStringLiteral("GERMAN_NOCASE");
};

// The readers whose surname or first name holds a digit, as SQL over Kind:
// the condition of the partial index that lets a scanned card number also find
// such names without reading every reader.
QString namesWithDigits();

// A table with its columns (in their order) and its named indexes.
struct Table {
    QString name;     // as the program spells it: "Kind"
    QString fileName; // the table file: "Kind.DB"
    QList<Column> columns;
    QList<Index> indexes;

    QString sqlName() const;                            // "kind"
    const Column* column(QStringView columnName) const; // ignoring case
    const Column* key() const;                          // the AutoInc column or nullptr
    const Index* index(QStringView indexName) const;    // ignoring case
};

// Every table, in the order they are created.
const QList<Table>& tables();
// A table by any of its spellings: "buch", "Buch", "buch.db", "Kind.DB"; nullptr when unknown.
const Table* table(QStringView nameOrFile);

QString physicalIndexName(const Table& table, const Index& index);
// A column's part of CREATE TABLE (and of ALTER TABLE ADD COLUMN): "\"Name\" VARCHAR(30) NOT NULL".
QString columnSql(const Column& column);
QString createTableSql(const Table& table);
// Case-insensitive indexes put their collation on their text fields (or the one given:
// databases of older versions had NOCASE on all of them); a field may name its own.
QString createIndexSql(const Table& table, const Index& index, const QString& collation = {});
// All CREATE TABLE statements, then all CREATE INDEX statements.
QStringList ddl(const QString& collation = {});

} // namespace kolvu::schema
