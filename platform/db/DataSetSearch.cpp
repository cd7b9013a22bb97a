// DataSet: filter, Locate, Lookup and bookmarks.

#include "platform/db/DataSet.h"

#include "platform/db/DataSetPrivate.h"
#include "platform/db/Messages.h"

#include <cmath>
#include <cstring>

namespace kolvu::db {

namespace {

// Implements the data set's row filter, its Locate and Lookup searches and its bookmarks, all over
// rows held as encoded cell blocks. Filtering compiles the filter text and any stored filter into
// m_filter. rebuildView then runs acceptRow over every row to set InView and fill the view, first
// asking the file which unread rows pass, or loading them, where needed. Searches go through
// findRow, which tries the AutoInc key, a file index, a hash index of one column and finally a
// scan, testing each row with a quick byte check before building values. Bookmarks hold a row key
// and are resolved back through findByKey.
bool isNumber(const QVariant& value) {
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
}

// What a search value is compared as, for one key field.
struct SearchKey {
    // Set by fieldByName in findRow before the key is pushed into the key list.
    const Field* field = nullptr;
    bool text = false; // compared as text (case and prefix options apply)
    QString textValue;
    QVariant stored; // the stored form otherwise
};

// The key of a searched value, compared with stored values without building
// their keys: matches(stored) is locateKey(stored, folded) == the value's key.
class LocateProbe {
public:
    // Builds the key once. For an integer key it also parses the digits after the tag, and
    // m_isInteger holds only if they read back unchanged, so matches can compare a stored qint64
    // directly. Example: 5 or 5.0 gives the integer tag plus "5", and m_integer becomes 5.
    LocateProbe(const QVariant& value, bool folded) : m_key(locateKey(value, folded)), m_folded(folded) {
        if (m_key.startsWith(QLatin1Char('\x02'))) {
            const QString digits = m_key.mid(1);
            m_integer = digits.toLongLong(&m_isInteger);
            m_isInteger = m_isInteger && QString::number(m_integer) == digits;
        }
    }
    // Takes shortcuts that give the same answer as building the stored value's key. An unfolded
    // string is its own key, and a qint64's key is the integer tag plus its decimal digits, so it
    // matches only an integer probe with the same value. Other types build the key.
    bool matches(const QVariant& stored) const {
        if (!m_folded && holds<QString>(stored)) {
            return *static_cast<const QString*>(stored.constData()) == m_key;
        }
        if (holds<qint64>(stored)) {
            return m_isInteger && *static_cast<const qint64*>(stored.constData()) == m_integer;
        }
        return locateKey(stored, m_folded) == m_key;
    }
    // Hashes the key's UTF-8 bytes with seed 0, as locateHash does, so the probe lands on its
    // rows' entries in a LocateIndex.
    size_t hash() const { return qHash(m_key.toUtf8(), 0); }

private:
    QString m_key;
    bool m_folded = false;
    bool m_isInteger = false;
    qint64 m_integer = 0;
};

} // namespace

// Gives each value a string key. Null has a key of its own, strings are the key themselves
// (case-folded when folded is set), and other kinds get a leading tag. An integer and an integral
// double share a key: 5 and 5.0 both give the integer tag plus "5", while 5.5 gives the real tag
// plus "5.5".
QString locateKey(const QVariant& stored, bool folded) {
    switch (stored.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("\x01");
    case QMetaType::QString:
        return folded ? stored.toString().toCaseFolded() : stored.toString();
    case QMetaType::LongLong:
        return QLatin1Char('\x02') + QString::number(stored.toLongLong());
    case QMetaType::Double: {
        const double d = stored.toDouble();
        // Finite integral doubles under 9e15 in magnitude are keyed as integers; the rest keep 17
        // significant digits, enough to tell distinct doubles apart.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) {
            return QLatin1Char('\x02') + QString::number(qint64(d));
        }
        return QLatin1Char('\x03') + QString::number(d, 'g', 17);
    }
    default:
        // Any other type uses its toString form behind its own tag.
        return QLatin1Char('\x04') + stored.toString();
    }
}

// Hash of the key's UTF-8 bytes with seed 0; the CellView overload must agree with it for the same
// value.
size_t locateHash(const QVariant& stored, bool folded) {
    return qHash(locateKey(stored, folded).toUtf8(), 0);
}

// Hashes a stored cell without building a QVariant where it can. A string's key is the string
// itself, so unfolded text hashes its bytes directly. Folded pure-ASCII text is lowered in a copy.
// Anything else, including non-ASCII text, goes through cell.value() and the QVariant overload.
size_t locateHash(const CellView& cell, bool folded) {
    if (cell.tag == CellView::Text) {
        if (!folded) {
            return qHash(cell.bytes(), 0);
        }
        // Any byte with the high bit set means non-ASCII, where folding is more than lower-casing,
        // so that text takes the general path.
        bool ascii = true;
        for (quint32 i = 0; i < cell.size && ascii; ++i) {
            ascii = (static_cast<unsigned char>(cell.data[i]) & 0x80) == 0;
        }
        if (ascii) {
            // Case folding of ASCII is lower case.
            QByteArray lower(cell.data, qsizetype(cell.size));
            for (char& c : lower) {
                if (c >= 'A' && c <= 'Z') {
                    c = char(c + 32);
                }
            }
            return qHash(lower, 0);
        }
    }
    return locateHash(cell.value(), folded);
}

