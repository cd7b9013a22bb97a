/*
 * Implements a data set's rows, cursor and editing. Rows live as encoded cell blocks in a RowStore
 * arena. Two ordered sequences point to them: all, and view, which holds the rows the filter
 * accepts. The cursor is an index into view, with bof/eof flags and a state such as Inactive,
 * Browse, Edit or Insert. Opening reads rows into a RowSink that adoptRows swaps in; in
 * read-when-needed mode only the columns are read and rows follow through readSome or
 * readDeferredRows. Editing works on a separate edit row and value vector, which post writes
 * through the virtual writeInsert/writeUpdate/writeDelete inside a Transaction. Every change of
 * rows, state or position is told to the registered data sources unless controls are disabled.
 */
#include "platform/db/DataSet.h"
#include "platform/db/Messages.h"

#include "platform/db/DataSetPrivate.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <cstring>

namespace kolvu::db {

namespace {

void fire(const DataSet::Event& event, DataSet& dataSet) {
    // Events are optional; an unset one is skipped.
    if (event) {
        event(dataSet);
    }
}

// Inside a catch block: lets the error event decide. Returns true to retry,
// else throws Abort or rethrows the Error.
bool retryAfter(DataSet& dataSet, const DataSet::ErrorEvent& event, const Error& error) {
    // Without an error event, or when the event leaves the action alone, the original Error is
    // rethrown.
    ErrorAction action = ErrorAction::Fail;
    if (event) {
        event(dataSet, error, action);
    }
    if (action == ErrorAction::Retry) {
        return true;
    }
    if (action == ErrorAction::Abort) {
        throw Abort();
    }
    throw;
}

} // namespace

// Finishes the row begun in the encoder. The block goes into the sink's own arena, the row is kept
// in reading order in m_rows and, once buildTrees has run, added to both trees as well.
DataSet::Row* DataSet::RowSink::store(qint64 key) {
    // A row of NULLs only (a paged row of a table in key order) needs no block.
    const CellEncoder::Block block =
        m_encoder.allNull() ? CellEncoder::Block{} : m_encoder.finish(m_store->arena);
    Row* row = m_store->add();
    row->key = key;
    row->cells = block.data;
    row->set(Row::Wide, block.wide);
    m_rows.push_back(row);
    if (m_trees) {
        m_trees->all.add(row);
        m_trees->view.add(row);
    }
    return row;
}

// Encodes one statement column per data set column, starting at first: with first = 2 and three
// columns, statement columns 2, 3 and 4 are read.
DataSet::Row* DataSet::RowSink::addRow(qint64 key, sqlite3_stmt* statement, int first) {
    m_encoder.begin();
    const int count = int(m_columns.size());
    for (int i = 0; i < count; ++i) {
        m_encoder.addColumn(statement, first + i);
    }
    return store(key);
}

// present gives each data set column's statement column, or -1 for NULL: {0, -1, 3} takes
// statement column 0, a NULL and statement column 3. The Partial flag makes cellOf load the row's
// page before any cell is read.
DataSet::Row* DataSet::RowSink::addPartialRow(qint64 key, sqlite3_stmt* statement,
                                              const std::vector<int>& present) {
    m_encoder.begin();
    for (const int column : present) {
        if (column < 0) {
            m_encoder.addNull();
        } else {
            m_encoder.addColumn(statement, column);
        }
    }
    Row* row = store(key);
    row->set(Row::Partial, true);
    return row;
}

// The values must come in column order; nothing checks their number against the columns.
DataSet::Row* DataSet::RowSink::addRow(qint64 key, const std::vector<QVariant>& values) {
    m_encoder.begin();
    for (const QVariant& value : values) {
        m_encoder.addValue(value);
    }
    return store(key);
}

DataSet::DataSet() : m_rows(std::make_unique<Rows>()) {}

// Unhooks itself from the master source, every registered data source and the database, in that
// order.
DataSet::~DataSet() {
    setMaster(nullptr);
    for (DataSource* source : m_sources) {
        source->dataSetDestroyed();
    }
    m_sources.clear();
    if (m_database) {
        m_database->detach(this);
    }
}

// The second callback clears m_master when the source goes away first, so a later
// setMaster(nullptr) finds nothing to remove.
void DataSet::setMaster(DataSource* source) {
    if (source == m_master) {
        return;
    }
    if (m_master) {
        m_master->removeDetail(this);
    }
    m_master = source;
    if (m_master) {
        m_master->addDetail(
            this, [this] { masterRecordChanged(); }, [this] { m_master = nullptr; });
    }
}

void DataSet::setDatabase(Database* database) {
    // A data set can change its database only while closed; the old database is detached before
    // the new one is attached.
    checkInactive("setDatabase");
    if (m_database == database) {
        return;
    }
    if (m_database) {
        m_database->detach(this);
    }
    m_database = database;
    if (m_database) {
        m_database->attach(this);
    }
}

void DataSet::checkActive() const {
    if (!active()) {
        throw Error(message(msg::DataSetNotOpen, m_name));
    }
    // Every navigation and edit checks activity here, so ensureRows runs before any of them
    // touches the rows.
    ensureRows();
}

void DataSet::checkInactive(const char* what) const {
    if (active()) {
        throw Error(QStringLiteral("%1: %2 ist nur bei geschlossener Datenmenge möglich.")
                        .arg(m_name, QString::fromLatin1(what)));
    }
}

qint64 DataSet::rowKey(const Row& row) {
    return row.key;
}

quint32 DataSet::rowOrdinal(const Row& row) {
    return row.ordinal;
}

bool DataSet::rowLoaded(const Row& row) {
    return !row.has(Row::Partial);
}

// Reading a cell of a partial row loads its page first, which changes the row; hence the
// const_casts.
CellView DataSet::cellOf(const Row& row, int column) const {
    if (row.has(Row::Partial)) {
        const_cast<DataSet*>(this)->loadPage(const_cast<Row&>(row));
    }
    return kolvu::db::cellOf(row.cells, row.has(Row::Wide), int(m_columns.size()), column);
}

// No page load here: replaceCells and rowEquals read a row's stored cells as they are.
CellView DataSet::storedCell(const Row& row, int column) const {
    return kolvu::db::cellOf(row.cells, row.has(Row::Wide), int(m_columns.size()), column);
}

QVariant DataSet::rowValue(const Row& row, int column) const {
    // The edit row has no cells; its values live in m_editValues, and a place beyond them reads as
    // null.
    if (&row == m_edit.get()) {
        return size_t(column) < m_editValues.size() ? m_editValues[size_t(column)] : QVariant();
    }
    return cellOf(row, column).value();
}

std::vector<QVariant> DataSet::rowValues(const Row& row) const {
    std::vector<QVariant> values;
    values.reserve(m_columns.size());
    for (int i = 0; i < int(m_columns.size()); ++i) {
        values.push_back(rowValue(row, i));
    }
    return values;
}

// Partial rows are loaded first, so every column is compared as stored; the first difference gives
// false.
bool DataSet::rowEquals(const Row& row, sqlite3_stmt* statement, int first) const {
    // Compared as read: the cells the statement gives now against the row's.
    if (row.has(Row::Partial)) {
        const_cast<DataSet*>(this)->loadPage(const_cast<Row&>(row));
    }
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (!storedCell(row, i).sameAs(statement, first + i)) {
            return false;
        }
    }
    return true;
}

