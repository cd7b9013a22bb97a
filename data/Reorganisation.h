#pragma once
// The pieces of the reorganisation that work on the database file alone: the
// check and rebuild of the file, the re-creation of the named indexes of a
// table, and the conversion of column types by rebuilding a table.

#include "data/Schema.h"
#include "platform/db/Database.h"

#include <QList>
#include <QString>

namespace kolvu::reorg {

// What the rebuild reports: the file was checked (and rebuilt where needed),
// or other programs have the database open and nothing was done.
enum RebuildResult : int { RebuildDone = 0, OthersUseDatabase = -2 };

// Other programs have the database open (the session registry says so).
bool othersUseDatabase(db::Database& database);

// Checks the whole file (PRAGMA integrity_check); damaged indexes are rebuilt
// (REINDEX) and checked again; the file is compacted (VACUUM) while no other
// program has it open. Throws db::Error when the tables themselves are
// damaged: nothing is changed then. No transaction may be open.
RebuildResult rebuildDatabase(db::Database& database);

// A table whose indexes the reorganisation re-creates, with its progress label.
struct ReorganisedTable {
    const schema::Table* table;
    QString phase;   // "Schülerdaten"
    QString caption; // "KIND", for the per-table message
};
// Kind, Autor, buch, verlag, protokoll, Medientyp, Antolin in this order.
const QList<ReorganisedTable>& reorganisedTables();

// Drops every named index of the table and creates the table's indexes of the
// schema, in one transaction: on failure the old indexes stay and db::Error is thrown.
void recreateIndexes(db::Database& database, const schema::Table& table);

// How a converted column's values are carried over.
enum class Carry {
    Copy,         // as they are (text cut to the new width)
    NumberAsText, // whole numbers without decimals: 1067.0 becomes "1067"
    ReadingAge,   // as NumberAsText, but 0 becomes empty
};

// One column to convert: its new definition (name, type, width, NOT NULL, default).
struct Conversion {
    schema::Column target;
    Carry carry = Carry::Copy;
};

// Rebuilds the table with the columns converted (a column that is missing or
// that already has the new type is left alone; a text column is never made
// narrower), keeping every other column, the rows, their ids, the table's
// next id and its indexes. One savepoint: on failure the table is as before
// and db::Error is thrown. beforeStatement (may be empty) sees each statement
// before it runs. Returns false when nothing needed converting.
bool convertColumns(db::Database& database, const QString& tableName, const QList<Conversion>& conversions,
                    const std::function<void(const QString& sql)>& beforeStatement = {});

// The columns of the schema whose stored type is another of the same kind
// (text as wide or wider, a number of another type): the conversions that
// bring the table to the schema's types.
QList<Conversion> conversionsToSchema(db::Database& database, const schema::Table& table);

} // namespace kolvu::reorg
