/*
 * Adapts a data set, reached through a DataSource, to a Qt table model: columns are resolved into
 * field pointers by resolve(), the row count is the set's display row count, and cells are read
 * from the set only when the view asks. The source's dataChanged and stateChanged signals drive
 * updates: a changed field repaints the current row, a record change resyncs rows, and a state
 * change resets the model only when the set or its resolved columns differ. m_resolvedFor records
 * which set the cached fields belong to, and fieldAt() returns nothing once it no longer matches.
 * Bookmarks of other rows come from an AutoInc key field checked lazily against the current
 * bookmark.
 */
#include "platform/ui/data/DataSetModel.h"

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/data/DataActions.h"

namespace kolvu::ui {

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSource(db::DataSource* source) {
    if (m_source) {
        // Every connection from the old source is dropped, so its signals no longer reach this
        // model after the switch.
        disconnect(m_source, nullptr, this, nullptr);
    }
    m_source = source;
    if (source) {
        connect(source, &db::DataSource::dataChanged, this, &DataSetModel::sourceDataChanged);
        connect(source, &db::DataSource::stateChanged, this, &DataSetModel::sourceStateChanged);
    }
    // A full reset, since columns, fields and row count may all change with the source.
    beginResetModel();
    resolve();
    endResetModel();
    emit recordChanged();
}

db::DataSet* DataSetModel::dataSet() const {
    return m_source ? m_source->dataSet() : nullptr;
}

void DataSetModel::computeColumns(QList<GridColumn>* columns, std::vector<db::Field*>* fields) const {
    db::DataSet* set = dataSet();
    const bool open = set && set->active();
    // Default columns are rebuilt from the set's visible fields; explicit columns keep their list
    // and only their fields are looked up again. With the set closed, default columns are empty
    // and explicit ones map to nullptr.
    if (m_default) {
        columns->clear();
        if (open) {
            for (db::Field* f : set->fields()) {
                if (f->visible()) {
                    *columns << GridColumn{f->name(), {}, -1, true};
                }
            }
        }
    }
    fields->clear();
    for (const GridColumn& column : *columns) {
        fields->push_back(open ? set->findField(column.fieldName) : nullptr);
    }
}

void DataSetModel::resolve() {
    db::DataSet* set = dataSet();
    // Remembering the set lets fieldAt() and the signal handlers notice when the source now points
    // at another set whose fields these pointers are not; the key field is cleared for the same
    // reason.
    m_resolvedFor = set;
    m_keyChecked = false;
    m_keyField = nullptr;
    computeColumns(&m_columns, &m_fields);
    // The row count is cached because the view must be told through begin/end calls before it
    // changes; syncRows() keeps it in step.
    m_rows = set && set->active() ? set->displayRowCount() : 0;
    m_markedRow = set && set->active() ? set->displayCurrentRow() : -1;
}

void DataSetModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    // An empty list switches back to the default columns.
    m_default = columns.isEmpty();
    m_columns = columns;
    resolve();
    endResetModel();
}

void DataSetModel::setColumnTitle(int column, const QString& title) {
    if (column < 0 || column >= m_columns.size()) {
        return;
    }
    // A title set by hand turns default columns off, so a later state change keeps this list
    // instead of rebuilding it from the fields.
    m_default = false;
    m_columns[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::setColumnWidth(int column, int width) {
    // The width is only stored, with no signal; it also turns default columns off.
    if (column >= 0 && column < m_columns.size() && m_columns[column].width != width) {
        m_default = false;
        m_columns[column].width = width;
    }
}

void DataSetModel::moveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= m_columns.size() || to >= m_columns.size() || from == to) {
        return;
    }
    // Goes through setColumns(), which resets the model; the list is non-empty, so default columns
    // end here too.
    QList<GridColumn> columns = m_columns;
    columns.move(from, to);
    setColumns(columns);
}

db::Field* DataSetModel::fieldAt(int column) const {
    db::DataSet* set = dataSet();
    // Checking m_resolvedFor covers a source switched to another set before the state change has
    // resolved the columns again.
    if (column < 0 || column >= int(m_fields.size()) || set != m_resolvedFor || !set || !set->active()) {
        return nullptr;
    }
    return m_fields[size_t(column)];
}

