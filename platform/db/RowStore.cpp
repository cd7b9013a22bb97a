/*
 * Packs the cells of one row into a single byte block, reads cells back out of it, and holds such
 * blocks in an arena. CellEncoder collects cells from SQLite columns, QVariants or other blocks
 * into an offset list and a payload buffer, then writes header and payloads into memory taken from
 * CellArena. CellView and cellOf decode a cell in place; sameAs and sameCells compare stored cells
 * with SQL values or an encoder's pending cells, byte for byte. The arena grows small chunks by
 * doubling, then switches to huge-page mappings, and frees everything together in clear().
 */
#include "platform/db/RowStore.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <sqlite3.h>
#include <sys/mman.h>

namespace kolvu::db {

// Reads the payload into the low bytes of a 64-bit word; an empty or non-integer cell gives 0.
qint64 CellView::integer() const {
    if (tag != Integer || size == 0) {
        return 0;
    }
    quint64 raw = 0;
    std::memcpy(&raw, data, size);
    if (size < 8) {
        // Sign extension of the highest stored byte.
        const int shift = 64 - 8 * int(size);
        // For a one-byte payload 0xFF the shift is 56: 0xFF moved to the top and shifted back
        // arithmetically gives -1, while 0x7F gives 127.
        return qint64(raw << shift) >> shift;
    }
    return qint64(raw);
}

// Yields 0 unless the cell is Real with exactly eight payload bytes.
double CellView::real() const {
    double value = 0;
    if (tag == Real && size == sizeof value) {
        std::memcpy(&value, data, sizeof value);
    }
    return value;
}

// Null and any unknown tag give an invalid QVariant.
QVariant CellView::value() const {
    switch (tag) {
    case Integer:
        return integer();
    case Real:
        return real();
    case Text:
        return QString::fromUtf8(data, qsizetype(size));
    case Blob:
        return QByteArray(data, qsizetype(size));
    default:
        return {};
    }
}

void CellView::textInto(QString& into) const {
    // UTF-8 never needs more UTF-16 units than it has bytes.
    into.resize(qsizetype(size));
    // Most stored texts are ASCII: widened byte by byte, without a decoder.
    QChar* out = into.data();
    quint32 i = 0;
    while (i < size && (static_cast<unsigned char>(data[i]) & 0x80) == 0) {
        out[i] = QLatin1Char(data[i]);
        ++i;
    }
    // All bytes were ASCII, so `into` already has exactly the right length.
    if (i == size) {
        return;
    }
    // The decoder continues after the ASCII prefix, in the same buffer. For "aé" (3 bytes) the
    // buffer is 3 units, 'a' is widened, and the two bytes of 'é' become one unit, so it is
    // truncated to 2.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar* end = decoder.appendToBuffer(out + i, QByteArrayView(data + i, qsizetype(size - i)));
    into.truncate(end - out);
}

namespace {

// Whether a cell holds what an SQL value would be stored as: `type` its storage
// class, the others read its payload.
template <typename Integer, typename Real, typename Bytes>
bool sameCell(const CellView& cell, int type, Integer integer, Real real, Bytes bytes) {
    // The three accessors are called only for the storage class that needs them, so a value is
    // never converted to a type it does not hold.
    switch (type) {
    case SQLITE_INTEGER:
        // Compared by value, not by bytes, because the cell holds only as many bytes as sign
        // extension needs.
        return cell.tag == CellView::Integer && cell.integer() == integer();
    case SQLITE_FLOAT: {
        const double stored = real();
        // Bitwise comparison: 0.0 and -0.0 count as different, and a NaN matches only the same bit
        // pattern.
        return cell.tag == CellView::Real && cell.size == sizeof stored &&
               std::memcmp(cell.data, &stored, sizeof stored) == 0;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        if (cell.tag != (type == SQLITE_TEXT ? CellView::Text : CellView::Blob)) {
            return false;
        }
        const QByteArrayView payload = bytes(type);
        return cell.size == quint32(payload.size()) &&
               (cell.size == 0 || std::memcmp(cell.data, payload.data(), cell.size) == 0);
    }
    default:
        // SQLITE_NULL matches only a Null cell.
        return cell.tag == CellView::Null;
    }
}

} // namespace

bool CellView::sameAs(sqlite3_value* value) const {
    return sameCell(
        *this, sqlite3_value_type(value), [value] { return sqlite3_value_int64(value); },
        [value] { return sqlite3_value_double(value); },
        [value](int type) {
            // The text pointer is fetched before the byte count, so the count is that of the UTF-8
            // form.
            const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value))
                                                   : sqlite3_value_blob(value);
            return QByteArrayView(static_cast<const char*>(data), sqlite3_value_bytes(value));
        });
}

