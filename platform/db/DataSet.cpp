#include "platform/db/DataSet.h"

#include "platform/db/DataSetPrivate.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace kolvu::db {

namespace {

void fire(const DataSet::Event& event, DataSet& dataSet) {
    if (event) {
        event(dataSet);
    }
}

// Inside a catch block: lets the error event decide. Returns true to retry,
// else throws Abort or rethrows the Error.
bool retryAfter(DataSet& dataSet, const DataSet::ErrorEvent& event, const Error& error) {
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

QVariant CellReader::read(sqlite3_stmt* statement, int column, int slot) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        Last& last = m_last[size_t(slot)];
        if (size <= 32) {
            if (!last.value.isNull() && last.bytes.size() == size_t(size) &&
                std::memcmp(last.bytes.data(), text, size_t(size)) == 0) {
                return last.value;
            }
            last.bytes.assign(text, size_t(size));
            last.value = QString::fromUtf8(text, size);
            return last.value;
        }
        return QString::fromUtf8(text, size);
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QByteArray(data, sqlite3_column_bytes(statement, column));
    }
    default:
        return {};
    }
}

DataSet::DataSet() = default;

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
        throw Error(QStringLiteral("%1: Die Datenmenge ist nicht geöffnet.").arg(m_name));
    }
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

const std::vector<QVariant>& DataSet::rowValues(const Row& row) {
    return row.values;
}

void DataSet::setRowValues(Row& row, std::vector<QVariant> values) {
    row.values = std::move(values);
    row.calcGeneration = 0;
}

std::unique_ptr<DataSet::Row> DataSet::makeRow(qint64 key, std::vector<QVariant> values) {
    auto row = std::make_unique<Row>();
    row->key = key;
    row->values = std::move(values);
    return row;
}

void DataSet::setState(DataSetState state) {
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
        throw Error(QStringLiteral("%1: Die Datenbank ist nicht geöffnet.").arg(m_name));
    }
    fire(m_events.beforeOpen, *this);
    checkBeforeOpen();
    doOpen(false);
    fire(m_events.afterOpen, *this);
    if (!isEmpty()) {
        fire(m_events.afterScroll, *this);
    }
}

void DataSet::doOpen(bool keepPosition) {
    const qint64 keptKey =
        keepPosition && m_cursor >= 0 && m_cursor < int(m_view.size()) ? m_view[size_t(m_cursor)]->key : 0;
    const int keptCursor = m_cursor;
    ReadResult result = readRows();
    resetLocateIndexes();
    // The view points into the old rows: it goes before they do.
    m_view.clear();
    m_columns = std::move(result.columns);
    m_rows = std::move(result.rows);
    try {
        bindFields();
        if (m_filtered) {
            compileFilter();
        }
        rebuildView();
    } catch (...) {
        m_rows.clear();
        m_view.clear();
        m_cursor = -1;
        throw;
    }
    m_cursor = m_view.empty() ? -1 : 0;
    if (keepPosition && !m_view.empty()) {
        Row* kept = keptKey != 0 ? findByKey(keptKey) : nullptr;
        m_cursor =
            kept && kept->viewPos >= 0 ? kept->viewPos : std::clamp(keptCursor, 0, int(m_view.size()) - 1);
    }
    m_bof = !keepPosition || m_view.empty();
    m_eof = m_view.empty();
    m_stale = false;
    ++m_calcGeneration;
    if (m_state == DataSetState::Inactive) {
        setState(DataSetState::Browse);
    }
    notifyDataChange(nullptr);
}

void DataSet::close() {
    if (!active()) {
        return;
    }
    fire(m_events.beforeClose, *this);
    // A pending edit is dropped: forms ask before they close a data set.
    dropEditBuffer();
    resetLocateIndexes();
    m_view.clear();
    m_rows.clear();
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
    checkActive();
    checkBrowseMode();
    fire(m_events.beforeRefresh, *this);
    resync(true);
    fire(m_events.afterRefresh, *this);
}

void DataSet::resync(bool keepPosition) {
    doOpen(keepPosition);
}

bool DataSet::reorderRows(const std::vector<qint64>& keys) {
    if (m_stale || isEditing() || keys.size() != m_rows.size()) {
        return false;
    }
    std::unordered_map<qint64, size_t> positions;
    positions.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        positions.emplace(m_rows[i]->key, i);
    }
    std::vector<size_t> order;
    order.reserve(keys.size());
    std::vector<bool> taken(m_rows.size(), false);
    for (const qint64 key : keys) {
        const auto it = positions.find(key);
        if (it == positions.end() || taken[it->second]) {
            return false;
        }
        taken[it->second] = true;
        order.push_back(it->second);
    }
    const qint64 keptKey = m_cursor >= 0 && m_cursor < int(m_view.size()) ? m_view[size_t(m_cursor)]->key : 0;
    std::vector<std::unique_ptr<Row>> rows;
    rows.reserve(m_rows.size());
    for (const size_t i : order) {
        rows.push_back(std::move(m_rows[i]));
    }
    // The view points into the rows: it is rebuilt over them in their new order.
    m_rows = std::move(rows);
    rebuildView();
    const Row* kept = keptKey != 0 ? findByKey(keptKey) : nullptr;
    if (kept && kept->viewPos >= 0) {
        m_cursor = kept->viewPos;
    }
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    notifyDataChange(nullptr);
    return true;
}