// Two nulls are equal, and a null equals nothing else. Two qint64 values compare exactly, and a
// mixed integer/double pair compares as doubles, so 3 equals 3.0. Anything else uses QVariant
// equality.
bool storedEqual(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) {
        return a.isNull() && b.isNull();
    }
    if (isNumber(a) && isNumber(b)) {
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            return a.toLongLong() == b.toLongLong();
        }
        return a.toDouble() == b.toDouble();
    }
    return a == b;
}

// ---------------------------------------------------------------- filter

CellView StoredCells::cell(int i) const {
    // Reads cell i either from a ready array of cells or from the row's block, where i is mapped
    // to its stored column through m_columns.
    return m_cells ? m_cells[i] : cellOf(m_block, m_wide, m_blockColumns, m_columns[i]);
}

bool StoredCells::isNull(int i) const {
    return cell(i).isNull();
}

bool StoredCells::isText(int i) const {
    return cell(i).tag == CellView::Text;
}

bool StoredCells::isInteger(int i) const {
    return cell(i).tag == CellView::Integer;
}

// A real is truncated toward zero, so 2.9 gives 2; text, blobs and null give 0.
qint64 StoredCells::integer(int i) const {
    const CellView cell = this->cell(i);
    return cell.tag == CellView::Integer ? cell.integer()
           : cell.tag == CellView::Real  ? qint64(cell.real())
                                         : 0;
}

// Only text has a UTF-8 view; every other kind gives an empty view.
QByteArrayView StoredCells::utf8(int i) const {
    const CellView cell = this->cell(i);
    return cell.tag == CellView::Text ? cell.bytes() : QByteArrayView();
}

// Integers are written in decimal and reals with 15 significant digits; null and blobs give an
// empty string.
QString StoredCells::text(int i) const {
    const CellView cell = this->cell(i);
    switch (cell.tag) {
    case CellView::Text: {
        QString text;
        cell.textInto(text);
        return text;
    }
    case CellView::Integer:
        return QString::number(cell.integer());
    case CellView::Real:
        return QString::number(cell.real(), 'g', 15);
    default:
        return {};
    }
}

// Turns up to count SQLite values into cells, never more than m_cells holds. Numbers are copied
// into m_numbers, so their cells point at storage this object owns; text and blob cells point at
// SQLite's buffers for those values. A SQL NULL leaves a default cell. Each read resets the cells
// it covers, so the returned array holds only the last read.
const CellView* SqlValueCells::read(int count, sqlite3_value** values) {
    for (int i = 0; i < count && size_t(i) < m_cells.size(); ++i) {
        CellView& cell = m_cells[size_t(i)];
        cell = CellView();
        sqlite3_value* value = values[i];
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER: {
            const qint64 number = sqlite3_value_int64(value);
            std::memcpy(&m_numbers[size_t(i)], &number, 8);
            cell = {CellView::Integer, reinterpret_cast<const char*>(&m_numbers[size_t(i)]), 8};
            break;
        }
        case SQLITE_FLOAT: {
            const double number = sqlite3_value_double(value);
            std::memcpy(&m_numbers[size_t(i)], &number, 8);
            cell = {CellView::Real, reinterpret_cast<const char*>(&m_numbers[size_t(i)]), 8};
            break;
        }
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            cell = {CellView::Text, text, quint32(sqlite3_value_bytes(value))};
            break;
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
            cell = {CellView::Blob, data, quint32(sqlite3_value_bytes(value))};
            break;
        }
        default:
            break;
        }
    }
    return m_cells.data();
}