bool CellView::sameAs(sqlite3_stmt* statement, int column) const {
    return sameCell(
        *this, sqlite3_column_type(statement, column),
        [statement, column] { return sqlite3_column_int64(statement, column); },
        [statement, column] { return sqlite3_column_double(statement, column); },
        [statement, column](int type) {
            // Text is requested before sqlite3_column_bytes, so the length is the UTF-8 length.
            const void* data = type == SQLITE_TEXT
                                   ? static_cast<const void*>(sqlite3_column_text(statement, column))
                                   : sqlite3_column_blob(statement, column);
            return QByteArrayView(static_cast<const char*>(data), sqlite3_column_bytes(statement, column));
        });
}

namespace {

// `bytes` of memory aligned to its own size (a power of two), as huge pages where the system allows.
unsigned char* mapAligned(size_t bytes) {
    // Maps twice the size so that an address aligned to `bytes` lies within it, then unmaps the
    // parts before and after.
    void* mapped = mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // Rounds up to the next multiple; this needs `bytes` to be a power of two. With bytes 0x200000
    // and start 0x...100000, aligned is 0x...200000: 0x100000 is cut from the front, and the tail
    // is 0x100000.
    const std::uintptr_t aligned = (start + bytes - 1) & ~std::uintptr_t(bytes - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    if (const std::uintptr_t tail = start + 2 * bytes - (aligned + bytes); tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    }
    auto* memory = reinterpret_cast<unsigned char*>(aligned);
    // The result is ignored: huge pages are only advice, and the memory works without them.
    madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

} // namespace

void CellArena::Unmap::operator()(unsigned char* memory) const {
    // Every large chunk comes from mapAligned(kLarge), so each mapping is exactly kLarge long.
    munmap(memory, kLarge);
}

unsigned char* CellArena::newChunk(size_t bytes) {
    // Only once the chunks taken reach kLarge in total; if the mapping fails, a small chunk is
    // taken as before.
    if (m_total >= kLarge) {
        // A large read takes whole huge pages: a scan over its rows then needs
        // few address translations, which cost much in a virtual machine.
        if (unsigned char* memory = mapAligned(kLarge)) {
            m_large.push_back(LargeChunk(memory));
            m_capacity = kLarge;
            m_total += kLarge;
            return memory;
        }
    }
    // Small reads (a count, one reader) take small chunks; the size doubles up to kChunk.
    const size_t size = std::max(bytes, std::min(kChunk, std::max(kFirstChunk, m_total)));
    m_chunks.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
    m_capacity = size;
    m_total += size;
    return m_chunks.back().get();
}

unsigned char* CellArena::allocate(size_t bytes) {
    // Blocks over 16 KB are counted in m_ownBlocks, not m_total, so they neither speed up chunk
    // growth nor bring on huge pages; the current chunk stays in use.
    if (bytes > kChunk / 4) {
        // A large block gets a chunk of its own, put before the current one.
        m_chunks.push_back(std::make_unique_for_overwrite<unsigned char[]>(bytes));
        m_ownBlocks += bytes;
        return m_chunks.back().get();
    }
    if (m_used + bytes > m_capacity) {
        m_current = newChunk(bytes);
        m_used = 0;
    }
    unsigned char* at = m_current + m_used;
    m_used += bytes;
    return at;
}

void CellArena::clear() {
    // Frees all memory at once; every block pointer handed out becomes invalid.
    m_chunks.clear();
    m_large.clear();
    m_current = nullptr;
    m_used = 0;
    m_capacity = 0;
    m_total = 0;
    m_ownBlocks = 0;
}

void CellEncoder::begin() {
    // Clearing the vectors keeps their capacity, so the encoder can be reused for each row without
    // reallocating.
    m_ends.clear();
    m_data.clear();
}

void CellEncoder::add(CellView::Tag tag, const void* payload, size_t bytes) {
    // Lays out one tag byte and then the payload; m_ends holds each cell's end offset within the
    // payload area.
    const size_t at = m_data.size();
    m_data.resize(at + 1 + bytes);
    m_data[at] = tag;
    if (bytes > 0) {
        std::memcpy(m_data.data() + at + 1, payload, bytes);
    }
    m_ends.push_back(quint32(m_data.size()));
}

void CellEncoder::addInteger(qint64 value) {
    // The fewest bytes from which sign extension gives the value back.
    size_t bytes = 1;
    // 127 fits in 1 byte; 128 needs 2, because one byte sign-extends to -128; -1 fits in 1.
    while (bytes < 8) {
        const int shift = 64 - 8 * int(bytes);
        if ((qint64(quint64(value) << shift) >> shift) == value) {
            break;
        }
        ++bytes;
    }
    const quint64 raw = quint64(value);
    // On a little-endian host, the first `bytes` bytes of raw are its low bytes.
    add(CellView::Integer, &raw, bytes);
}

void CellEncoder::addReal(double value) {
    add(CellView::Real, &value, sizeof value);
}

void CellEncoder::addText(const char* utf8, size_t bytes) {
    add(CellView::Text, utf8, bytes);
}

void CellEncoder::addBlob(const char* data, size_t bytes) {
    add(CellView::Blob, data, bytes);
}

void CellEncoder::addColumn(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        addInteger(sqlite3_column_int64(statement, column));
        break;
    case SQLITE_FLOAT:
        addReal(sqlite3_column_double(statement, column));
        break;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        addText(text, size_t(sqlite3_column_bytes(statement, column)));
        break;
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        addBlob(data, size_t(sqlite3_column_bytes(statement, column)));
        break;
    }
    default:
        addNull();
        break;
    }
}

