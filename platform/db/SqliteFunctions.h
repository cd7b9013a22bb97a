#pragma once
// Functions and collations that every connection of the engine registers,
// so that SQL treats umlauts as the librarians expect.
//
//  - UPPER(x), LOWER(x): Unicode-aware (QString::toUpper/toLower), so
//    UPPER('Jürgen') = 'JÜRGEN'. As in Qt, UPPER('Straße') = 'STRASSE' (the
//    text grows by one character) and LOWER keeps 'ß'.
//  - x LIKE p [ESCAPE e]: ignores case also for umlauts ('MÜLLER' LIKE 'müller%'),
//    folding each character on its own, so '_' matches one 'ß' and 'ß' does not
//    match 'SS'. NULL in any argument gives NULL.
//  - COLLATE GERMAN: the dictionary order of DIN 5007-1 (ä = a, ö = o, ü = u,
//    ß = ss, ignoring case first, then lower before upper case); equal only
//    for identical texts. Use it for sort orders and indexes.
//  - COLLATE GERMAN_NOCASE: the same order, but texts that differ only in
//    case are equal: the replacement for NOCASE in "case-insensitive" indexes,
//    UNIQUE constraints and comparisons.
//  - COLLATE KLASSE: school classes by their grade, then their letter, as
//    classNameCompareUtf8 orders them ("5a", "5b", "10a", "L"); equal where
//    GERMAN_NOCASE is. For the class column's index and the class lists.
//  - kolvu_as_read(check, rowid, column, ...): 1 while the row holds what the
//    caller read, else 0; `check` is a RowCheck bound with bindRowCheck. Only
//    for the engine's own statements (not in the schema, views or triggers).
//  - kolvu_row_filter(p, v1, ..., vn): 1 when the row filter that p points to
//    (bound with sqlite3_bind_pointer under the type kSqlRowFilterType) keeps
//    the values, else 0; for a table's filter evaluated by the file.
// A database whose schema names GERMAN, GERMAN_NOCASE or KLASSE can only be read
// by a connection that registered them.

#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace kolvu::db {

// What kolvu_as_read asks: whether the row of `key` holds `values` (one per column) as read.
class RowCheck {
public:
    virtual bool holdsAsRead(qint64 key, int count, sqlite3_value** values) = 0;

protected:
    ~RowCheck() = default;
};

// Binds the check as kolvu_as_read's first argument; it must outlive the statement's steps.
void bindRowCheck(sqlite3_stmt* statement, int index, RowCheck* check);
// What kolvu_row_filter() asks. keeps() may throw; the statement then fails.
class SqlRowFilter {
public:
    virtual ~SqlRowFilter() = default;
    virtual bool keeps(int count, sqlite3_value** values) = 0;
};
inline constexpr const char* kSqlRowFilterType = "kolvu_row_filter";

inline constexpr const char* kClassNameCollation = "KLASSE";

// False when SQLite refused a registration (out of memory).
bool registerSqliteFunctions(sqlite3* db);

} // namespace kolvu::db
