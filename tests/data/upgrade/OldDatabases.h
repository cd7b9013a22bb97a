#pragma once
// Databases at older schema versions, built for the upgrade's tests from the
// ladder's own account of what each version added and converted, with a few
// rows of every kind, and a dump of a database's catalogue and rows to compare.

#include "platform/db/Database.h"

#include <QString>

namespace kolvu::test {

// The oldest database: the base tables as installed, without vorgaben.Version.
inline constexpr double kOldest = 0.0;

// Writes a new file at the schema version (kOldest, or a version the ladder
// writes: 1.06, 1.11, 1.44, ...) with its sample rows: authors (the last one
// deleted), publishers, four readers, five copies, a loan log, window
// positions, one status and title-list row, the settings row and, from the
// versions that have them, the media types and user groups.
void createOldDatabase(const QString& file, double version);

// The sample copies' reading ages before they became text: 0, 3, 8, empty, 4.
// The readers' postcode before it became text: 1067.

// Tables with their columns (name, declared type, NOT NULL, default, key) and
// indexes (name, table, unique, fields with collation and direction), sorted,
// one line each; SQLite's and the session registry's tables left out.
QString catalogue(db::Database& database);
// The rows a new database starts with: media types, user groups and the settings
// the upgrade presets (every settings column a new database fills, but the loan limit).
QString defaultRows(db::Database& database);
// Every row of every table, sorted (the session registry's left out).
QString contents(db::Database& database);

// A connection for building and inspecting, outside the session registry.
void openPlain(db::Database& database, const QString& file, bool create = false);

} // namespace kolvu::test
