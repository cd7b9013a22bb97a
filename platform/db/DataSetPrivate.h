#pragma once
// Inside of DataSet shared by its source files (not part of the public API).

#include "platform/db/DataSet.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <vector>

#if __has_include("platform/db/FilterExpression.h")
#include "platform/db/FilterExpression.h"
#define KOLVU_DB_HAVE_FILTER_EXPRESSION 1
#endif

namespace kolvu::db {

// One row as read: its key (rowid for tables, ordinal for queries), the stored
// values of its columns and, computed when first read, its calculated values.
struct DataSet::Row {
    qint64 key = 0;
    std::vector<QVariant> values;
    mutable std::vector<QVariant> calc;
    mutable quint64 calcGeneration = 0;
    int viewPos = -1; // position in the view, -1 when filtered out
};

struct DataSet::Filter {
#ifdef KOLVU_DB_HAVE_FILTER_EXPRESSION
    std::unique_ptr<FilterExpression> expression;
#endif
};

// Rows by the hash of the text key (locateKey) of one column's stored value,
// for fast exact Locate: one sorted array, which builds far faster than a hash
// table of strings. The first Locate on a column scans instead (one pass costs
// less than building); the array is built when the column is searched again.
// Entries may be stale after a post (the row is added under its new value);
// candidates are always checked against the row itself.
struct DataSet::LocateIndex {
    using Entry = std::pair<size_t, Row*>;
    int column = -1;
    bool folded = false;
    bool built = false;      // false: searched once, by a scan
    std::vector<Entry> rows; // by hash; equal hashes in the order of the rows

    static bool before(const Entry& a, const Entry& b) { return a.first < b.first; }
    // A row posted since the index was built (after the rows of the same hash).
    void add(size_t hash, Row* row) {
        rows.insert(std::upper_bound(rows.begin(), rows.end(), Entry(hash, nullptr), before), {hash, row});
    }
};

struct DataSet::KeyIndex {
    QHash<qint64, Row*> rows;
};

// The row fields read while a scope lives (filter, calculation, grid display).
class ReadOverride {
public:
    ReadOverride(const DataSet::Row*& slot, const DataSet::Row* row) : m_slot(slot), m_saved(slot) {
        slot = row;
    }
    ~ReadOverride() { m_slot = m_saved; }
    ReadOverride(const ReadOverride&) = delete;
    ReadOverride& operator=(const ReadOverride&) = delete;

private:
    const DataSet::Row*& m_slot;
    const DataSet::Row* m_saved;
};

// Reads the cells of a statement's rows. A short text equal to the one the
// column had in the row before shares that row's string: yes/no flags, dates
// and repeated codes then cost no allocation of their own.
class CellReader {
public:
    explicit CellReader(int columns) : m_last(size_t(columns)) {}
    QVariant read(sqlite3_stmt* statement, int column, int slot);

private:
    struct Last {
        std::string bytes;
        QVariant value;
    };
    std::vector<Last> m_last;
};

// Type tests without the out-of-line QVariant::typeId(); on the path of every field read.
template <typename T> inline bool holds(const QVariant& value) {
    return value.data_ptr().typeInterface() == QMetaType::fromType<T>().iface();
}
inline bool holdsNothing(const QVariant& value) {
    return value.data_ptr().typeInterface() == nullptr;
}

// Text key of a stored value for LocateIndex.
QString locateKey(const QVariant& stored, bool folded);
// qHash of locateKey(stored, folded), without building the key for unfolded text.
size_t locateHash(const QVariant& stored, bool folded);
// Equality of two stored values as Locate sees it (numbers by value).
bool storedEqual(const QVariant& a, const QVariant& b);

} // namespace kolvu::db