void DataSet::afterRollback() {
    if (!active()) {
        return;
    }
    if (isEditing()) {
        m_stale = true;
        return;
    }
    resync(true);
}

void DataSet::reopenForMaster() {
    if (!active()) {
        return;
    }
    checkBrowseMode();
    fire(m_events.beforeScroll, *this);
    doOpen(false);
    fire(m_events.afterScroll, *this);
}

// ---------------------------------------------------------------- navigation

bool DataSet::isEmpty() const {
    return m_view.empty() && m_state != DataSetState::Insert;
}

int DataSet::recordCount() const {
    return int(m_view.size());
}

int DataSet::recNo() const {
    if (m_state == DataSetState::Insert || m_cursor < 0) {
        return 0;
    }
    return m_cursor + 1;
}

void DataSet::first() {
    checkActive();
    checkBrowseMode();
    fire(m_events.beforeScroll, *this);
    m_cursor = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notifyDataChange(nullptr);
    fire(m_events.afterScroll, *this);
}

void DataSet::last() {
    checkActive();
    checkBrowseMode();
    fire(m_events.beforeScroll, *this);
    m_cursor = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.empty();
    notifyDataChange(nullptr);
    fire(m_events.afterScroll, *this);
}

void DataSet::next() {
    moveBy(1);
}

void DataSet::prior() {
    moveBy(-1);
}

int DataSet::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    fire(m_events.beforeScroll, *this);
    int moved = 0;
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = m_eof = false;
        if (m_view.empty()) {
            m_bof = m_eof = true;
        } else {
            int target = m_cursor + distance;
            if (target >= int(m_view.size())) {
                target = int(m_view.size()) - 1;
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

void DataSet::setRecNo(int recNo) {
    checkActive();
    checkBrowseMode();
    if (m_view.empty()) {
        return;
    }
    scrollTo(std::clamp(recNo, 1, int(m_view.size())) - 1);
}

void DataSet::scrollTo(int viewIndex) {
    fire(m_events.beforeScroll, *this);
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
    notifyUpdateData();
    return isEditing();
}

void DataSet::checkBrowseMode() {
    if (!editingAfterWriteBack()) {
        return;
    }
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
        throw Error(QStringLiteral("%1: Die Datenmenge kann nicht geändert werden.").arg(m_name));
    }
    fire(m_events.beforeInsert, *this);
    fire(m_events.beforeScroll, *this);
    m_cursorBeforeInsert = m_cursor;
    m_insertAt = append || m_cursor < 0 ? int(m_view.size()) : m_cursor;
    m_edit = makeRow(0, std::vector<QVariant>(m_columns.size()));
    m_editRow = nullptr;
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
    if (m_view.empty()) {
        insert();
        return;
    }
    if (!canModify()) {
        throw Error(QStringLiteral("%1: Die Datenmenge kann nicht geändert werden.").arg(m_name));
    }
    fire(m_events.beforeEdit, *this);
    Row* row = m_view[size_t(m_cursor)];
    for (;;) {
        try {
            if (!rereadRow(*row)) {
                // Gone on another computer: take it out of the view and say so.
                removeRow(row);
                m_cursor = m_view.empty() ? -1 : std::min(m_cursor, int(m_view.size()) - 1);
                m_bof = m_eof = m_view.empty();
                notifyDataChange(nullptr);
                throw Error(changedElsewhereMessage());
            }
            break;
        } catch (const Error& error) {
            if (retryAfter(*this, m_events.onEditError, error) && m_cursor >= 0) {
                row = m_view[size_t(m_cursor)];
                continue;
            }
            throw;
        }
    }
    row->calcGeneration = 0;
    m_edit = makeRow(row->key, row->values);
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
        if (field->required() && field->kind() == FieldKind::Data && field->type() != FieldType::AutoInc &&
            field->m_column >= 0 && m_edit->values[size_t(field->m_column)].isNull()) {
            throw Error(QStringLiteral("Feld '%1' muss einen Wert haben.").arg(field->displayLabel()));
        }
    }
    const bool inserting = m_state == DataSetState::Insert;
    Row* written = nullptr;
    for (;;) {
        try {
            Transaction transaction(*m_database);
            std::vector<QVariant> values;
            if (inserting) {
                const qint64 key = writeInsert(m_edit->values, m_assigned);
                if (!readRowByKey(key, &values)) {
                    values = m_edit->values;
                }
                transaction.commit();
                auto row = makeRow(key, std::move(values));
                written = row.get();
                const auto position = std::upper_bound(
                    m_rows.begin(), m_rows.end(), written,
                    [this](const Row* a, const std::unique_ptr<Row>& b) { return compareRows(*a, *b) < 0; });
                m_rows.insert(position, std::move(row));
            } else {
                Row& row = *m_editRow;
                std::vector<bool> changed(m_columns.size(), false);
                bool any = false;
                for (size_t i = 0; i < m_columns.size(); ++i) {
                    changed[i] = m_assigned[i] && m_edit->values[i] != row.values[i];
                    any = any || changed[i];
                }
                if (any) {
                    writeUpdate(row, m_edit->values, changed);
                    if (!readRowByKey(row.key, &values)) {
                        values = m_edit->values;
                    }
                    transaction.commit();
                    row.values = std::move(values);
                } else {
                    transaction.commit();
                }
                written = &row;
            }
            break;
        } catch (const Error& error) {
            if (retryAfter(*this, m_events.onPostError, error) && isEditing()) {
                continue;
            }
            throw;
        }
    }
    m_database->wrotePost(this);
    afterRowWritten(written, inserting);
    dropEditBuffer();
    settleViewPositions();
    m_cursor = written->viewPos;
    m_bof = m_eof = false;
    setState(DataSetState::Browse);
    if (m_stale) {
        resync(true);
    }
    notifyDataChange(nullptr);
    fire(m_events.afterPost, *this);
}