bool DataSet::rowEquals(const Row& row, sqlite3_value** values) const {
    if (row.has(Row::Partial)) {
        const_cast<DataSet*>(this)->loadPage(const_cast<Row&>(row));
    }
    for (int i = 0; i < int(m_columns.size()); ++i) {
        if (!storedCell(row, i).sameAs(values[i])) {
            return false;
        }
    }
    return true;
}

// Encodes the values in column order and leaves the choice between reusing and allocating a block
// to setRowCells.
void DataSet::setRowValues(Row& row, const std::vector<QVariant>& values) {
    CellEncoder encoder;
    encoder.begin();
    for (const QVariant& value : values) {
        encoder.addValue(value);
    }
    setRowCells(row, encoder);
}

void DataSet::setRowCells(Row& row, sqlite3_stmt* statement, int first) {
    CellEncoder encoder;
    encoder.begin();
    for (int i = 0; i < int(m_columns.size()); ++i) {
        encoder.addColumn(statement, first + i);
    }
    setRowCells(row, encoder);
}

// Example: the old block holds 40 bytes and the new cells need 32 at the same width, so they
// overwrite the old block. If they need 48, a new block comes from the arena and the old one stays
// there unused.
void DataSet::setRowCells(Row& row, const CellEncoder& encoder) {
    // No other row and nothing kept points into a row's block: new cells that
    // fit take its place, so that rows changed again and again (bulk work,
    // posts) do not grow the arena.
    const bool wide = encoder.wide();
    const quint32 bytes = encoder.bytes();
    auto* old = const_cast<unsigned char*>(row.cells);
    if (old && row.has(Row::Wide) == wide && blockBytes(old, wide, int(m_columns.size())) >= bytes) {
        // The rows are found by their old cells while they are put in order.
        thread_local std::vector<unsigned char> scratch;
        scratch.resize(bytes);
        encoder.writeTo(scratch.data());
        replaceCells(row, scratch.data(), wide);
        // replaceCells has pointed row.cells at the scratch buffer; after the copy it is pointed
        // back at the old block, which now holds the same bytes.
        std::memcpy(old, scratch.data(), bytes);
        row.cells = old;
        return;
    }
    const CellEncoder::Block block = encoder.finish(m_rows->store->arena);
    replaceCells(row, block.data, block.wide);
}

// Builds a temporary row with the new cells to learn whether the row's place in the order changes.
// Only then is it taken out of all and view (found by its old cells), and put back after any equal
// rows. With the base compareRows, which compares keys alone, a cell change never moves a row.
void DataSet::replaceCells(Row& row, const unsigned char* cells, bool wide) {
    ++m_rowsVersion;
    Rows& rows = *m_rows;
    Row updated;
    updated.key = row.key;
    updated.ordinal = row.ordinal;
    updated.cells = cells;
    updated.set(Row::Wide, wide);
    // Found by the cells it has now, put back by its new ones.
    const bool moves = compareRows(row, updated) != 0;
    const auto less = [this](const Row* a, const Row* b) { return lessRows(a, b); };
    bool inAll = false;
    bool inView = false;
    if (moves) {
        const size_t at = rows.all.lowerBound(&row, less);
        if (at < rows.all.size() && rows.all.at(at) == &row) {
            rows.all.erase(at);
            inAll = true;
        }
        if (row.has(Row::InView)) {
            const size_t shown = rows.view.lowerBound(&row, less);
            if (shown < rows.view.size() && rows.view.at(shown) == &row) {
                rows.view.erase(shown);
                inView = true;
            }
        }
    }
    // A built locate index learns the row's new value (its old entry is checked away).
    for (const auto& index : m_locateIndexes) {
        if (!index->built) {
            continue;
        }
        // Tag, size and bytes are compared, so a new locate entry is added only when this column's
        // cell really changed.
        const CellView before = storedCell(row, index->column);
        const CellView after = storedCell(updated, index->column);
        if (before.tag != after.tag || before.size != after.size ||
            (after.size > 0 && std::memcmp(before.data, after.data, after.size) != 0)) {
            index->add(locateHash(after, index->folded), &row);
        }
    }
    row.cells = cells;
    row.set(Row::Wide, wide);
    // The new cells are complete, so the row is no longer partial; its calculated values are
    // cleared for recomputation.
    row.set(Row::Partial, false);
    row.calc.reset();
    if (inAll) {
        rows.all.insert(rows.all.upperBound(&row, less), &row);
    }
    if (inView) {
        rows.view.insert(rows.view.upperBound(&row, less), &row);
    }
}

