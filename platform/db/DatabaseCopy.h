#pragma once
// Copies of the database file for backups and restores: a consistent copy of
// a database in use, and the check of a copy before it is used.

#include <QString>

namespace kolvu::db {

class Database;

// Writes a copy of the open database into targetFile (a file there is replaced)
// through SQLite's online backup: one consistent state, however other computers
// write meanwhile; a write of theirs under way is waited for as long as the
// connection waits for a lock. The copy records no open sessions. Error when
// it cannot be made (the half-written copy is removed).
void copyDatabase(Database& source, const QString& targetFile);

// How closely checkDatabaseFile looks.
enum class FileCheck {
    Quick, // the structure of every page and b-tree (PRAGMA quick_check)
    Full,  // also that every index agrees with its table (PRAGMA integrity_check)
};

// The first problem that SQLite's check finds in the file; empty when it is sound.
// The file is opened read-only and enters no session.
QString checkDatabaseFile(const QString& file, FileCheck check = FileCheck::Full);

// Empties the session registry of a copied database: none of the programs that
// had the source file open has the copy open.
void forgetSessions(Database& copy);

} // namespace kolvu::db