void DataSet::afterRowWritten(Row* row, bool inserted) {
    row->calcGeneration = 0;
    if (m_keyIndex) {
        m_keyIndex->rows.insert(row->key, row);
    }
    for (const auto& index : m_locateIndexes) {
        if (index->built) {
            index->add(locateHash(row->values[size_t(index->column)], index->folded), row);
        }
    }
    if (inserted) {
        // A new row joins the view where its order puts it, whatever the filter says,
        // so the user sees what he saved.
        const auto position =
            std::upper_bound(m_view.begin(), m_view.end(), row,
                             [this](const Row* a, const Row* b) { return compareRows(*a, *b) < 0; });
        const size_t at = size_t(position - m_view.begin());
        m_view.insert(position, row);
        row->viewPos = int(at);
        renumberView(at + 1);
    } else {
        placeRow(row);
    }
}

// Moves an edited row to where the order now puts it (in the rows and the view).
void DataSet::placeRow(Row* row) {
    const auto inRows =
        std::find_if(m_rows.begin(), m_rows.end(), [row](const auto& r) { return r.get() == row; });
    if (inRows == m_rows.end()) {
        return;
    }
    // Most changes leave the order as it was (a bulk change of thousands of
    // rows): then the rows and the view, an ordered part of them, stay.
    const bool afterPrevious = inRows == m_rows.begin() || compareRows(**std::prev(inRows), *row) < 0;
    const bool beforeNext = std::next(inRows) == m_rows.end() || compareRows(*row, **std::next(inRows)) < 0;
    if (afterPrevious && beforeNext) {
        return;
    }
    settleViewPositions();
    std::unique_ptr<Row> owned = std::move(*inRows);
    m_rows.erase(inRows);
    const auto rowsAt = std::upper_bound(
        m_rows.begin(), m_rows.end(), row,
        [this](const Row* a, const std::unique_ptr<Row>& b) { return compareRows(*a, *b) < 0; });
    m_rows.insert(rowsAt, std::move(owned));
    if (row->viewPos < 0) {
        return;
    }
    const size_t oldPos = size_t(row->viewPos);
    m_view.erase(m_view.begin() + std::ptrdiff_t(oldPos));
    const auto viewAt =
        std::upper_bound(m_view.begin(), m_view.end(), row,
                         [this](const Row* a, const Row* b) { return compareRows(*a, *b) < 0; });
    const size_t newPos = size_t(viewAt - m_view.begin());
    m_view.insert(viewAt, row);
    renumberView(std::min(oldPos, newPos));
}

void DataSet::removeRow(Row* row) {
    if (row->viewPos >= 0) {
        const size_t pos = size_t(viewPosition(*row));
        m_view.erase(m_view.begin() + std::ptrdiff_t(pos));
        renumberView(pos);
    }
    if (m_keyIndex) {
        m_keyIndex->rows.remove(row->key);
    }
    // Buckets could still point at the row.
    m_locateIndexes.clear();
    const auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [row](const auto& r) { return r.get() == row; });
    if (it != m_rows.end()) {
        m_rows.erase(it);
    }
}