// Without an encoder, the row's cells are already in place and it is only marked as loaded.
void DataSet::completeRow(Row& row, const CellEncoder* encoder) {
    if (encoder) {
        const CellEncoder::Block block = encoder->finish(m_rows->store->arena);
        row.cells = block.data;
        row.set(Row::Wide, block.wide);
    }
    row.set(Row::Partial, false);
    row.calc.reset();
}

void DataSet::appendRows(RowSink& sink) {
    checkActive();
    ++m_rowsVersion;
    Rows& rows = *m_rows;
    // Rows are filtered only when filtering is switched on and there is a compiled filter or an
    // onFilterRecord event.
    const bool filtering = m_filtered && (m_filter || m_events.onFilterRecord);
    for (Row* row : sink.m_rows) {
        row->ordinal = ++rows.store->ordinals;
        // Appended rows go at the end of all and view, not where the order would put them.
        // Ordinals continue from the store's counter.
        rows.all.insert(rows.all.size(), row);
        const bool accepted = !filtering || acceptRow(*row);
        row->set(Row::InView, accepted);
        if (accepted) {
            rows.view.insert(rows.view.size(), row);
        }
        if (m_keyIndex) {
            m_keyIndex->insert(row->key, row);
        }
    }
    // The locate indexes do not know the new rows.
    m_locateIndexes.clear();
    // The sink's store moves into appended, so its arena lives as long as the rows that point into
    // it.
    rows.appended.push_back(std::move(sink.m_store));
    sink.m_rows.clear();
    // A data set that had no current row gets the first row as current.
    if (m_cursor < 0 && viewSize() > 0) {
        m_cursor = 0;
        m_bof = m_eof = false;
    }
    ++m_calcGeneration;
    notifyDataChange(nullptr);
}

// Example: the cursor is at 7 and the current row is gone after apply, with 5 rows left in view,
// so the cursor is clamped to 4. A current row that is still there is followed to its new index.
void DataSet::afterBulkWrite(const std::function<void()>& apply) {
    const Row* current = m_cursor >= 0 && m_cursor < viewSize() ? viewRow(m_cursor) : nullptr;
    const qint64 key = current ? current->key : 0;
    const int before = m_cursor;
    apply();
    m_database->wrotePost(this);
    const Row* still = current ? findByKey(key) : nullptr;
    const int at = still ? viewIndexOf(*still) : -1;
    m_cursor = viewSize() == 0 ? -1 : (at >= 0 ? at : std::clamp(before, 0, viewSize() - 1));
    m_bof = m_eof = viewSize() == 0;
    ++m_calcGeneration;
    notifyDataChange(nullptr);
}

// The given rows replace all; view takes those flagged InView in the same order. A count different
// from all means rows were left out, so the key index is dropped.
void DataSet::setRowOrder(const std::vector<Row*>& rows) {
    const Row* current = m_cursor >= 0 && m_cursor < viewSize() ? viewRow(m_cursor) : nullptr;
    std::vector<Row*> shown;
    shown.reserve(rows.size());
    for (Row* row : rows) {
        if (row->has(Row::InView)) {
            shown.push_back(row);
        }
    }
    if (rows.size() != m_rows->all.size()) {
        m_keyIndex.reset(); // rows left out are gone
    }
    m_rows->all.assign(rows);
    m_rows->view.assign(shown);
    // The locate arrays keep equal values in the order of the rows; the key index does not depend on it.
    m_locateIndexes.clear();
    const int at = current ? viewIndexOf(*current) : -1;
    // The cursor follows the current row; if it is no longer shown, the cursor goes to the first
    // row.
    m_cursor = shown.empty() ? -1 : std::max(at, 0);
    m_bof = shown.empty();
    m_eof = shown.empty();
    ++m_calcGeneration;
    notifyDataChange(nullptr);
}

void DataSet::dropRow(Row& row) {
    removeRow(&row);
}

size_t DataSet::rowCount() const {
    ensureRows();
    return m_rows->all.size();
}

DataSet::Row* DataSet::rowAt(size_t index) const {
    ensureRows();
    return m_rows->all.at(index);
}

// A binary search, by key when keyOrdered() and otherwise by lessRows; it gives the place where
// the row belongs in all.
size_t DataSet::rowIndex(const Row& row) const {
    if (keyOrdered()) {
        return m_rows->all.lowerBound(&row, [](const Row* a, const Row* b) { return a->key < b->key; });
    }
    return m_rows->all.lowerBound(&row, [this](const Row* a, const Row* b) { return lessRows(a, b); });
}

int DataSet::viewSize() const {
    ensureRows();
    return int(m_rows->view.size());
}

DataSet::Row* DataSet::viewRow(int index) const {
    ensureRows();
    return m_rows->view.at(size_t(index));
}

int DataSet::viewIndexOf(const Row& row) const {
    // The InView flag answers for hidden rows without a search. After the search, the slot must
    // hold this very row, else -1.
    if (!row.has(Row::InView)) {
        return -1;
    }
    const RowSequence<Row>& view = m_rows->view;
    const size_t at =
        keyOrdered() ? view.lowerBound(&row, [](const Row* a, const Row* b) { return a->key < b->key; })
                     : view.lowerBound(&row, [this](const Row* a, const Row* b) { return lessRows(a, b); });
    return at < view.size() && view.at(at) == &row ? int(at) : -1;
}

