#pragma once
// Inside of DataSet shared by its source files (not part of the public API).

#include "platform/db/DataSet.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/RowSequence.h"
#include "platform/db/RowStore.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace kolvu::db {

// Calculated and lookup values of a row, computed when first read after a change.
struct CalculatedValues {
    quint64 generation = 0;
    std::vector<QVariant> values;
};

// One row as read: its key (rowid for tables; for queries a key column's value
// or the row's number), its cells (RowStore.h) and its calculated values.
struct DataSet::Row {
    enum Flag : quint32 {
        InView = 1,  // in the filtered view
        Wide = 2,    // the block has 32-bit offsets
        Partial = 4, // paged: only the order columns are read yet
    };
    qint64 key = 0;
    const unsigned char* cells = nullptr; // nullptr: every cell NULL
    mutable std::unique_ptr<CalculatedValues> calc;
    quint32 flags = 0;
    quint32 ordinal = 0; // the position in the read (the order of a query's rows)

    bool has(Flag flag) const { return (flags & flag) != 0; }
    void set(Flag flag, bool on) { flags = on ? (flags | flag) : (flags & ~quint32(flag)); }
};

// The rows of one read: their cells in an arena, the rows themselves in chunks
// (their addresses stay as long as the store lives).
struct RowStore {
    static constexpr size_t kChunkRows = 512;
    CellArena arena;
    std::vector<std::unique_ptr<DataSet::Row[]>> chunks;
    size_t used = 0;
    size_t capacity = 0; // of the last chunk: 8 rows first, doubling up to kChunkRows
    size_t rowSlots = 0; // of every chunk
    quint32 ordinals = 0;

    DataSet::Row* add() {
        if (used == capacity) {
            capacity = std::min(kChunkRows, std::max<size_t>(8, capacity * 2));
            chunks.push_back(std::make_unique<DataSet::Row[]>(capacity));
            rowSlots += capacity;
            used = 0;
        }
        DataSet::Row* row = &chunks.back()[used++];
        row->ordinal = ++ordinals;
        return row;
    }
    size_t bytes() const { return arena.bytes() + rowSlots * sizeof(DataSet::Row); }
};

// Every row read in order, the filtered view in order.
struct DataSet::Rows {
    std::unique_ptr<RowStore> store = std::make_unique<RowStore>();
    std::vector<std::unique_ptr<RowStore>> appended; // the stores of rows added since
    RowSequence<Row> all;
    RowSequence<Row> view;
};

class DataSet::RowSink {
public:
    void setColumns(std::vector<Column> columns) { m_columns = std::move(columns); }
    const std::vector<Column>& columns() const { return m_columns; }
    // The next row in view order: its cells are the statement's columns from `first` on.
    Row* addRow(qint64 key, sqlite3_stmt* statement, int first);
    // The same with only some columns read (`present[i]`: statement column of cell i, or -1).
    Row* addPartialRow(qint64 key, sqlite3_stmt* statement, const std::vector<int>& present);
    Row* addRow(qint64 key, const std::vector<QVariant>& values);
    size_t count() const { return m_rows.size(); }
    Row* row(size_t index) const { return m_rows[index]; }
    // The rows read in another order (the same rows).
    void setOrder(std::vector<Row*> rows) {
        m_rows = std::move(rows);
        m_trees.reset();
    }
    // Gives up the rows read (the columns stay).
    void clearRows() {
        m_rows.clear();
        m_store = std::make_unique<RowStore>();
        if (m_trees) {
            m_trees = std::make_unique<Trees>();
        }
    }
    // Builds the trees of the rows, and of a view that shows them all, as the rows come.
    void buildTrees() { m_trees = std::make_unique<Trees>(); }

private:
    friend class DataSet;
    Row* store(qint64 key);
    struct Trees {
        RowSequence<Row>::Builder all;
        RowSequence<Row>::Builder view;
    };
    std::unique_ptr<Trees> m_trees;
    std::vector<Column> m_columns;
    std::unique_ptr<RowStore> m_store = std::make_unique<RowStore>();
    std::vector<Row*> m_rows;
    CellEncoder m_encoder;
};

struct DataSet::Filter {
    std::unique_ptr<FilterExpression> expression; // none when the filter text is empty
    bool stored = false;                          // the stored filter is in force
    std::vector<int> storedColumns;               // its cells
    std::vector<CellView> cells;                  // reused from row to row
    // During a filter pass over paged rows: the file has evaluated the
    // expression and the stored filter, and kept these rows (sorted keys); a
    // row not read yet is judged by them alone.
    bool unreadDecided = false;
    std::vector<qint64> kept;
    // During a filter pass: the rows not read yet hold every cell the filter reads.
    bool heldInMemory = false;
};