void DataSet::renumberView(size_t from) {
    m_renumberFrom = std::min(m_renumberFrom, from);
}

int DataSet::viewPosition(const Row& row) const {
    // Out of the view is -1 at once; positions before the first one to renumber hold.
    if (row.viewPos >= 0 && size_t(row.viewPos) >= m_renumberFrom) {
        settleViewPositions();
    }
    return row.viewPos;
}

int DataSet::positionOf(const Bookmark& bookmark) const {
    const Row* row = bookmark.valid && active() ? findByKey(bookmark.key) : nullptr;
    return row ? viewPosition(*row) : -1;
}

void DataSet::settleViewPositions() const {
    for (size_t i = m_renumberFrom; i < m_view.size(); ++i) {
        m_view[i]->viewPos = int(i);
    }
    m_renumberFrom = SIZE_MAX;
}

void DataSet::cancel() {
    checkActive();
    if (!isEditing()) {
        return;
    }
    fire(m_events.beforeCancel, *this);
    if (!isEditing()) {
        return;
    }
    const bool inserting = m_state == DataSetState::Insert;
    dropEditBuffer();
    if (inserting) {
        m_cursor = m_view.empty() ? -1 : std::clamp(m_cursorBeforeInsert, 0, int(m_view.size()) - 1);
    }
    m_bof = m_eof = m_view.empty();
    setState(DataSetState::Browse);
    if (m_stale) {
        resync(true);
    }
    notifyDataChange(nullptr);
    fire(m_events.afterCancel, *this);
}

void DataSet::dropEditBuffer() {
    m_edit.reset();
    m_editRow = nullptr;
    m_assigned.clear();
    m_modified = false;
    m_insertAt = -1;
}

void DataSet::remove() {
    checkActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_view.empty()) {
        throw Error(
            QStringLiteral("%1: Die Datenmenge ist leer, es gibt keinen Datensatz zum Löschen.").arg(m_name));
    }
    if (!canModify()) {
        throw Error(QStringLiteral("%1: Die Datenmenge kann nicht geändert werden.").arg(m_name));
    }
    fire(m_events.beforeDelete, *this);
    fire(m_events.beforeScroll, *this);
    Row* row = m_editRow ? m_editRow : m_view[size_t(m_cursor)];
    for (;;) {
        try {
            Transaction transaction(*m_database);
            writeDelete(*row);
            transaction.commit();
            break;
        } catch (const Error& error) {
            if (retryAfter(*this, m_events.onDeleteError, error)) {
                continue;
            }
        }
    }
    m_database->wrotePost(this);
    const int position = row->viewPos >= 0 ? viewPosition(*row) : m_cursor;
    dropEditBuffer();
    removeRow(row);
    m_cursor = m_view.empty() ? -1 : std::min(position, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.empty();
    setState(DataSetState::Browse);
    notifyDataChange(nullptr);
    fire(m_events.afterDelete, *this);
    fire(m_events.afterScroll, *this);
}

void DataSet::writeUpdate(Row&, const std::vector<QVariant>&, const std::vector<bool>&) {
    throw Error(QStringLiteral("%1: Die Datenmenge kann nicht geändert werden.").arg(m_name));
}

qint64 DataSet::writeInsert(const std::vector<QVariant>&, const std::vector<bool>&) {
    throw Error(QStringLiteral("%1: Die Datenmenge kann nicht geändert werden.").arg(m_name));
}

void DataSet::writeDelete(Row&) {
    throw Error(QStringLiteral("%1: Die Datenmenge kann nicht geändert werden.").arg(m_name));
}

int DataSet::compareRows(const Row& a, const Row& b) const {
    return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0);
}

// ---------------------------------------------------------------- data sources

void DataSet::registerSource(DataSource* source) {
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end()) {
        m_sources.push_back(source);
    }
}

void DataSet::unregisterSource(DataSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

void DataSet::notifyDataChange(Field* field) {
    if (!field) {
        ++m_calcGeneration;
    }
    if (m_disableCount > 0) {
        m_pendingDataChange = true;
        return;
    }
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
    if (m_disableCount++ == 0) {
        m_stateWhenDisabled = m_state;
        m_pendingDataChange = false;
    }
}

void DataSet::enableControls() {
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

// ---------------------------------------------------------------- grid rows

int DataSet::displayRowCount() const {
    return int(m_view.size()) + (m_state == DataSetState::Insert ? 1 : 0);
}

int DataSet::displayCurrentRow() const {
    return m_state == DataSetState::Insert ? m_insertAt : m_cursor;
}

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
    return m_view[size_t(row)];
}

QVariant DataSet::displayValue(int row, const Field* field) const {
    const Row* target = displayRow(row);
    if (!target || !field) {
        return {};
    }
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