void DataSet::setState(DataSetState state) {
    // Only a real change of state is told to the sources.
    if (m_state == state) {
        return;
    }
    m_state = state;
    notifyStateChange();
}

// ---------------------------------------------------------------- open and close

void DataSet::open() {
    if (active()) {
        return;
    }
    if (!m_database || !m_database->isOpen()) {
        throw Error(m_name + QStringLiteral(": ") + message(msg::DatabaseNotOpen));
    }
    fire(m_events.beforeOpen, *this);
    checkBeforeOpen();
    RowSink columnsOnly;
    // In read-when-needed mode only the columns are read. The data set opens in Browse with no
    // current row, and afterScroll does not fire. When readColumns returns false, the full read
    // below runs instead.
    if (m_readWhenNeeded && readColumns(columnsOnly)) {
        const bool sameColumns = sameColumnsAs(m_columns, columnsOnly.m_columns);
        m_columns = std::move(columnsOnly.m_columns);
        bindFields(sameColumns);
        if (m_filtered) {
            compileFilter();
        }
        m_cursor = -1;
        m_bof = m_eof = true;
        m_unread = true;
        setState(DataSetState::Browse);
        fire(m_events.afterOpen, *this);
        return;
    }
    doOpen(false);
    fire(m_events.afterOpen, *this);
    // afterScroll fires only when there is a row to be on, or an insert in progress.
    if (!isEmpty()) {
        fire(m_events.afterScroll, *this);
    }
}

void DataSet::setReadWhenNeeded(bool later) {
    checkInactive("Lesen bei Bedarf setzen");
    m_readWhenNeeded = later;
}

void DataSet::readNow() {
    ensureRows();
}

// Returns true when nothing is left to read. Each call reads for up to budgetMs; the first call
// makes the sink and its trees. A failure drops the partial read and passes the exception on.
bool DataSet::readSome(int budgetMs) {
    if (!active() || !m_unread) {
        return true;
    }
    if (!m_partial) {
        m_partial = std::make_unique<RowSink>();
        m_partial->buildTrees();
    }
    bool complete = false;
    try {
        complete = readRowsInPart(*m_partial, QDeadlineTimer(budgetMs));
    } catch (...) {
        dropPartialRead();
        throw;
    }
    if (!complete) {
        return false;
    }
    // As a read at once: nothing is told, whoever asks next finds the rows there.
    std::unique_ptr<RowSink> sink = std::move(m_partial);
    // If adoptRows fails, the rows count as unread again. The sink is already gone, so the next
    // readSome starts a fresh read.
    m_unread = false;
    try {
        adoptRows(*sink, false, false);
    } catch (...) {
        m_unread = true;
        throw;
    }
    return true;
}

void DataSet::dropPartialRead() {
    if (m_partial) {
        m_partial.reset();
        partialReadDropped();
    }
}

// Only read rows can be forgotten. A pending edit is posted or cancelled first. The data set stays
// active with an empty store and m_unread set, so the next access reads again.
void DataSet::forgetRows() {
    if (!active() || m_unread) {
        return;
    }
    checkBrowseMode();
    resetLocateIndexes();
    m_rows->view.clear();
    m_rows->all.clear();
    m_rows->appended.clear();
    m_rows->store = std::make_unique<RowStore>();
    ++m_rowsVersion;
    ++m_calcGeneration;
    m_cursor = -1;
    m_bof = m_eof = true;
    m_unread = true;
    notifyDataChange(nullptr);
}

void DataSet::readDeferredRows() {
    // Nothing is told: whoever asks is about to read what is there now.
    m_unread = false;
    try {
        if (m_partial) {
            // The rest of a read in pieces, at once.
            std::unique_ptr<RowSink> sink = std::move(m_partial);
            // readRowsInPart returns false until the read is complete; with no deadline, each pass
            // reads on until it returns true.
            while (!readRowsInPart(*sink, QDeadlineTimer(QDeadlineTimer::Forever))) {
            }
            adoptRows(*sink, false, false);
        } else {
            doOpen(false, false);
        }
    } catch (...) {
        // On failure the rows count as unread again, and partialReadDropped runs whether or not a
        // read in pieces was under way.
        m_unread = true;
        partialReadDropped();
        throw;
    }
}

void DataSet::doOpen(bool keepPosition, bool notify) {
    RowSink sink;
    readRows(sink);
    adoptRows(sink, keepPosition, notify);
}