// The cells of SQL values, as a read of the row would store them (views into the values).
class SqlValueCells {
public:
    explicit SqlValueCells(size_t count) : m_cells(count), m_numbers(count) {}
    const CellView* read(int count, sqlite3_value** values);

private:
    std::vector<CellView> m_cells;
    std::vector<quint64> m_numbers;
};

// Rows by the hash of one column's stored value (locateHash), for fast exact
// Locate: one sorted array, which builds far faster than a hash table of
// strings. The first Locate on a column scans instead (one pass costs less
// than building); the array is built when the column is searched again.
// Rows posted since are kept beside it (a few, searched in full) until there are
// many. Entries may be stale after a post (the row is added under its new value);
// candidates are always checked against the row itself.
struct DataSet::LocateIndex {
    using Entry = std::pair<size_t, Row*>;
    static constexpr size_t kMaxAdded = 256;
    int column = -1;
    bool folded = false;
    bool built = false;       // false: searched once, by a scan
    std::vector<Entry> rows;  // by hash; equal hashes in the order of the rows
    std::vector<Entry> added; // posted since, in the order of posting

    static bool before(const Entry& a, const Entry& b) { return a.first < b.first; }
    void add(size_t hash, Row* row) {
        added.emplace_back(hash, row);
        if (added.size() > kMaxAdded) {
            for (const Entry& entry : added) {
                rows.insert(std::upper_bound(rows.begin(), rows.end(), entry, before), entry);
            }
            added.clear();
        }
    }
};

// Rows by key: an array over the keys' range where they lie close together
// (row ids mostly do, and it builds far faster), else a hash.
struct DataSet::KeyIndex {
    explicit KeyIndex(const RowSequence<Row>& all) {
        bool any = false;
        qint64 low = 0;
        qint64 high = 0;
        all.forEachFrom(0, [&](Row* row) {
            low = any ? std::min(low, row->key) : row->key;
            high = any ? std::max(high, row->key) : row->key;
            any = true;
            return true;
        });
        const quint64 span = any ? quint64(high - low) + 1 : 0;
        if (any && span <= 4 * all.size() + 1024) {
            first = low;
            direct.assign(size_t(span), nullptr);
            all.forEachFrom(0, [this](Row* row) {
                direct[size_t(row->key - first)] = row;
                return true;
            });
        } else {
            hashed.reserve(qsizetype(all.size()));
            all.forEachFrom(0, [this](Row* row) {
                hashed.insert(row->key, row);
                return true;
            });
        }
    }
    bool inArray(qint64 key) const {
        return !direct.empty() && key >= first && quint64(key - first) < direct.size();
    }
    Row* find(qint64 key) const {
        return inArray(key) ? direct[size_t(key - first)] : hashed.value(key, nullptr);
    }
    void insert(qint64 key, Row* row) {
        if (inArray(key)) {
            direct[size_t(key - first)] = row;
        } else {
            hashed.insert(key, row); // beside the array: a key beyond its range
        }
    }
    void remove(qint64 key) {
        if (inArray(key)) {
            direct[size_t(key - first)] = nullptr;
        } else {
            hashed.remove(key);
        }
    }
    size_t bytes() const {
        return direct.capacity() * sizeof(Row*) +
               size_t(hashed.capacity()) * (sizeof(qint64) + 2 * sizeof(void*));
    }

    qint64 first = 0;
    std::vector<Row*> direct;
    QHash<qint64, Row*> hashed;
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

// Type tests without the out-of-line QVariant::typeId(); on the path of every field read.
template <typename T> inline bool holds(const QVariant& value) {
    return value.data_ptr().typeInterface() == QMetaType::fromType<T>().iface();
}
inline bool holdsNothing(const QVariant& value) {
    return value.data_ptr().typeInterface() == nullptr;
}

// Text key of a stored value for LocateIndex.
QString locateKey(const QVariant& stored, bool folded);
// The hash of locateKey() of a stored value, and of a cell (the same for equal keys).
size_t locateHash(const QVariant& stored, bool folded);
size_t locateHash(const CellView& cell, bool folded);
// Equality of two stored values as Locate sees it (numbers by value).
bool storedEqual(const QVariant& a, const QVariant& b);

} // namespace kolvu::db
