#pragma once
// Where a data set keeps its rows (not part of the public API).
//
// A row's cells lie in one block of bytes: a header with the end offset of each
// cell (16 bit, or 32 bit in a wide block), then the cells. An empty cell is
// NULL; any other starts with its type tag: an integer in as few bytes as it
// needs (little endian, sign-extended), a double in 8, text as UTF-8 and a blob
// as its bytes. QVariants are built only when a field is read.
//
// The blocks of one read lie in an arena of large chunks, so that a read costs
// no allocation per row and a scan over the rows walks memory in order; past
// its first 2 MB the arena takes huge pages. A row that changes keeps its
// block when the new cells fit there, else gets a new one (the old one is
// freed with the arena).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <cstring>
#include <memory>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_value;

namespace kolvu::db {

// One cell of a block, as stored.
struct CellView {
    enum Tag : unsigned char { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };
    Tag tag = Null;
    const char* data = nullptr; // the payload after the tag
    quint32 size = 0;           // bytes of the payload

    bool isNull() const { return tag == Null; }
    qint64 integer() const;
    double real() const;
    QByteArrayView bytes() const { return QByteArrayView(data, qsizetype(size)); }
    // The cell as the engine stores values: qint64, double, QString, QByteArray or null.
    QVariant value() const;
    // Text cells: the text decoded into `into` (no allocation when it has room).
    void textInto(QString& into) const;
    // Whether an SQL value, or a column of a statement's current row, would be
    // stored as this cell (the same storage class and payload).
    bool sameAs(sqlite3_value* value) const;
    bool sameAs(sqlite3_stmt* statement, int column) const;
};

// The cell `column` of a block of `columns` cells.
inline CellView cellOf(const unsigned char* block, bool wide, int columns, int column) {
    CellView cell;
    if (!block) {
        return cell;
    }
    quint32 from = 0;
    quint32 to = 0;
    if (wide) {
        if (column > 0) {
            std::memcpy(&from, block + 4 * (column - 1), 4);
        }
        std::memcpy(&to, block + 4 * column, 4);
        block += 4 * columns;
    } else {
        quint16 a = 0;
        quint16 b = 0;
        if (column > 0) {
            std::memcpy(&a, block + 2 * (column - 1), 2);
        }
        std::memcpy(&b, block + 2 * column, 2);
        from = a;
        to = b;
        block += 2 * columns;
    }
    if (to > from) {
        cell.tag = CellView::Tag(block[from]);
        cell.data = reinterpret_cast<const char*>(block + from + 1);
        cell.size = to - from - 1;
    }
    return cell;
}

// The bytes a block of `columns` cells takes, its header included.
inline quint32 blockBytes(const unsigned char* block, bool wide, int columns) {
    if (!block || columns == 0) {
        return 0;
    }
    quint32 end = 0;
    if (wide) {
        std::memcpy(&end, block + 4 * (columns - 1), 4);
        return quint32(4 * columns) + end;
    }
    quint16 narrow = 0;
    std::memcpy(&narrow, block + 2 * (columns - 1), 2);
    return quint32(2 * columns) + narrow;
}

// Large chunks of memory handed out in pieces; freed all at once.
class CellArena {
public:
    unsigned char* allocate(size_t bytes);
    void clear();
    // The bytes of every chunk taken.
    size_t bytes() const { return m_total + m_ownBlocks; }

private:
    static constexpr size_t kFirstChunk = 2 * 1024;
    static constexpr size_t kChunk = 64 * 1024;
    static constexpr size_t kLarge = 2 * 1024 * 1024; // a huge page
    struct Unmap {
        void operator()(unsigned char* memory) const;
    };
    using LargeChunk = std::unique_ptr<unsigned char, Unmap>;
    unsigned char* newChunk(size_t bytes); // room for at least `bytes`

    std::vector<std::unique_ptr<unsigned char[]>> m_chunks;
    std::vector<LargeChunk> m_large;
    unsigned char* m_current = nullptr;
    size_t m_used = 0;      // of the current chunk
    size_t m_capacity = 0;  // of the current chunk
    size_t m_total = 0;     // of every chunk
    size_t m_ownBlocks = 0; // of the large blocks that got a chunk of their own
};

// A block being built, cell by cell.
class CellEncoder {
public:
    void begin();
    void addNull() { m_ends.push_back(quint32(m_data.size())); }
    void addInteger(qint64 value);
    void addReal(double value);
    void addText(const char* utf8, size_t bytes);
    void addBlob(const char* data, size_t bytes);
    // Column `column` of the statement's current row.
    void addColumn(sqlite3_stmt* statement, int column);
    // A stored value (qint64, double, QString, QByteArray, null; anything else as its text).
    void addValue(const QVariant& value);
    // A cell of another block as it is.
    void addCell(const CellView& cell);
    // The cells [from, to) of a block of `columns` cells, as they are.
    void addCells(const unsigned char* block, bool wide, int columns, int from, int to);

    bool allNull() const { return m_data.empty(); }
    int cellCount() const { return int(m_ends.size()); }
    // Cell `index` of those added since begin().
    CellView cell(int index) const;
    // Whether the cells added so far are those of a block of as many columns.
    bool sameCells(const unsigned char* block, bool wide) const;

    struct Block {
        const unsigned char* data = nullptr;
        quint32 bytes = 0;
        bool wide = false;
    };
    // Copies the block into the arena.
    Block finish(CellArena& arena) const;
    // The block's size and form, and the block written to `at` (room for bytes()).
    quint32 bytes() const { return quint32(m_ends.size() * (wide() ? 4 : 2) + m_data.size()); }
    bool wide() const { return m_data.size() > 0xffff; }
    void writeTo(unsigned char* at) const;

private:
    void add(CellView::Tag tag, const void* payload, size_t bytes);
    std::vector<quint32> m_ends;
    std::vector<unsigned char> m_data;
};

} // namespace kolvu::db