// The current row is remembered by key only when keepPosition is set. Example: the cursor was 12,
// the key is no longer found and 8 rows remain, so the cursor becomes 7.
void DataSet::adoptRows(RowSink& sink, bool keepPosition, bool notify) {
    const Row* current = m_cursor >= 0 && m_cursor < viewSize() ? viewRow(m_cursor) : nullptr;
    const qint64 keptKey = keepPosition && current ? current->key : 0;
    const int keptCursor = m_cursor;
    resetLocateIndexes();
    // The old rows go; the edit buffer keeps its own values.
    m_rows->view.clear();
    m_rows->all.clear();
    m_rows->appended.clear();
    const bool sameColumns = sameColumnsAs(m_columns, sink.m_columns);
    m_columns = std::move(sink.m_columns);
    ++m_rowsVersion;
    m_rows->store = std::move(sink.m_store);
    // The sink's trees are used only when they hold every row read; otherwise all takes the rows
    // in reading order.
    if (sink.m_trees && sink.m_trees->all.size() == sink.m_rows.size()) {
        m_rows->all.assign(sink.m_trees->all);
    } else {
        m_rows->all.assign(sink.m_rows);
    }
    try {
        bindFields(sameColumns);
        if (m_filtered) {
            compileFilter();
        }
        rebuildView(&sink);
    } catch (...) {
        m_rows->view.clear();
        m_rows->all.clear();
        m_rows->store = std::make_unique<RowStore>();
        m_cursor = -1;
        throw;
    }
    const int count = viewSize();
    m_cursor = count == 0 ? -1 : 0;
    if (keepPosition && count > 0) {
        const Row* kept = keptKey != 0 ? findByKey(keptKey) : nullptr;
        const int at = kept ? viewIndexOf(*kept) : -1;
        m_cursor = at >= 0 ? at : std::clamp(keptCursor, 0, count - 1);
    }
    // bof stays false when the position is kept, so an earlier move forward is not taken for a
    // fresh start.
    m_bof = !keepPosition || count == 0;
    m_eof = count == 0;
    m_stale = false;
    ++m_calcGeneration;
    // adoptRows also performs the first open, moving an inactive data set to Browse.
    if (m_state == DataSetState::Inactive) {
        setState(DataSetState::Browse);
    }
    if (notify) {
        notifyDataChange(nullptr);
    }
}

// Same count, and each column has the same name, declared type and primary-key flag. The value
// type is compared only where a type is declared: an expression column read once as integer and
// later as text still counts as the same.
bool DataSet::sameColumnsAs(const std::vector<Column>& before, const std::vector<Column>& now) {
    return std::equal(
        before.begin(), before.end(), now.begin(), now.end(), [](const Column& a, const Column& b) {
            // An expression's type comes from its rows; a column's from its declaration.
            return a.name == b.name && a.declaredType == b.declaredType &&
                   (b.declaredType.isEmpty() || a.type.type == b.type.type) && a.primaryKey == b.primaryKey;
        });
}

void DataSet::close() {
    if (!active()) {
        return;
    }
    // Steps in order: beforeClose, drop the edit and the indexes, end any partial read, free the
    // rows, go Inactive, then afterClosed and afterClose.
    fire(m_events.beforeClose, *this);
    // A pending edit is dropped: forms ask before they close a data set.
    dropEditBuffer();
    resetLocateIndexes();
    dropPartialRead();
    m_unread = false;
    m_rows->view.clear();
    m_rows->all.clear();
    m_rows->appended.clear();
    m_rows->store = std::make_unique<RowStore>();
    m_cursor = -1;
    m_bof = m_eof = true;
    setState(DataSetState::Inactive);
    afterClosed();
    fire(m_events.afterClose, *this);
}

void DataSet::setActive(bool active) {
    if (active) {
        open();
    } else {
        close();
    }
}

void DataSet::databaseGone() {
    close();
}

void DataSet::refresh() {
    // Rows never read are read once here. A pending edit is not posted or cancelled first, and the
    // position is not kept.
    if (active() && m_unread) {
        // Not read yet: read once, now.
        fire(m_events.beforeRefresh, *this);
        readDeferredRows();
        notifyDataChange(nullptr);
        fire(m_events.afterRefresh, *this);
        return;
    }
    checkActive();
    checkBrowseMode();
    fire(m_events.beforeRefresh, *this);
    // A pending edit is posted or cancelled first; the rows are then read again with the current
    // row kept by key.
    resync(true);
    fire(m_events.afterRefresh, *this);
}

void DataSet::resync(bool keepPosition) {
    // Rows not yet read are left alone; they are read fresh when first asked for.
    if (m_unread) {
        return;
    }
    doOpen(keepPosition);
}

void DataSet::afterRollback() {
    if (!active() || m_unread) {
        return;
    }
    // A reread would discard the edit's row, so it is deferred: m_stale makes post or cancel
    // reread afterwards.
    if (isEditing()) {
        m_stale = true;
        return;
    }
    resync(true);
}

void DataSet::reopenForMaster() {
    if (!active() || m_unread) {
        return;
    }
    checkBrowseMode();
    fire(m_events.beforeScroll, *this);
    // The position is not kept: after the master moves, the details start at their first row.
    doOpen(false);
    fire(m_events.afterScroll, *this);
}

// ---------------------------------------------------------------- navigation

bool DataSet::isEmpty() const {
    // An insert in progress counts as a row, so a data set with no rows but a new one is not
    // empty.
    return viewSize() == 0 && m_state != DataSetState::Insert;
}

int DataSet::recordCount() const {
    return viewSize();
}

int DataSet::recNo() const {
    ensureRows();
    // One-based; 0 while inserting or when there is no current row.
    if (m_state == DataSetState::Insert || m_cursor < 0) {
        return 0;
    }
    return m_cursor + 1;
}

void DataSet::first() {
    checkActive();
    checkBrowseMode();
    fire(m_events.beforeScroll, *this);
    m_cursor = viewSize() == 0 ? -1 : 0;
    // bof is set even with rows present; eof only when there are none.
    m_bof = true;
    m_eof = viewSize() == 0;
    notifyDataChange(nullptr);
    fire(m_events.afterScroll, *this);
}

void DataSet::last() {
    checkActive();
    checkBrowseMode();
    fire(m_events.beforeScroll, *this);
    m_cursor = viewSize() - 1;
    m_eof = true;
    m_bof = viewSize() == 0;
    notifyDataChange(nullptr);
    fire(m_events.afterScroll, *this);
}

void DataSet::next() {
    moveBy(1);
}

void DataSet::prior() {
    moveBy(-1);
}