void DataSet::compileFilter() {
    m_filter.reset();
    // A stored filter counts only when it is set and, if it has an inForce test, when that test
    // holds now.
    const bool stored = m_storedFilter && (!m_storedFilter.inForce || m_storedFilter.inForce());
    std::vector<int> storedColumns = stored ? storedFilterColumns() : std::vector<int>();
    // Without filter text, only a stored filter in force makes a Filter; otherwise m_filter stays
    // null and rows are not tested.
    if (m_filterText.trimmed().isEmpty()) {
        if (stored) {
            m_filter = std::make_unique<Filter>();
            m_filter->stored = true;
            m_filter->storedColumns = std::move(storedColumns);
        }
        return;
    }
    QString error;
    auto expression = FilterExpression::parse(m_filterText, &error);
    if (!expression) {
        // m_filter was already reset above, so a throw leaves no compiled filter; setFilter then
        // recompiles the previous text.
        throw Error(message(msg::BadFilter, m_filterText, error));
    }
    // Field names are resolved once, so each row is read by position.
    if (!expression->bind(
            [this](const QString& name) {
                // Unknown names map to -1.
                const Field* field = findField(name);
                return field ? field->index() : -1;
            },
            &error)) {
        throw Error(message(msg::BadFilter, m_filterText, error));
    }
    // Data fields are read from the stored cells where those decide.
    expression->bindColumns([this](int index) {
        // Only a data field with a column inside m_columns is read from the stored cells; every
        // other field maps to -1 and is read through its value.
        const Field* field = m_fieldList[size_t(index)];
        const bool stored = field->kind() == FieldKind::Data && field->m_column >= 0 &&
                            size_t(field->m_column) < m_columns.size();
        return std::pair(stored ? field->m_column : -1, field->type());
    });
    m_filter = std::make_unique<Filter>();
    m_filter->expression = std::move(expression);
    m_filter->stored = stored;
    m_filter->storedColumns = std::move(storedColumns);
}