QString DataSetModel::titleOf(int column) const {
    if (column < 0 || column >= m_columns.size()) {
        return {};
    }
    if (!m_columns[column].title.isEmpty()) {
        return m_columns[column].title;
    }
    if (db::Field* f = fieldAt(column)) {
        return f->displayLabel();
    }
    return m_columns[column].fieldName;
}

bool DataSetModel::isEditable() const {
    db::DataSet* set = dataSet();
    return m_editable && set && set->canModify();
}

bool DataSetModel::canEditColumn(int column) const {
    db::Field* f = fieldAt(column);
    // Only plain data fields that are writable and neither auto-incremented nor blobs can be
    // edited, and only while the grid and the data set allow editing.
    return isEditable() && f && !f->readOnly() && f->kind() == db::FieldKind::Data &&
           f->type() != db::FieldType::AutoInc && f->type() != db::FieldType::Blob;
}

void DataSetModel::findKeyField() const {
    if (m_keyChecked) {
        return;
    }
    db::DataSet* set = dataSet();
    // Without a browsed, non-empty set there is no current row to compare against, so m_keyChecked
    // stays false and the next call tries again.
    if (!set || !set->active() || set->state() != db::DataSetState::Browse || set->isEmpty()) {
        return; // told at a later change, once there is a row to compare
    }
    m_keyChecked = true;
    m_keyField = nullptr;
    for (db::Field* f : set->fields()) {
        if (f->type() == db::FieldType::AutoInc && f->kind() == db::FieldKind::Data) {
            m_keyField = f;
            break;
        }
    }
    // The key field stands for the bookmark only when the engine's keys are its values.
    const db::Bookmark here = set->bookmark();
    // Example: a current bookmark key of 42 with the AutoInc field reading 42 makes the key
    // usable; a bookmark key of 7 against a field value of 42 means bookmarks follow something
    // else, and only the current row can be told.
    m_keyUsable = m_keyField && here.valid && !m_keyField->isNull() && here.key == m_keyField->asLargeInt();
}

bool DataSetModel::bookmarksKnown() const {
    findKeyField();
    return m_keyUsable;
}

db::Bookmark DataSetModel::bookmarkAt(int row) const {
    db::DataSet* set = dataSet();
    if (!set || !set->active() || row < 0 || row >= set->displayRowCount()) {
        return {};
    }
    if (row == set->displayCurrentRow()) {
        // A new record in insert state has no bookmark yet, so it gets an invalid one.
        return set->state() == db::DataSetState::Insert ? db::Bookmark{} : set->bookmark();
    }
    findKeyField();
    if (!m_keyUsable) {
        return {};
    }
    // The key is read for the row without moving the data set.
    const QVariant key = set->displayValue(row, m_keyField);
    if (key.isNull()) {
        return {};
    }
    return db::Bookmark{key.toLongLong(), true};
}

int DataSetModel::rowOf(const db::Bookmark& bookmark) const {
    db::DataSet* set = dataSet();
    if (!bookmark.valid || !set || !set->active()) {
        return -1;
    }
    // In insert state the current display row is the new record, so the set's bookmark does not
    // stand for it and the scan below is used.
    if (set->state() != db::DataSetState::Insert && set->bookmark() == bookmark) {
        return set->displayCurrentRow();
    }
    findKeyField();
    if (!m_keyUsable) {
        return -1;
    }
    const int rows = set->displayRowCount();
    // A linear scan over every display row, comparing non-null keys with the bookmark's key.
    for (int r = 0; r < rows; ++r) {
        const QVariant key = set->displayValue(r, m_keyField);
        if (!key.isNull() && key.toLongLong() == bookmark.key) {
            return r;
        }
    }
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    db::Field* f = fieldAt(index.column());
    db::DataSet* set = dataSet();
    // While the data set's controls are disabled the row count may be behind.
    if (!f || !set || index.row() >= set->displayRowCount()) {
        return {};
    }
    try {
        switch (role) {
        case Qt::DisplayRole:
            return set->displayText(index.row(), f);
        case Qt::EditRole:
            // The current row edits the field's own string, other rows show their display text.
            return index.row() == set->displayCurrentRow() ? f->asString() : set->displayText(index.row(), f);
        case Qt::TextAlignmentRole:
            if (db::isIntegerType(f->type()) || db::isFloatType(f->type())) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            }
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
        }
    } catch (const std::exception&) {
        return {}; // a failing display hook must not break painting
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        return titleOf(section);
    }
    db::DataSet* set = dataSet();
    // Only the current row gets a mark; every other row header is empty.
    if (!set || !set->active() || section != set->displayCurrentRow()) {
        return QString();
    }
    switch (set->state()) {
    case db::DataSetState::Insert:
        return QStringLiteral("*");
    case db::DataSetState::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("▶");
    }
}