// Returns how far the cursor actually moved. Example: with 10 rows and the cursor at 8, moveBy(5)
// stops at 9, sets eof and returns 1. At eof, moveBy(1) moves nothing, yet both scroll events
// still fire.
int DataSet::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    fire(m_events.beforeScroll, *this);
    int moved = 0;
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = m_eof = false;
        const int count = viewSize();
        if (count == 0) {
            m_bof = m_eof = true;
        } else {
            int target = m_cursor + distance;
            if (target >= count) {
                target = count - 1;
                m_eof = true;
            }
            if (target < 0) {
                target = 0;
                m_bof = true;
            }
            moved = target - m_cursor;
            m_cursor = target;
        }
        if (moved != 0) {
            notifyDataChange(nullptr);
        }
    }
    fire(m_events.afterScroll, *this);
    return moved;
}

// Example: 0 goes to the first row and 99 with 10 rows to the last. With no rows nothing happens
// and no event fires.
void DataSet::setRecNo(int recNo) {
    checkActive();
    checkBrowseMode();
    if (viewSize() == 0) {
        return;
    }
    scrollTo(std::clamp(recNo, 1, viewSize()) - 1);
}

void DataSet::scrollTo(int viewIndex) {
    fire(m_events.beforeScroll, *this);
    // The index is taken as given; setRecNo clamps it first.
    m_cursor = viewIndex;
    m_bof = m_eof = false;
    notifyDataChange(nullptr);
    fire(m_events.afterScroll, *this);
}

// ---------------------------------------------------------------- editing

bool DataSet::editingAfterWriteBack() {
    checkActive();
    if (!isEditing()) {
        return false;
    }
    // Editing controls write their pending text into the fields now. A handler may end the edit
    // meanwhile, hence the second isEditing().
    notifyUpdateData();
    return isEditing();
}

void DataSet::checkBrowseMode() {
    if (!editingAfterWriteBack()) {
        return;
    }
    // A modified record is posted and an unmodified one cancelled, so moving on never keeps an
    // open edit.
    if (m_modified) {
        post();
    } else {
        cancel();
    }
}

void DataSet::insert() {
    beginInsert(false);
}

void DataSet::append() {
    beginInsert(true);
}

void DataSet::beginInsert(bool append) {
    checkActive();
    checkBrowseMode();
    if (!canModify()) {
        throw Error(message(msg::DataSetReadOnly, m_name));
    }
    fire(m_events.beforeInsert, *this);
    fire(m_events.beforeScroll, *this);
    m_cursorBeforeInsert = m_cursor;
    // Example: with 5 rows and the cursor at 2, display row 2 becomes the new record and rows 2 to
    // 4 show as 3 to 5. An append, or a data set with no current row, puts it after the last row.
    m_insertAt = append || m_cursor < 0 ? viewSize() : m_cursor;
    m_edit = std::make_unique<Row>();
    m_editValues.assign(m_columns.size(), QVariant());
    m_editRow = nullptr;
    // m_assigned records which columns were set, so post knows what to write.
    m_assigned.assign(m_columns.size(), false);
    m_modified = false;
    setState(DataSetState::Insert);
    try {
        initNewRecord();
        fire(m_events.onNewRecord, *this);
    } catch (...) {
        // The new record never existed: back to where the data set was.
        dropEditBuffer();
        m_cursor = m_cursorBeforeInsert;
        setState(DataSetState::Browse);
        notifyDataChange(nullptr);
        throw;
    }
    // What onNewRecord set are defaults, not the user's changes.
    m_modified = false;
    notifyDataChange(nullptr);
    fire(m_events.afterInsert, *this);
    fire(m_events.afterScroll, *this);
}

void DataSet::edit() {
    checkActive();
    if (isEditing()) {
        return;
    }
    // With no row to edit, edit() starts an insert instead.
    if (viewSize() == 0) {
        insert();
        return;
    }
    if (!canModify()) {
        throw Error(message(msg::DataSetReadOnly, m_name));
    }
    fire(m_events.beforeEdit, *this);
    Row* row = viewRow(m_cursor);
    for (;;) {
        try {
            if (!rereadRow(*row)) {
                // Gone on another computer: take it out of the view and say so.
                removeRow(row);
                m_cursor = viewSize() == 0 ? -1 : std::min(m_cursor, viewSize() - 1);
                m_bof = m_eof = viewSize() == 0;
                notifyDataChange(nullptr);
                throw Error(changedElsewhereMessage());
            }
            break;
        } catch (const Error& error) {
            // Retrying re-reads the row at the current cursor, which may differ after the removal
            // above; with no rows left the error passes on.
            if (retryAfter(*this, m_events.onEditError, error) && m_cursor >= 0) {
                row = viewRow(m_cursor);
                continue;
            }
            throw;
        }
    }
    // The re-read may have moved the row in the order.
    m_cursor = std::max(0, viewIndexOf(*row));
    m_edit = std::make_unique<Row>();
    m_edit->key = row->key;
    // The edit row copies the row's values and keeps its key, and m_editRow points at the stored
    // row that post updates.
    m_editValues = rowValues(*row);
    m_editRow = row;
    m_assigned.assign(m_columns.size(), false);
    m_modified = false;
    setState(DataSetState::Edit);
    notifyDataChange(nullptr);
    fire(m_events.afterEdit, *this);
}