// Maps each stored filter column name to its position in m_columns, ignoring case. An unknown name
// throws NoSuchField, so compileFilter fails with it too.
std::vector<int> DataSet::storedFilterColumns() const {
    std::vector<int> columns;
    for (const QString& name : m_storedFilter.columns) {
        const auto at = std::find_if(m_columns.begin(), m_columns.end(), [&name](const Column& column) {
            return column.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (at == m_columns.end()) {
            throw Error(message(msg::NoSuchField, m_name, name));
        }
        columns.push_back(int(at - m_columns.begin()));
    }
    return columns;
}

// Tests the current row against the stored filter alone and accepts when there is no stored filter
// or no current row. Column names are resolved again on each call.
bool DataSet::storedFilterAccepts() const {
    const Row* row = readRow();
    std::vector<CellView> cells;
    return !m_storedFilter || !row || storedAccepts(*row, storedFilterColumns(), cells);
}

// Recompiles only while the set is active and filtered. The view is not rebuilt here, so rows
// already shown stay until the next refilter.
void DataSet::setStoredFilter(StoredFilter filter) {
    m_storedFilter = std::move(filter);
    if (active() && m_filtered) {
        compileFilter();
    }
}

// Runs the stored filter on the given columns of one row. The cells vector is scratch space the
// caller keeps, so repeated calls reuse its storage.
bool DataSet::storedAccepts(const Row& row, const std::vector<int>& columns,
                            std::vector<CellView>& cells) const {
    if (&row != m_edit.get()) {
        // A row as read, or one not read yet that holds the filter's cells: they are read from its block.
        if (row.has(Row::Partial) && !(m_filter && m_filter->heldInMemory)) {
            const_cast<DataSet*>(this)->loadPage(const_cast<Row&>(row));
        }
        return m_storedFilter.accepts(StoredCells(row.cells, row.has(Row::Wide), int(m_columns.size()),
                                                  columns.data(), int(columns.size())));
    }
    // The edit buffer holds QVariants, not a block, so its values are encoded into cells and the
    // filter sees the same form as for a read row.
    cells.resize(columns.size());
    {
        // The edit buffer holds values: stored as a read of the row would store them.
        thread_local CellEncoder encoder;
        // One encoder per thread, reused across calls; begin starts a fresh set of values.
        encoder.begin();
        for (const int column : columns) {
            encoder.addValue(m_editValues[size_t(column)]);
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            cells[i] = encoder.cell(int(i));
        }
    }
    return m_storedFilter.accepts(StoredCells(cells.data(), int(cells.size())));
}

// Changing the text on an inactive or unfiltered set only records it. Otherwise the new text is
// compiled; on failure the previous text is restored and recompiled before the error is rethrown,
// so the set keeps a working filter. The view is then rebuilt and the cursor moves to the first
// row.
void DataSet::setFilter(const QString& text) {
    if (text == m_filterText) {
        return;
    }
    if (!active() || !m_filtered) {
        m_filterText = text;
        m_filter.reset();
        return;
    }
    const QString previous = m_filterText;
    // Browse mode is required only once the rows have been read.
    if (!m_unread) {
        checkBrowseMode();
    }
    m_filterText = text;
    try {
        compileFilter();
    } catch (...) {
        m_filterText = previous;
        compileFilter();
        throw;
    }
    if (m_unread) {
        return; // the read filters the rows
    }
    rebuildView();
    first();
}

// Turns filtering on or off. Before the rows are read, only the compiled filter changes, since the
// read applies it; once they are read, the view is rebuilt and the cursor goes to the first row.
// m_filtered is set after compileFilter, so a filter that throws leaves the flag as it was.
void DataSet::setFiltered(bool filtered) {
    if (filtered == m_filtered) {
        return;
    }
    if (!active()) {
        m_filtered = filtered;
        return;
    }
    if (m_unread) {
        if (filtered) {
            compileFilter();
        } else {
            m_filter.reset();
        }
        m_filtered = filtered;
        return;
    }
    checkBrowseMode();
    if (filtered) {
        compileFilter();
    } else {
        m_filter.reset();
    }
    m_filtered = filtered;
    rebuildView();
    first();
}

// The case and partial compare options apply when rows are matched, so a change refilters at once
// while filtering is active.
void DataSet::setFilterOptions(FilterOptions options) {
    if (options == m_filterOptions) {
        return;
    }
    m_filterOptions = options;
    if (active() && m_filtered) {
        refilter();
    }
}

// Throws unless the set is active and browsing. Recompiling asks a stored filter's inForce test
// again; the view is then rebuilt and the cursor goes to the first row.
void DataSet::refilter() {
    checkActive();
    checkBrowseMode();
    if (m_filtered) {
        compileFilter();
    }
    rebuildView();
    first();
}

// Decides whether one row belongs in the view. The override scope makes this row the one whose
// fields are read for the whole call. Tests run in order: the file's kept keys for unread rows,
// the stored filter, the filter expression, and onFilterRecord last, so the handler sees only rows
// the filter passed.
bool DataSet::acceptRow(Row& row) {
    ReadOverride scope(m_override, &row);
    if (m_filter && m_filter->unreadDecided && row.has(Row::Partial)) {
        // The file has judged the row not read yet; onFilterRecord below reads it when set.
        if (!std::binary_search(m_filter->kept.begin(), m_filter->kept.end(), row.key)) {
            return false;
        }
        return !m_events.onFilterRecord || m_events.onFilterRecord(*this);
    }
    if (m_filter && m_filter->stored && !storedAccepts(row, m_filter->storedColumns, m_filter->cells)) {
        return false;
    }
    if (m_filter && m_filter->expression) {
        const auto value = [this](int index) -> QVariant {
            return index >= 0 && index < int(m_fieldList.size()) ? m_fieldList[size_t(index)]->value()
                                                                 : QVariant();
        };
        const bool ci = m_filterOptions.testFlag(FilterOption::CaseInsensitive);
        const bool partial = !m_filterOptions.testFlag(FilterOption::NoPartialCompare);
        try {
            // A row as read holds its cells; the edit buffer and a paged row not read yet do not
            // (unless it holds those the filter reads).
            const bool cells =
                &row != m_edit.get() && (!row.has(Row::Partial) || (m_filter && m_filter->heldInMemory));
            // Matching on cells reads the row's block directly; otherwise each field value is
            // built through the value lambda.
            if (!(cells ? m_filter->expression->matchesCells(row.cells, row.has(Row::Wide),
                                                             int(m_columns.size()), value, ci, partial)
                        : m_filter->expression->matchesIndexed(value, ci, partial))) {
                return false;
            }
        } catch (const FilterError& error) {
            // Errors from evaluating the filter surface as the data set's Error type.
            throw Error(error.message());
        }
    }
    return !m_events.onFilterRecord || m_events.onFilterRecord(*this);
}

// Rebuilds rows.view from rows.all and sets each row's InView flag. Example: with 10 rows, a
// filter passing 4 and the cursor at 7, the view holds those 4 and the cursor is clamped to 3; an
// empty view sets it to -1.
void DataSet::rebuildView(RowSink* builtBy) {
    Rows& rows = *m_rows;
    const bool filtering = m_filtered && (m_filter || m_events.onFilterRecord);
    // When unfiltered, a builder whose tree already lists every row supplies the view as it
    // stands, and the per-row pass is skipped.
    if (!filtering && builtBy && builtBy->m_trees && builtBy->m_trees->view.size() == rows.all.size()) {
        rows.all.forEachFrom(0, [](Row* row) {
            row->set(Row::InView, true);
            return true;
        });
        rows.view.assign(builtBy->m_trees->view);
        m_cursor = rows.view.empty() ? -1 : std::clamp(m_cursor, 0, int(rows.view.size()) - 1);
        return;
    }
    std::vector<Row*> shown;
    shown.reserve(rows.all.size());
    const auto visit = [&](Row* row) {
        const bool accepted = !filtering || acceptRow(*row);
        row->set(Row::InView, accepted);
        if (accepted) {
            shown.push_back(row);
        }
        return true;
    };
    if (filtering) {
        if (m_filter) {
            // If the filter's columns are held for unread rows, those rows are tested in place;
            // otherwise the file is asked which of them pass.
            m_filter->heldInMemory = filterHeldInMemory();
            if (!m_filter->heldInMemory) {
                filterUnreadRows();
            }
        }
        // A pass that reads every row reads the rows not read yet at once, not page by page.
        const bool readsEveryRow =
            m_filter ? !m_filter->unreadDecided && !m_filter->heldInMemory : bool(m_events.onFilterRecord);
        if (readsEveryRow) {
            loadUnreadRows();
        }
    }
    // This guard clears unreadDecided, heldInMemory and kept when the pass ends, even through an
    // exception, so acceptRow called outside a rebuild never uses a stale key list.
    struct UnreadDecided {
        Filter* filter;
        ~UnreadDecided() {
            if (filter) {
                filter->unreadDecided = false;
                filter->heldInMemory = false;
                filter->kept = {};
            }
        }
    } const decided{m_filter.get()};
    if (filtering && m_filter) {
        // The cells of rows a few rows ahead are fetched early: a filter reads
        // each row's block, and the blocks lie apart.
        rows.all.forEachFrom(
            0, visit,
            [](const Row* row) {
                __builtin_prefetch(row);
                __builtin_prefetch(row->cells);
                __builtin_prefetch(row->cells + 64);
            },
            8);
    } else {
        rows.all.forEachFrom(0, visit);
    }
    rows.view.assign(shown);
    m_cursor = shown.empty() ? -1 : std::clamp(m_cursor, 0, int(shown.size()) - 1);
}

// True when every column the filter reads is held for rows not read yet, so those rows can be
// judged without loading them. onFilterRecord, an empty held list, or any column of -1 gives
// false.
bool DataSet::filterHeldInMemory() const {
    if (m_events.onFilterRecord) {
        return false; // it reads whole rows
    }
    const std::vector<bool> held = columnsHeldUnread();
    if (held.empty()) {
        return false;
    }
    auto allHeld = [&held](const std::vector<int>& columns) {
        return std::all_of(columns.begin(), columns.end(), [&held](int column) {
            return column >= 0 && size_t(column) < held.size() && held[size_t(column)];
        });
    };
    return (!m_filter->expression || allHeld(m_filter->expression->slotColumns())) &&
           (!m_filter->stored || allHeld(m_filter->storedColumns));
}

// Asks the file which row keys pass the expression and the stored filter under the current
// options. With no answer, unreadDecided stays false and the pass reads rows instead. With
// onFilterRecord, the kept rows still unread are loaded in row order; the keys are sorted for
// acceptRow's binary search.
void DataSet::filterUnreadRows() {
    m_filter->unreadDecided = false;
    std::optional<std::vector<qint64>> kept =
        keysKeptByFile(m_filter->expression.get(), m_filter->stored ? &m_storedFilter : nullptr,
                       m_filter->storedColumns, m_filterOptions.testFlag(FilterOption::CaseInsensitive),
                       !m_filterOptions.testFlag(FilterOption::NoPartialCompare));
    if (!kept) {
        return;
    }
    if (m_events.onFilterRecord) {
        // onFilterRecord reads the rows the file keeps: they are read at once,
        // the others need not be read for the filter.
        std::vector<Row*> toRead;
        for (const qint64 key : *kept) {
            Row* row = findByKey(key);
            if (row && row->has(Row::Partial)) {
                toRead.push_back(row);
            }
        }
        std::sort(toRead.begin(), toRead.end(),
                  [this](const Row* a, const Row* b) { return rowIndex(*a) < rowIndex(*b); });
        loadRows(toRead);
    }
    std::sort(kept->begin(), kept->end());
    m_filter->kept = std::move(*kept);
    m_filter->unreadDecided = true;
}

// ---------------------------------------------------------------- locate and lookup

void DataSet::resetLocateIndexes() {
    // Drops every locate index and the key index; later searches rebuild them on demand.
    m_locateIndexes.clear();
    m_keyIndex.reset();
}

// When rows are in key order, a binary search over rows.all answers; otherwise a KeyIndex is built
// on first use and kept until resetLocateIndexes. An unknown key gives null.
DataSet::Row* DataSet::findByKey(qint64 key) const {
    ensureRows();
    const RowSequence<Row>& all = m_rows->all;
    if (keyOrdered()) {
        Row probe;
        probe.key = key;
        const size_t at = all.lowerBound(&probe, [](const Row* a, const Row* b) { return a->key < b->key; });
        return at < all.size() && all.at(at)->key == key ? all.at(at) : nullptr;
    }
    if (!m_keyIndex) {
        m_keyIndex = std::make_unique<KeyIndex>(all);
    }
    return m_keyIndex->find(key);
}

// Returns a row whose key fields match values, or null; wholeSet picks rows.all over the view.
// Exact searches on a stored column try, in order, the AutoInc key, the file's index and a hash
// index of the column. Whatever stays undecided falls to a scan. Each route tests rows through
// candidate.
DataSet::Row* DataSet::findRow(const QString& keyFields, const QVariant& values, LocateOptions options,
                               bool wholeSet) const {
    ensureRows();
    const QStringList names = splitFieldNames(keyFields);
    if (names.isEmpty()) {
        throw Error(message(msg::NoSearchFields, m_name));
    }
    QVariantList list;
    // With one field, a one-element list is unwrapped, so "x" and ["x"] search the same. Several
    // fields need a list of exactly that many values.
    if (names.size() == 1) {
        list.append(values.typeId() == QMetaType::QVariantList && values.toList().size() == 1
                        ? values.toList().first()
                        : values);
    } else {
        list = values.toList();
        if (list.size() != names.size()) {
            throw Error(message(msg::SearchValuesDoNotFit, m_name));
        }
    }
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    std::vector<SearchKey> keys;
    for (qsizetype i = 0; i < names.size(); ++i) {
        SearchKey key;
        key.field = &fieldByName(names.at(i));
        const QVariant& value = list.at(i);
        const FieldType type = key.field->type();
        // Text fields, and untyped fields given a string, compare as text, with a null value read
        // as an empty string; all other fields compare in their stored form.
        if (isTextType(type) || (type == FieldType::Unknown && value.typeId() == QMetaType::QString)) {
            key.text = true;
            key.textValue = value.isNull() ? QString() : value.toString();
        } else {
            QString error;
            // The conversion error is not reported; the search just finds nothing.
            if (!storedValue(type, 0, value, &key.stored, &error)) {
                return nullptr; // "abc" is no inventory number: nothing matches
            }
        }
        keys.push_back(key);
    }
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The full test of one row: a text key matches as a prefix when PartialKey is set and whole
    // otherwise, with the chosen case sensitivity; other keys use storedEqual.
    const auto matches = [&](const Row& row) {
        ReadOverride scope(m_override, &row);
        for (const SearchKey& key : keys) {
            const QVariant stored = storedOf(*key.field);
            if (key.text) {
                const QString actual = stored.isNull() ? QString() : stored.toString();
                if (partial ? !actual.startsWith(key.textValue, cs)
                            : actual.compare(key.textValue, cs) != 0) {
                    return false;
                }
            } else if (!storedEqual(stored, key.stored)) {
                return false;
            }
        }
        return true;
    };
    // Only the first key drives the shortcuts below; further keys are checked by matches.
    const SearchKey& first = keys.front();
    const bool onColumn = first.field->kind() == FieldKind::Data && first.field->m_column >= 0;
    const int column = onColumn ? first.field->m_column : -1;
    // The first key compared on the stored bytes, where that decides for sure: a
    // scan then builds no value for the rows that do not match.
    const QByteArray probeBytes = first.text ? first.textValue.toUtf8() : QByteArray();
    bool probeAscii = true;
    for (const char c : probeBytes) {
        probeAscii = probeAscii && (static_cast<unsigned char>(c) & 0x80) == 0;
    }
    const auto asciiFolded = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    enum class Quick { No, Maybe };
    // quick returns No only when the first key surely fails on the stored bytes; Maybe sends the
    // row on to matches. Example, case sensitive, probe "AB12" of 4 bytes against the cell
    // "AB123": an exact search fails on size 5, while a partial one compares the first 4 bytes and
    // gives Maybe.
    const auto quick = [&](const Row& row) {
        if (!onColumn || !first.text) {
            return Quick::Maybe;
        }
        const CellView cell = cellOf(row, column);
        if (cell.tag == CellView::Null) {
            // A null cell reads as an empty string, which matches only an empty probe, exact or as
            // a prefix.
            return probeBytes.isEmpty() ? Quick::Maybe : Quick::No;
        }
        if (cell.tag != CellView::Text) {
            return Quick::Maybe;
        }
        const quint32 size = cell.size;
        const quint32 wanted = quint32(probeBytes.size());
        if (!caseInsensitive) {
            if (partial ? size < wanted : size != wanted) {
                return Quick::No;
            }
            return std::memcmp(cell.data, probeBytes.constData(), wanted) == 0 ? Quick::Maybe : Quick::No;
        }
        // Folding non-ASCII text can change the byte count, so no byte test decides.
        if (!probeAscii) {
            return Quick::Maybe;
        }
        // An ASCII probe: a text that matches it ignoring case has as many bytes
        // (or, for a prefix, at least as many) unless it holds other characters.
        const quint32 n = std::min(size, wanted);
        for (quint32 i = 0; i < n; ++i) {
            const char c = cell.data[i];
            if (static_cast<unsigned char>(c) & 0x80) {
                return Quick::Maybe;
            }
            if (asciiFolded(c) != asciiFolded(probeBytes[i])) {
                return Quick::No;
            }
        }
        if (size < wanted) {
            return Quick::No;
        }
        // Longer text fails an exact search unless a non-ASCII byte follows, whose folding might
        // change the length.
        if (!partial && size > wanted) {
            for (quint32 i = n; i < size; ++i) {
                if (static_cast<unsigned char>(cell.data[i]) & 0x80) {
                    return Quick::Maybe;
                }
            }
            return Quick::No;
        }
        return Quick::Maybe;
    };
    const auto candidate = [&](const Row& row) { return quick(row) == Quick::Maybe && matches(row); };

    const RowSequence<Row>& rows = wholeSet ? m_rows->all : m_rows->view;
    // A single exact integer key on an AutoInc column is a row key, so findByKey answers without a
    // scan; the row must still be in view unless wholeSet is set, and matches confirms it.
    if (!partial && keys.size() == 1 && onColumn && !first.text && holds<qint64>(first.stored) &&
        m_columns[size_t(column)].type.type == FieldType::AutoInc) {
        // The row id itself: found by its key.
        Row* row = findByKey(*static_cast<const qint64*>(first.stored.constData()));
        return row && (wholeSet || row->has(Row::InView)) && matches(*row) ? row : nullptr;
    }
    // Used only for more than 64 rows and not for case-insensitive text.
    if (!partial && onColumn && !(first.text && caseInsensitive) && m_rows->all.size() > 64) {
        // An index of the file answers which rows hold the value there: the
        // first of them that holds it as read is the row. When none does, the
        // rows as read decide (a value changed on another computer).
        const QVariant value = first.text ? QVariant(first.textValue) : first.stored;
        if (!value.isNull()) {
            // keysHolding may give no answer. Among matching rows the lowest position wins, by
            // rowIndex over the whole set or by view index otherwise; if none matches, the search
            // goes on.
            if (const std::optional<std::vector<qint64>> keysThere = keysHolding(column, value)) {
                Row* best = nullptr;
                int bestAt = -1;
                for (const qint64 key : *keysThere) {
                    Row* row = findByKey(key);
                    if (!row || (!wholeSet && !row->has(Row::InView)) || !candidate(*row)) {
                        continue;
                    }
                    const int at = wholeSet ? int(rowIndex(*row)) : viewIndexOf(*row);
                    if (!best || at < bestAt) {
                        best = row;
                        bestAt = at;
                    }
                }
                if (best) {
                    return best;
                }
            }
        }
    }
    if (!partial && onColumn && m_rows->all.size() > 64) {
        // Exact search on a column: only rows whose key equals the value's are candidates.
        const bool folded = first.text && caseInsensitive;
        const QVariant probe =
            first.text ? (first.textValue.isEmpty() ? QVariant() : QVariant(first.textValue)) : first.stored;
        const LocateProbe key(probe, folded);
        LocateIndex* index = nullptr;
        for (const auto& existing : m_locateIndexes) {
            if (existing->column == column && existing->folded == folded) {
                index = existing.get();
                break;
            }
        }
        if (!index) {
            // The first search of a column scans: a code scanned once after opening
            // must not wait for an index.
            auto noted = std::make_unique<LocateIndex>();
            // On this first search index stays null, so the lookup below is skipped and the scan
            // runs.
            noted->column = column;
            noted->folded = folded;
            m_locateIndexes.push_back(std::move(noted));
        } else if (!index->built) {
            // On a later search the index is built from every row's cell hash; the stable sort
            // keeps rows.all order among entries that LocateIndex::before treats as equal.
            index->rows.reserve(m_rows->all.size());
            m_rows->all.forEachFrom(0, [&](Row* row) {
                index->rows.emplace_back(locateHash(cellOf(*row, column), folded), row);
                return true;
            });
            std::stable_sort(index->rows.begin(), index->rows.end(), LocateIndex::before);
            index->built = true;
        }
        if (index && index->built) {
            // Rows with the probe's hash come from the sorted range plus a linear pass over
            // index->added; candidate then drops hash collisions and rows that do not match.
            const LocateIndex::Entry probeEntry(key.hash(), nullptr);
            const auto [from, to] =
                std::equal_range(index->rows.begin(), index->rows.end(), probeEntry, LocateIndex::before);
            std::vector<Row*> found;
            for (auto entry = from; entry != to; ++entry) {
                found.push_back(entry->second);
            }
            for (const LocateIndex::Entry& entry : index->added) {
                if (entry.first == probeEntry.first) {
                    found.push_back(entry.second);
                }
            }
            Row* best = nullptr;
            int bestAt = -1;
            for (Row* row : found) {
                if (!wholeSet && !row->has(Row::InView)) {
                    continue;
                }
                if (!candidate(*row)) {
                    continue;
                }
                // Over the whole set the first candidate found is returned; over the view the one
                // with the lowest view index wins.
                if (wholeSet) {
                    return row;
                }
                const int at = viewIndexOf(*row);
                if (at >= 0 && (!best || at < bestAt)) {
                    best = row;
                    bestAt = at;
                }
            }
            return best;
        }
    }
    Row* found = nullptr;
    const auto visit = [&](Row* row) {
        if (candidate(*row)) {
            found = row;
            return false;
        }
        return true;
    };
    // Used for case-sensitive text with a non-empty probe; every other search visits each row
    // through candidate.
    if (onColumn && first.text && !caseInsensitive && !probeBytes.isEmpty()) {
        // The common scan (a scanned code): the stored bytes compared in place,
        // the header and the cell of rows a few rows ahead fetched early, as the
        // rows' blocks lie far apart.
        const size_t header = m_columns.size() * 2;
        // A block starts with one 2-byte end offset per column, so the header is twice the column
        // count. Column c spans from the end of column c-1 (0 for the first) to its own end,
        // counted after the header. Example: column 2 reads its start at bytes 2-3 and its end at
        // bytes 4-5.
        const quint32 wanted = quint32(probeBytes.size());
        const char* probeData = probeBytes.constData();
        size_t lastOffset = header;
        rows.forEachFrom(
            0,
            [&](Row* row) {
                const unsigned char* block = row->cells;
                // Wide and paged rows, and rows without a block, have another layout, so they take
                // the general path.
                if (!block || (row->flags & (Row::Wide | Row::Partial)) != 0) {
                    return visit(row);
                }
                quint16 from = 0;
                quint16 to = 0;
                if (column > 0) {
                    std::memcpy(&from, block + 2 * (column - 1), 2);
                }
                std::memcpy(&to, block + 2 * column, 2);
                // The last start seen is kept so rows ahead are prefetched near the same offset.
                lastOffset = header + from;
                const quint32 size = quint32(to - from);
                // A cell is a tag byte followed by its bytes. Size 0 is null, which a non-empty
                // probe never matches, and text of the probe's length spans wanted + 1 bytes.
                if (size == 0 || (partial ? size < wanted + 1 : size != wanted + 1)) {
                    return true;
                }
                const unsigned char* cell = block + header + from;
                // A non-text cell may still match once converted to a string, so matches decides.
                if (cell[0] != CellView::Text) {
                    return visit(row);
                }
                const char* text = reinterpret_cast<const char*>(cell + 1);
                for (quint32 i = 0; i < wanted; ++i) {
                    if (text[i] != probeData[i]) {
                        return true;
                    }
                }
                // The first key matched in place; visit still runs candidate, which also checks
                // the other keys.
                return visit(row);
            },
            [&](const Row* row) {
                __builtin_prefetch(row->cells);
                __builtin_prefetch(row->cells + lastOffset);
            },
            8);
    } else {
        rows.forEachFrom(0, visit);
    }
    return found;
}

// Throws unless the set is active and browsing. Moves the cursor to the first matching view row
// and returns whether one was found.
bool DataSet::locate(const QString& keyFields, const QVariant& values, LocateOptions options) {
    checkActive();
    checkBrowseMode();
    Row* row = findRow(keyFields, values, options, false);
    if (!row) {
        return false;
    }
    scrollTo(viewIndexOf(*row));
    return true;
}

// Searches the view exactly and case-sensitively and reads resultFields from the found row without
// moving the cursor; gives a null QVariant when nothing matches.
QVariant DataSet::lookup(const QString& keyFields, const QVariant& values, const QString& resultFields) {
    checkActive();
    Row* row = findRow(keyFields, values, {}, false);
    return row ? valuesOfRow(*row, resultFields) : QVariant();
}

QVariant DataSet::lookupInWholeSet(const QString& keyFields, const QVariant& values,
                                   const QString& resultField) const {
    // An inactive set gives a null QVariant instead of throwing; rows hidden by the filter are
    // searched too.
    if (!active()) {
        return {};
    }
    Row* row = findRow(keyFields, values, {}, true);
    return row ? valuesOfRow(*row, resultField) : QVariant();
}

QVariant DataSet::valuesOfRow(const Row& row, const QString& fieldNames) const {
    // The override scope makes fieldValues read this row instead of the current one.
    ReadOverride scope(m_override, &row);
    return fieldValues(fieldNames);
}

// ---------------------------------------------------------------- bookmarks

Bookmark DataSet::bookmark() const {
    // An inactive set, a record being inserted or no current row give an invalid bookmark. While a
    // row is edited, the bookmark names that row.
    if (!active()) {
        return {};
    }
    ensureRows();
    if (m_editRow) {
        return {m_editRow->key, true};
    }
    if (m_state == DataSetState::Insert || m_cursor < 0) {
        return {};
    }
    return {viewRow(m_cursor)->key, true};
}

// A bookmark is valid only while its row exists and is in the view, so a filter can make it
// invalid.
bool DataSet::bookmarkValid(const Bookmark& bookmark) const {
    if (!bookmark.valid || !active()) {
        return false;
    }
    const Row* row = findByKey(bookmark.key);
    return row && row->has(Row::InView);
}

// Gives the view index of the bookmarked row, or -1 when the bookmark is invalid, the set is
// inactive or no row has that key.
int DataSet::positionOf(const Bookmark& bookmark) const {
    const Row* row = bookmark.valid && active() ? findByKey(bookmark.key) : nullptr;
    return row ? viewIndexOf(*row) : -1;
}

// Throws unless the set is active and browsing. Returns false without moving when the bookmark is
// invalid or its row is not in the view.
bool DataSet::gotoBookmark(const Bookmark& bookmark) {
    checkActive();
    checkBrowseMode();
    if (!bookmark.valid) {
        return false;
    }
    const Row* row = findByKey(bookmark.key);
    const int at = row ? viewIndexOf(*row) : -1;
    if (at < 0) {
        return false;
    }
    scrollTo(at);
    return true;
}

} // namespace kolvu::db
