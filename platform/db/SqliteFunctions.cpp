/*
 * Implements the SQLite callbacks that registerSqliteFunctions installs on a connection: upper and
 * lower, like, the pointer-bound kolvu_as_read and kolvu_row_filter, and three collations
 * forwarding to compare functions in GermanText. Callbacks read SQLite values as UTF-8 text or
 * pass the raw value array to a C++ object, and report every failure through
 * sqlite3_result_error*, catching what those objects throw. The pointer-bound functions only work
 * when the caller bound an object under the matching type tag; for kolvu_as_read, bindRowCheck
 * does that.
 */
#include "platform/db/SqliteFunctions.h"

#include "platform/db/GermanText.h"

#include <QList>
#include <QString>

#include <exception>
#include <sqlite3.h>

namespace kolvu::db {

namespace {

bool isAscii(const unsigned char* s, int n) {
    for (int i = 0; i < n; ++i) {
        if (s[i] >= 0x80) {
            return false;
        }
    }
    return true;
}

// NULL stays NULL. Pure ASCII text is converted byte by byte into a buffer SQLite later frees with
// sqlite3_free; other text goes through QString, where the result may be longer, and SQLite copies
// it because the QByteArray ends with the function.
template <bool Upper> void changeCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before the byte count, so the count measures the UTF-8 form just
    // produced.
    const unsigned char* s = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    // A null pointer for a non-NULL value means SQLite could not allocate the text.
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (isAscii(s, n)) {
        auto* out = static_cast<char*>(sqlite3_malloc(n + 1));
        if (!out) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const unsigned char c = s[i];
            if (Upper) {
                out[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
            } else {
                out[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            }
        }
        out[n] = '\0';
        sqlite3_result_text(ctx, out, n, sqlite3_free);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s), n);
    const QByteArray out = (Upper ? text.toUpper() : text.toLower()).toUtf8();
    sqlite3_result_text(ctx, out.constData(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// like(pattern, text [, escape]): the operands in SQLite's order for "text LIKE pattern".
void like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Any NULL argument gives NULL before any text conversion.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int patternLength = sqlite3_value_bytes(argv[0]);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int textLength = sqlite3_value_bytes(argv[1]);
    if (!pattern || !text) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // Keeps the connection's pattern length limit, measured in bytes; -1 reads the limit without
    // changing it.
    if (patternLength > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    // Without an ESCAPE argument, the third field stays 0.
    Wildcards w{U'%', U'_', 0};
    if (argc == 3) {
        const auto* escape = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
        const QString e = escape ? QString::fromUtf8(escape, sqlite3_value_bytes(argv[2])) : QString();
        // The escape is counted in code points, so one umlaut (two UTF-8 bytes) is accepted, while
        // an empty or two-character escape is an error.
        const QList<uint> cps = e.toUcs4();
        if (cps.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        w.escape = cps.front();
    }
    sqlite3_result_int(ctx, wildcardMatchUtf8(text, textLength, pattern, patternLength, w, true) ? 1 : 0);
}

void rowFilter(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // sqlite3_value_pointer gives null for any value not bound under this type tag, so a plain
    // value written in SQL text yields the error; the remaining arguments go to keeps().
    auto* filter =
        argc > 0 ? static_cast<SqlRowFilter*>(sqlite3_value_pointer(argv[0], kSqlRowFilterType)) : nullptr;
    if (!filter) {
        sqlite3_result_error(ctx, "kolvu_row_filter: no filter", -1);
        return;
    }
    try {
        sqlite3_result_int(ctx, filter->keeps(argc - 1, argv + 1) ? 1 : 0);
    } catch (const std::exception& error) {
        sqlite3_result_error(ctx, error.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "kolvu_row_filter failed", -1);
    }
}

// The last argument is true here and false for GERMAN_NOCASE; SQLite passes byte lengths, and the
// texts need not end with a NUL.
int collateGerman(void*, int n1, const void* s1, int n2, const void* s2) {
    return germanCompareUtf8(static_cast<const char*>(s1), n1, static_cast<const char*>(s2), n2, true);
}

int collateGermanNoCase(void*, int n1, const void* s1, int n2, const void* s2) {
    return germanCompareUtf8(static_cast<const char*>(s1), n1, static_cast<const char*>(s2), n2, false);
}

int collateClassName(void*, int n1, const void* s1, int n2, const void* s2) {
    return classNameCompareUtf8(static_cast<const char*>(s1), n1, static_cast<const char*>(s2), n2);
}

// bindRowCheck and asRead must use the same tag, or sqlite3_value_pointer finds no check.
constexpr const char* kRowCheckType = "kolvu-row-check";

void asRead(sqlite3_context* context, int count, sqlite3_value** values) {
    // At least the check and the key are needed; values[1] is read as the 64-bit key, and the rest
    // are the column values.
    auto* check =
        count >= 2 ? static_cast<RowCheck*>(sqlite3_value_pointer(values[0], kRowCheckType)) : nullptr;
    if (!check) {
        sqlite3_result_error(context, "kolvu_as_read: keine Prüfung gebunden", -1);
        return;
    }
    try {
        sqlite3_result_int(context,
                           check->holdsAsRead(sqlite3_value_int64(values[1]), count - 2, values + 2));
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "kolvu_as_read", -1);
    }
}

} // namespace

void bindRowCheck(sqlite3_stmt* statement, int index, RowCheck* check) {
    // No destructor is passed, so SQLite never frees the check; the caller keeps ownership.
    sqlite3_bind_pointer(statement, index, check, kRowCheckType, nullptr);
}

bool registerSqliteFunctions(sqlite3* db) {
    // DETERMINISTIC and INNOCUOUS let upper, lower and like appear in indexes, views and triggers;
    // the kolvu_ functions are DIRECTONLY, so SQLite refuses them there.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // Every registration runs even after one fails; the results are checked together afterwards,
    // and like is registered twice, for two and three arguments.
    const int results[] = {
        sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, changeCase<true>, nullptr, nullptr,
                                   nullptr),
        sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, changeCase<false>, nullptr, nullptr,
                                   nullptr),
        sqlite3_create_function_v2(db, "like", 2, flags, nullptr, like, nullptr, nullptr, nullptr),
        sqlite3_create_function_v2(db, "like", 3, flags, nullptr, like, nullptr, nullptr, nullptr),
        sqlite3_create_function_v2(db, "kolvu_as_read", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, asRead,
                                   nullptr, nullptr, nullptr),
        sqlite3_create_function_v2(db, "kolvu_row_filter", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                   rowFilter, nullptr, nullptr, nullptr),
        sqlite3_create_collation_v2(db, "GERMAN", SQLITE_UTF8, nullptr, collateGerman, nullptr),
        sqlite3_create_collation_v2(db, "GERMAN_NOCASE", SQLITE_UTF8, nullptr, collateGermanNoCase, nullptr),
        sqlite3_create_collation_v2(db, kClassNameCollation, SQLITE_UTF8, nullptr, collateClassName, nullptr),
    };
    for (int rc : results) {
        if (rc != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

} // namespace kolvu::db