void DataSet::post() {
    if (!editingAfterWriteBack()) {
        return;
    }
    fire(m_events.beforePost, *this);
    if (!isEditing()) {
        return; // cancelled inside beforePost
    }
    for (Field* field : m_fieldList) {
        // Only data fields are checked, and auto-increment columns are skipped, since the database
        // fills them.
        if (field->required() && field->kind() == FieldKind::Data && field->type() != FieldType::AutoInc &&
            field->m_column >= 0 && m_editValues[size_t(field->m_column)].isNull()) {
            throw Error(message(msg::ValueRequired, field->displayLabel()));
        }
    }
    const bool inserting = m_state == DataSetState::Insert;
    Row* written = nullptr;
    for (;;) {
        try {
            Transaction transaction(*m_database);
            std::vector<QVariant> values;
            if (inserting) {
                const qint64 key = writeInsert(m_editValues, m_assigned);
                // The row is read back by its new key to take values the database filled in; if it
                // cannot be read, the edit values stand in.
                if (!readRowByKey(key, &values)) {
                    values = m_editValues;
                }
                transaction.commit();
                CellEncoder encoder;
                encoder.begin();
                for (const QVariant& value : values) {
                    encoder.addValue(value);
                }
                const CellEncoder::Block block = encoder.finish(m_rows->store->arena);
                // The new row is made only after the commit, so a failed insert leaves no row
                // behind.
                written = m_rows->store->add();
                written->key = key;
                written->cells = block.data;
                written->set(Row::Wide, block.wide);
            } else {
                Row& row = *m_editRow;
                std::vector<bool> changed(m_columns.size(), false);
                bool any = false;
                for (size_t i = 0; i < m_columns.size(); ++i) {
                    // Only assigned columns whose value really differs are written: setting a
                    // title to the text it already has writes nothing.
                    changed[i] = m_assigned[i] && m_editValues[i] != rowValue(row, int(i));
                    any = any || changed[i];
                }
                if (any) {
                    writeUpdate(row, m_editValues, changed);
                    if (!readRowByKey(row.key, &values)) {
                        values = m_editValues;
                    }
                    transaction.commit();
                    setRowValues(row, values);
                } else {
                    // With nothing changed nothing is written, but the transaction still ends with
                    // a commit.
                    transaction.commit();
                }
                written = &row;
            }
            break;
        } catch (const Error& error) {
            // The error event may retry the whole write in a new transaction, as long as the edit
            // is still open.
            if (retryAfter(*this, m_events.onPostError, error) && isEditing()) {
                continue;
            }
            throw;
        }
    }
    m_database->wrotePost(this);
    afterRowWritten(written, inserting);
    dropEditBuffer();
    // afterRowWritten placed an inserted row in view, so an insert finds its new row here.
    m_cursor = viewIndexOf(*written);
    m_bof = m_eof = false;
    setState(DataSetState::Browse);
    if (m_stale) {
        // A rollback during the edit deferred its reread to this point.
        resync(true);
    }
    notifyDataChange(nullptr);
    fire(m_events.afterPost, *this);
}

// Every written row gets its calculated values cleared and its key indexed. A new row also goes
// into the built locate indexes and into all and view, after any equal rows.
void DataSet::afterRowWritten(Row* row, bool inserted) {
    ++m_rowsVersion;
    row->calc.reset();
    if (m_keyIndex) {
        m_keyIndex->insert(row->key, row);
    }
    if (inserted) {
        for (const auto& index : m_locateIndexes) {
            if (index->built) {
                index->add(locateHash(cellOf(*row, index->column), index->folded), row);
            }
        }
        // A new row joins the view where its order puts it, whatever the filter says,
        // so the user sees what he saved.
        const auto less = [this](const Row* a, const Row* b) { return lessRows(a, b); };
        m_rows->all.insert(m_rows->all.upperBound(row, less), row);
        m_rows->view.insert(m_rows->view.upperBound(row, less), row);
        row->set(Row::InView, true);
    }
}

// Removes the row from view and all, clears its InView flag and drops it from the key index. Its
// cells stay in the store. All locate indexes are discarded rather than edited.
void DataSet::removeRow(Row* row) {
    ++m_rowsVersion;
    const auto less = [this](const Row* a, const Row* b) { return lessRows(a, b); };
    const int shown = viewIndexOf(*row);
    if (shown >= 0) {
        m_rows->view.erase(size_t(shown));
    }
    const size_t at = m_rows->all.lowerBound(row, less);
    if (at < m_rows->all.size() && m_rows->all.at(at) == row) {
        m_rows->all.erase(at);
    }
    row->set(Row::InView, false);
    if (m_keyIndex) {
        m_keyIndex->remove(row->key);
    }
    // Buckets could still point at the row.
    m_locateIndexes.clear();
}

void DataSet::cancel() {
    checkActive();
    if (!isEditing()) {
        return;
    }
    // beforeCancel may end the edit itself, so isEditing() is asked again.
    fire(m_events.beforeCancel, *this);
    if (!isEditing()) {
        return;
    }
    const bool inserting = m_state == DataSetState::Insert;
    dropEditBuffer();
    if (inserting) {
        // An insert goes back to the row that was current before it, clamped to the rows there
        // are.
        m_cursor = viewSize() == 0 ? -1 : std::clamp(m_cursorBeforeInsert, 0, viewSize() - 1);
    }
    m_bof = m_eof = viewSize() == 0;
    setState(DataSetState::Browse);
    if (m_stale) {
        resync(true);
    }
    notifyDataChange(nullptr);
    fire(m_events.afterCancel, *this);
}

void DataSet::dropEditBuffer() {
    m_edit.reset();
    m_editValues.clear();
    m_editRow = nullptr;
    m_assigned.clear();
    m_modified = false;
    // -1 marks that there is no insert position.
    m_insertAt = -1;
}

