#pragma once
// The settings that the query-by-form search shares between its dialog, its
// rows and the condition text it builds.

namespace kolvu {

// What kind of condition text the search builds: a table filter expression or
// the condition of a SQL WHERE clause. Either is handed to the engine's filter
// parser, never pasted into SQL.
enum TQueryType { qtFilter, qtSQL };
// Operators shown as symbols ("=", ">=") or as English words.
enum TOpType { opSymbol, opText };
// The wildcard style of the SQL kind's "contains" and "beginnt mit".
enum TWildCard { wcEqual, wcMatches, wcLike };
// How the rows are joined.
enum TRelation { rlAnd, rlOr };
// The order of the rows: as the source has its items, or by the items' tags.
enum TFieldOrder { orCreate, orTag };

// Options of the SQL kind of condition.
struct TSQLOptions {
    bool AllowIn = false;   // offer "in" and "not in"
    bool AllowNull = false; // offer the null tests
    TWildCard WildcardType = wcEqual;
    // Name fields by their origin; the engine's fields have none, so they keep their names.
    bool UseTableName = false;
};

} // namespace kolvu