bool DataSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    // Only horizontal titles may be set, in display or edit role, and only for existing columns.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= m_columns.size()) {
        return false;
    }
    setColumnTitle(section, value.toString());
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (canEditColumn(index.column())) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    db::DataSet* set = dataSet();
    db::Field* f = fieldAt(index.column());
    if (role != Qt::EditRole || !f || !set || index.row() != set->displayCurrentRow() ||
        !canEditColumn(index.column())) {
        return false;
    }
    const QString text = value.toString();
    // An unchanged value while browsing succeeds without calling edit(), so closing an editor that
    // changed nothing does not put the set into edit state.
    if (!set->isEditing() && text == f->asString()) {
        return true; // nothing changed: stay in browse state
    }
    return runDataAction([&] {
        // A refused edit() ends the work through db::abort(), which runDataAction treats as
        // silent: false, with nothing shown.
        if (!m_source->edit()) {
            db::abort();
        }
        f->setText(text);
    });
}

void DataSetModel::sourceDataChanged(db::Field* field) {
    // The source now points at another set; handled like a state change, which resolves the
    // columns again.
    if (dataSet() != m_resolvedFor) {
        sourceStateChanged();
        return;
    }
    // A field means one value of the current record changed, so only that row repaints; nullptr
    // means the record or the rows changed.
    if (field) {
        const int row = dataSet() ? dataSet()->displayCurrentRow() : -1;
        if (row >= 0 && row < m_rows && !m_columns.isEmpty()) {
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
        }
    } else {
        syncRows();
    }
    emit recordChanged();
}

void DataSetModel::sourceStateChanged() {
    QList<GridColumn> columns = m_columns;
    std::vector<db::Field*> fields;
    computeColumns(&columns, &fields);
    // Only opening, closing or another data set changes the columns; edit and
    // post keep them (and with them the widths and an open editor).
    if (dataSet() != m_resolvedFor || columns != m_columns || fields != m_fields) {
        beginResetModel();
        resolve();
        endResetModel();
    } else {
        // Edit or post may change the current row's key, so the key field is checked again on its
        // next use.
        m_keyChecked = false;
        syncRows();
    }
    emit recordChanged();
}

// Follows the row count with inserts and removals at the end, not a reset, so
// the view keeps its column widths, scroll position and editor.
void DataSetModel::syncRows() {
    db::DataSet* set = dataSet();
    const int rows = set && set->active() ? set->displayRowCount() : 0;
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    if (m_rows > 0 && !m_columns.isEmpty()) {
        // Every cell is reported changed, since the record change may reach any row.
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    }
    // Only the rows whose mark changes: the whole header would cost a pass over every row.
    const int marked = set && set->active() ? set->displayCurrentRow() : -1;
    // The row that loses the mark and the one that gains it are both refreshed: moving from row 3
    // to row 4 updates headers 3 and 4.
    for (int row : {m_markedRow, marked}) {
        if (row >= 0 && row < m_rows) {
            emit headerDataChanged(Qt::Vertical, row, row);
        }
    }
    m_markedRow = marked;
}

} // namespace kolvu::ui