void DataSet::remove() {
    checkActive();
    // Deleting a record that is being inserted just cancels it.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (viewSize() == 0) {
        throw Error(message(msg::NothingToDelete, m_name));
    }
    if (!canModify()) {
        throw Error(message(msg::DataSetReadOnly, m_name));
    }
    fire(m_events.beforeDelete, *this);
    fire(m_events.beforeScroll, *this);
    // While editing, the row being edited is deleted; otherwise the current row.
    Row* row = m_editRow ? m_editRow : viewRow(m_cursor);
    for (;;) {
        try {
            Transaction transaction(*m_database);
            writeDelete(*row);
            transaction.commit();
            break;
        } catch (const Error& error) {
            // retryAfter either returns true or throws, so the loop ends by break or by an
            // exception.
            if (retryAfter(*this, m_events.onDeleteError, error)) {
                continue;
            }
        }
    }
    m_database->wrotePost(this);
    const int shown = viewIndexOf(*row);
    const int position = shown >= 0 ? shown : m_cursor;
    dropEditBuffer();
    removeRow(row);
    // The cursor keeps its index, clamped: deleting the last of 5 rows at index 4 leaves the
    // cursor at 3.
    m_cursor = viewSize() == 0 ? -1 : std::min(position, viewSize() - 1);
    m_bof = m_eof = viewSize() == 0;
    setState(DataSetState::Browse);
    notifyDataChange(nullptr);
    fire(m_events.afterDelete, *this);
    fire(m_events.afterScroll, *this);
}

void DataSet::writeUpdate(Row&, const std::vector<QVariant>&, const std::vector<bool>&) {
    // The base data set writes nothing; a subclass that can write overrides these three.
    throw Error(message(msg::DataSetReadOnly, m_name));
}

qint64 DataSet::writeInsert(const std::vector<QVariant>&, const std::vector<bool>&) {
    throw Error(message(msg::DataSetReadOnly, m_name));
}

void DataSet::writeDelete(Row&) {
    throw Error(message(msg::DataSetReadOnly, m_name));
}

int DataSet::compareRows(const Row& a, const Row& b) const {
    // The base order is by key alone.
    return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
}

// ---------------------------------------------------------------- data sources

void DataSet::registerSource(DataSource* source) {
    // Registering the same source twice keeps one entry.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end()) {
        m_sources.push_back(source);
    }
}

void DataSet::unregisterSource(DataSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void DataSet::notifyDataChange(Field* field) {
    // A null field means the whole record changed, so calculated values start a new generation.
    if (!field) {
        ++m_calcGeneration;
    }
    // While controls are disabled the change is only remembered.
    if (m_disableCount > 0) {
        m_pendingDataChange = true;
        return;
    }
    // The loop runs over a copy, since a handler may register or unregister sources while it runs.
    const std::vector<DataSource*> sources = m_sources;
    for (DataSource* source : sources) {
        source->sendDataChange(field);
    }
}

void DataSet::notifyStateChange() {
    if (m_disableCount > 0) {
        return;
    }
    const std::vector<DataSource*> sources = m_sources;
    for (DataSource* source : sources) {
        source->sendStateChange();
    }
}

void DataSet::notifyUpdateData() {
    if (m_disableCount > 0) {
        return;
    }
    const std::vector<DataSource*> sources = m_sources;
    for (DataSource* source : sources) {
        source->sendUpdateData();
    }
}

void DataSet::disableControls() {
    // Calls nest: only the outermost one remembers the state.
    if (m_disableCount++ == 0) {
        m_stateWhenDisabled = m_state;
        m_pendingDataChange = false;
    }
}

void DataSet::enableControls() {
    // Unmatched calls are ignored. The outermost one tells a state change if there was one and,
    // for an active data set, always a data change.
    if (m_disableCount == 0) {
        return;
    }
    if (--m_disableCount > 0) {
        return;
    }
    if (m_state != m_stateWhenDisabled) {
        notifyStateChange();
    }
    if (active()) {
        notifyDataChange(nullptr);
    }
    m_pendingDataChange = false;
}

size_t DataSet::rowMemory() const {
    const Rows& rows = *m_rows;
    // An estimate of the memory the rows take: the stores, both sequences, the key index and the
    // locate arrays' capacity.
    size_t bytes = rows.store->bytes() + rows.all.bytes() + rows.view.bytes();
    for (const auto& store : rows.appended) {
        bytes += store->bytes();
    }
    if (m_keyIndex) {
        bytes += m_keyIndex->bytes();
    }
    for (const auto& index : m_locateIndexes) {
        bytes += (index->rows.capacity() + index->added.capacity()) * sizeof(LocateIndex::Entry);
    }
    return bytes;
}

// ---------------------------------------------------------------- grid rows

int DataSet::displayRowCount() const {
    return viewSize() + (m_state == DataSetState::Insert ? 1 : 0);
}

int DataSet::displayCurrentRow() const {
    ensureRows();
    return m_state == DataSetState::Insert ? m_insertAt : m_cursor;
}

// Example: with an insert at position 2 among 5 rows, display row 2 is the edit row and display
// row 3 is view row 2. In Edit state, the cursor's row shows the edit buffer.
const DataSet::Row* DataSet::displayRow(int row) const {
    if (row < 0 || row >= displayRowCount()) {
        return nullptr;
    }
    if (m_state == DataSetState::Insert) {
        if (row == m_insertAt) {
            return m_edit.get();
        }
        if (row > m_insertAt) {
            --row;
        }
    }
    if (m_state == DataSetState::Edit && row == m_cursor) {
        return m_edit.get();
    }
    return viewRow(row);
}

QVariant DataSet::displayValue(int row, const Field* field) const {
    const Row* target = displayRow(row);
    if (!target || !field) {
        return {};
    }
    // While the scope lasts, m_override names the target row and the field's value is read then;
    // the cursor does not move.
    ReadOverride scope(m_override, target);
    return field->value();
}

QString DataSet::displayText(int row, const Field* field) const {
    const Row* target = displayRow(row);
    if (!target || !field) {
        return {};
    }
    ReadOverride scope(m_override, target);
    return field->displayText();
}

} // namespace kolvu::db