void CellEncoder::addCell(const CellView& cell) {
    // A Null cell gets no bytes at all, not even a tag.
    if (cell.isNull()) {
        addNull();
    } else {
        add(cell.tag, cell.data, cell.size);
    }
}

void CellEncoder::addCells(const unsigned char* block, bool wide, int columns, int from, int to) {
    // A missing block stands for a row of nulls.
    if (!block) {
        for (int i = from; i < to; ++i) {
            addNull();
        }
        return;
    }
    const auto endOf = [block, wide](int column) -> quint32 {
        // Column -1 gives 0, the start of the payload area, so endOf(from - 1) works when from is
        // 0.
        if (column < 0) {
            return 0;
        }
        if (wide) {
            quint32 end = 0;
            std::memcpy(&end, block + 4 * column, 4);
            return end;
        }
        quint16 end = 0;
        std::memcpy(&end, block + 2 * column, 2);
        return end;
    };
    if (from >= to) {
        return;
    }
    // One copy of the run of payloads; the ends move by where the run now starts.
    const quint32 start = endOf(from - 1);
    const quint32 stop = endOf(to - 1);
    const unsigned char* payload = block + size_t(columns) * (wide ? 4 : 2);
    const size_t at = m_data.size();
    m_data.resize(at + (stop - start));
    if (stop > start) {
        std::memcpy(m_data.data() + at, payload + start, stop - start);
    }
    for (int i = from; i < to; ++i) {
        m_ends.push_back(quint32(at + (endOf(i) - start)));
    }
}

void CellEncoder::addValue(const QVariant& value) {
    // A null QVariant of any type becomes a Null cell before its type is looked at.
    if (value.isNull()) {
        addNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        addInteger(value.toLongLong());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
        addInteger(value.toLongLong());
        break;
    case QMetaType::Double:
        addReal(value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        addBlob(bytes.constData(), size_t(bytes.size()));
        break;
    }
    default: {
        // Any other type is stored as its string form, so reading it back gives a QString.
        const QByteArray text = value.toString().toUtf8();
        addText(text.constData(), size_t(text.size()));
        break;
    }
    }
}

bool CellEncoder::sameCells(const unsigned char* block, bool wide) const {
    // The encoder's own cell count is taken as the block's column count; the block must have that
    // many.
    const int columns = int(m_ends.size());
    quint32 from = 0;
    for (int i = 0; i < columns; ++i) {
        const quint32 to = m_ends[size_t(i)];
        const CellView cell = cellOf(block, wide, columns, i);
        // An empty range here is a null cell; other cells must match in tag, length and payload
        // bytes.
        if (to == from) {
            if (!cell.isNull()) {
                return false;
            }
        } else if (cell.tag != CellView::Tag(m_data[from]) || cell.size != to - from - 1 ||
                   (cell.size > 0 && std::memcmp(cell.data, m_data.data() + from + 1, cell.size) != 0)) {
            return false;
        }
        from = to;
    }
    return true;
}

CellView CellEncoder::cell(int index) const {
    CellView cell;
    // `index` must be below cellCount(); a null cell comes back as a default CellView.
    const quint32 from = index > 0 ? m_ends[size_t(index - 1)] : 0;
    const quint32 to = m_ends[size_t(index)];
    if (to > from) {
        cell.tag = CellView::Tag(m_data[from]);
        cell.data = reinterpret_cast<const char*>(m_data.data() + from + 1);
        cell.size = to - from - 1;
    }
    return cell;
}

void CellEncoder::writeTo(unsigned char* at) const {
    const size_t columns = m_ends.size();
    const bool isWide = wide();
    // The header is narrow only while the payload fits in 0xFFFF bytes, so cutting each end to 16
    // bits loses nothing.
    const size_t header = columns * (isWide ? 4 : 2);
    if (isWide) {
        std::memcpy(at, m_ends.data(), header);
    } else {
        for (size_t i = 0; i < columns; ++i) {
            const quint16 end = quint16(m_ends[i]);
            std::memcpy(at + 2 * i, &end, 2);
        }
    }
    if (!m_data.empty()) {
        std::memcpy(at + header, m_data.data(), m_data.size());
    }
}

CellEncoder::Block CellEncoder::finish(CellArena& arena) const {
    Block block;
    block.wide = wide();
    block.bytes = bytes();
    // The block lives in the arena and stays valid only until the arena is cleared or destroyed.
    unsigned char* at = arena.allocate(block.bytes);
    writeTo(at);
    block.data = at;
    return block;
}

} // namespace kolvu::db
