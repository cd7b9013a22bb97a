#pragma once
// DataSet: the cursor over rows that tables and queries share, with their
// states, event order, fields, filter, locate and bookmarks.
//
// Event order (each Before* may throw Abort to refuse silently, or Error):
//   open      beforeOpen, [read], afterOpen, afterScroll (when not empty)
//   close     beforeClose, [close], afterClose       (a pending edit is discarded)
//   insert    [post/drop pending edit], beforeInsert, beforeScroll, onNewRecord,
//             afterInsert, afterScroll    (an error in onNewRecord returns to browse)
//   edit      beforeEdit, [re-read the row], afterEdit; nothing in edit/insert state;
//             on an empty set edit() inserts
//   post      [controls write back], beforePost, [write, commit], afterPost;
//             cancel() inside beforePost ends the post silently; an Abort leaves
//             the record in edit/insert state; a write error goes to onPostError
//   cancel    beforeCancel, [drop], afterCancel
//   remove    beforeDelete, beforeScroll, [delete], afterDelete, afterScroll; a
//             failed delete goes to onDeleteError; in insert state remove() cancels
//   scroll    [post or drop pending edit], beforeScroll, [move], afterScroll
//             (first, last, next, prior, moveBy, setRecNo, locate, gotoBookmark)
//   refresh   [post or drop pending edit], beforeRefresh, [re-read], afterRefresh
// "Post or drop": a modified record is posted, an unmodified one (nothing
// assigned after onNewRecord or edit) is cancelled, new rows are thus dropped.
//
// A posted row moves to where the order puts it and stays in the view even
// when the filter would now hide it (until the next filtering or refresh).
// Lookup fields search the whole lookup data set, whatever its filter.
// Calculated and lookup values are computed when first read after a change.

#include "platform/db/Errors.h"
#include "platform/db/Field.h"
#include "platform/db/Handler.h"
#include "platform/db/Values.h"

#include <QDeadlineTimer>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_value;

namespace kolvu::db {

class Database;
class DataSource;
class FilterExpression;
struct CellView;
class CellEncoder;
class CellArena;

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class LocateOption {
    CaseInsensitive = 0x1,
    PartialKey = 0x2, // the field's text begins with the value
};
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

enum class FilterOption {
    CaseInsensitive = 0x1,
    NoPartialCompare = 0x2, // a trailing "*" in a constant is no prefix wildcard
};
Q_DECLARE_FLAGS(FilterOptions, FilterOption)

// What onPostError/onDeleteError/onEditError decide.
enum class ErrorAction {
    Fail,  // the Error reaches the caller (the default)
    Abort, // the operation ends silently (the handler has shown its message)
    Retry, // try the operation again
};

// One row's cells of the columns a StoredFilter names (in its order), as the file stores them.
class StoredCells {
public:
    bool isNull(int i) const;
    bool isText(int i) const;
    bool isInteger(int i) const;
    // A number's value (a real one cut to a whole one); 0 for anything else.
    qint64 integer(int i) const;
    // A text's UTF-8 bytes; empty for anything else.
    QByteArrayView utf8(int i) const;
    // A text; a number written out (a whole one in decimal); empty for NULL.
    QString text(int i) const;

private:
    friend class DataSet;
    friend class Table;
    StoredCells(const CellView* cells, int count) : m_cells(cells), m_count(count) {}
    // The cells of a row's block, found when asked for (`columns`: the block's column of each).
    StoredCells(const unsigned char* block, bool wide, int blockColumns, const int* columns, int count)
        : m_cells(nullptr), m_count(count), m_block(block), m_wide(wide), m_blockColumns(blockColumns),
          m_columns(columns) {}
    CellView cell(int i) const;
    const CellView* m_cells;
    int m_count;
    const unsigned char* m_block = nullptr;
    bool m_wide = false;
    int m_blockColumns = 0;
    const int* m_columns = nullptr;
};

// A record filter that reads stored columns alone, judged on their cells: in
// memory for the rows read, and by the file, in one statement, for the rows of
// a paged table not read yet, so that a search need not read them. Together
// with the filter expression and onFilterRecord: all must accept a row.
struct StoredFilter {
    QStringList columns; // the cells it gets, in this order
    std::function<bool(const StoredCells&)> accepts;
    // Asked at each filtering: false when the filter would keep every row (it is then left out).
    std::function<bool()> inForce;
    explicit operator bool() const { return bool(accepts); }
};

// A key-based position: survives deletes of other rows and refresh.
struct Bookmark {
    qint64 key = 0;
    bool valid = false;
    bool operator==(const Bookmark& other) const = default;
};

class DataSet {
public:
    // Each event takes one listener by assignment and more by add() (Handler.h).
    using Event = Handler<void(DataSet&)>;
    using ErrorEvent = Handler<void(DataSet&, const Error&, ErrorAction&)>;
    using FilterEvent = Handler<bool(DataSet&)>; // true: accept the record

    struct Events {
        Event beforeOpen, afterOpen, beforeClose, afterClose;
        Event beforeInsert, afterInsert, onNewRecord;
        Event beforeEdit, afterEdit;
        Event beforePost, afterPost;
        Event beforeCancel, afterCancel;
        Event beforeDelete, afterDelete;
        Event beforeScroll, afterScroll;
        Event beforeRefresh, afterRefresh;
        Event onCalcFields; // sets the calculated fields of the record it is on
        ErrorEvent onPostError, onDeleteError, onEditError;
        FilterEvent onFilterRecord; // together with the filter text: both must accept
    };

    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;
    virtual ~DataSet();

    // The component name used in messages ("tblBuch").
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    Database* database() const { return m_database; }
    void setDatabase(Database* database); // while closed
    Events& events() { return m_events; }

    // Opening and state.
    void open();
    void close();
    void setActive(bool active);
    bool active() const { return m_state != DataSetState::Inactive; }
    // With this set (while closed), an open binds the fields and reads the rows
    // only when something first needs them (a move, a value, a count, a search,
    // an edit) or readNow() is called: a data set opened for the whole run
    // costs nothing until it is used.
    bool readWhenNeeded() const { return m_readWhenNeeded; }
    void setReadWhenNeeded(bool later);
    // Whether the open's rows are read.
    bool rowsRead() const { return active() && !m_unread; }
    void readNow();
    // Reads the rows of such an open a piece at a time, each call for about
    // budgetMs (the window stays usable between the pieces); true once every
    // row is read, and then they are what a read at once would have given.
    // Whatever needs the rows meanwhile reads the rest at once.
    bool readSome(int budgetMs);
    // Lets the rows read go (in browse state): they are read again, as they are
    // then, when something first needs them, as after an open with
    // readWhenNeeded; the cursor starts at the first row again. Whoever changed
    // many rows by statements need not read them all at once.
    void forgetRows();
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // Something was assigned since edit()/insert() (values set by onNewRecord do not count).
    bool modified() const { return m_modified; }
    virtual bool canModify() const { return false; }

    // Fields. Declare calculated, lookup and typed data fields while closed.
    const std::vector<Field*>& fields() const { return m_fieldList; }
    int fieldCount() const { return int(m_fieldList.size()); }
    Field* findField(const QString& name) const;   // ignores case; nullptr when absent
    Field& fieldByName(const QString& name) const; // Error when absent
    Field& field(int index) const { return *m_fieldList.at(size_t(index)); }
    // A data field declared ahead (display label, size, a type for an expression column).
    Field* addDataField(const QString& name, FieldType type = FieldType::Unknown, int size = 0);
    Field* addCalculatedField(const QString& name, FieldType type, int size = 0);
    Field* addLookupField(const QString& name, FieldType type, int size, const QString& keyFields,
                          DataSet* lookupDataSet, const QString& lookupKeyFields,
                          const QString& lookupResultField);
    // When false, only declared data fields are created (a query with persistent fields).
    void setAutoFields(bool autoFields) { m_autoFields = autoFields; }
    bool autoFields() const { return m_autoFields; }
    // Values of several fields ("A;B"): a QVariantList, one field: its value.
    QVariant fieldValues(const QString& fieldNames) const;

    // Navigation over the filtered view.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // rows actually moved
    bool bof() const {
        ensureRows();
        return m_bof;
    }
    bool eof() const {
        ensureRows();
        return m_eof;
    }
    bool isEmpty() const;
    int recordCount() const; // rows of the filtered view
    int recNo() const;       // 1-based position in the view; 0 when empty or inserting
    void setRecNo(int recNo);

    // Editing.
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void remove(); // Delete
    // Posts a modified record, drops an unmodified one (what moving away does).
    void checkBrowseMode();
    // Re-reads the rows, keeping the cursor on the same key when it still exists.
    void refresh();

    // Searching.
    // keyFields "A;B"; values a single value or a QVariantList. Moves to the
    // first matching row of the view; false (and no move) when none matches.
    bool locate(const QString& keyFields, const QVariant& values, LocateOptions options = {});
    // The resultFields' values ("X" or "X;Y") of the first matching row of the
    // view, without moving; a null QVariant when none matches.
    QVariant lookup(const QString& keyFields, const QVariant& values, const QString& resultFields);

    // Bookmarks.
    Bookmark bookmark() const;
    bool bookmarkValid(const Bookmark& bookmark) const; // the row exists in the view
    bool gotoBookmark(const Bookmark& bookmark);        // false (no move) when it does not
    int positionOf(const Bookmark& bookmark) const;     // its row's place in the view, -1 when none

    // Filter: the expression (FilterExpression.h) and onFilterRecord.
    const QString& filter() const { return m_filterText; }
    void setFilter(const QString& text); // parsed when filtering; Error on bad syntax
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered); // re-filters and goes to the first row
    FilterOptions filterOptions() const { return m_filterOptions; }
    void setFilterOptions(FilterOptions options);
    // Filters the rows anew (as filtering off and on again) and goes first.
    void refilter();
    // The record filter over stored columns; a change takes effect with the next filtering (refilter()).
    const StoredFilter& storedFilter() const { return m_storedFilter; }
    void setStoredFilter(StoredFilter filter);
    // Whether the stored filter keeps the current record (true without one).
    bool storedFilterAccepts() const;

    // Data-aware controls.
    void disableControls();
    void enableControls(); // the data sources hear once when the count reaches 0
    bool controlsDisabled() const { return m_disableCount > 0; }

    // The memory the rows read take: their cells, the rows, their orders and indexes.
    size_t rowMemory() const;

    // Rows as a grid shows them: the view plus the new record while inserting.
    int displayRowCount() const;
    int displayCurrentRow() const; // -1 when empty
    QVariant displayValue(int row, const Field* field) const;
    QString displayText(int row, const Field* field) const;

    // A row of the data set (opaque outside the engine).
    struct Row;

protected:
    struct Column {
        QString name;
        QString declaredType;
        ColumnType type;
        bool primaryKey = false;
        QString collation; // for ordering; empty = BINARY
    };
    // Receives the columns and rows of a read (DataSetPrivate.h).
    class RowSink;

    DataSet();

    // What tables and queries supply.
    virtual void readRows(RowSink& sink) = 0; // open and refresh: the rows in view order
    // An open whose rows are read later: the columns alone; false when only a read gives them.
    virtual bool readColumns(RowSink& sink) { return false; }
    // The read of readRows in pieces: reads on into the sink until the
    // deadline and returns true once it holds every row in view order (a
    // call with a deadline that never passes reads them all). The sink is the
    // same from the first call to the last; partialReadDropped() says that the
    // rows read so far are given up (a close, a new order that they cannot take).
    virtual bool readRowsInPart(RowSink& sink, const QDeadlineTimer& until) {
        readRows(sink);
        return true;
    }
    virtual void partialReadDropped() {}
    virtual bool rereadRow(Row& row) { return true; } // before an edit: false = row gone
    virtual void writeUpdate(Row& row, const std::vector<QVariant>& values, const std::vector<bool>& changed);
    virtual qint64 writeInsert(const std::vector<QVariant>& values, const std::vector<bool>& assigned);
    virtual void writeDelete(Row& row);
    // After a write: the row's stored values as the database now holds them.
    virtual bool readRowByKey(qint64 key, std::vector<QVariant>* values) { return false; }
    // Compares two rows in the order of the view (for placing posted rows);
    // rows with different keys never compare equal.
    virtual int compareRows(const Row& a, const Row& b) const;
    // The rows are in the order of their keys (a key is then found by a binary search).
    virtual bool keyOrdered() const { return false; }
    // The keys of the rows that hold the stored value in the column now, found
    // through an index of the file; nullopt when there is no such index.
    virtual std::optional<std::vector<qint64>> keysHolding(int column, const QVariant& value) const {
        return std::nullopt;
    }
    // Paged rows: reads the cells of the rows around `row` (at least its own).
    virtual void loadPage(Row& row) {}
    // Paged rows: reads the cells of these rows (not read yet), in few reads.
    virtual void loadRows(const std::vector<Row*>& rows) {}
    // Paged rows: reads the cells of every row not read yet, in one pass over the file.
    virtual void loadUnreadRows() {}
    // Paged rows: the columns a row not read yet holds (empty: none, or the rows are not paged).
    virtual std::vector<bool> columnsHeldUnread() const { return {}; }
    // Paged rows: the keys of the rows whose stored values the filter
    // expression (when there is one) and the stored filter (when it is set,
    // its cells at `storedColumns`) keep, asked of the file (rows not read yet
    // hold what the file holds); nullopt when the rows are not paged or the
    // file cannot evaluate the filter.
    virtual std::optional<std::vector<qint64>> keysKeptByFile(const FilterExpression* expression,
                                                              const StoredFilter* stored,
                                                              const std::vector<int>& storedColumns,
                                                              bool caseInsensitive, bool partialCompare) {
        return std::nullopt;
    }
    virtual void checkBeforeOpen() {}
    virtual void afterClosed() {}
    // Fills a new record before onNewRecord (a detail table's link fields).
    virtual void initNewRecord() {}

    // For subclasses.
    // Reads the rows of an open made with readWhenNeeded, once.
    void ensureRows() const {
        if (m_unread) {
            const_cast<DataSet*>(this)->readDeferredRows();
        }
    }
    void checkActive() const;
    void checkInactive(const char* what) const;
    // The same columns by name and type (the fields can stay bound).
    static bool sameColumnsAs(const std::vector<Column>& before, const std::vector<Column>& now);
    const std::vector<Column>& columns() const { return m_columns; }
    static qint64 rowKey(const Row& row);
    static quint32 rowOrdinal(const Row& row);
    // The stored values of a row as read (a paged row is read first).
    QVariant rowValue(const Row& row, int column) const;
    // A cell as the row holds it, without reading a paged row (its order columns are there).
    CellView storedCell(const Row& row, int column) const;
    std::vector<QVariant> rowValues(const Row& row) const;
    // Whether the row's cells equal those of the statement's current row from
    // column `first` on, or SQL values (one per column).
    bool rowEquals(const Row& row, sqlite3_stmt* statement, int first) const;
    bool rowEquals(const Row& row, sqlite3_value** values) const;
    // Replaces a row's values (keeping the rows in order).
    void setRowValues(Row& row, const std::vector<QVariant>& values);
    void setRowCells(Row& row, sqlite3_stmt* statement, int first);
    void setRowCells(Row& row, const CellEncoder& encoder); // a cell per column
    // Adds rows read after the open at the end of the rows, and of the view as the
    // filter decides; the cursor stays. The sink's rows must have this set's columns.
    void appendRows(RowSink& sink);
    bool hasRowWithKey(qint64 key) const { return findByKey(key) != nullptr; }
    Row* rowWithKey(qint64 key) const { return findByKey(key); }
    // Bulk work written past the data set: runs `apply` (which replaces cells and
    // drops rows), keeps the cursor on its row where that is still there, and
    // tells the controls once.
    void afterBulkWrite(const std::function<void()>& apply);
    // Puts the rows in a new order (the rows of the view follow it; rows left
    // out are gone); the cursor stays on its row. The order must be the one
    // compareRows() now gives.
    void setRowOrder(const std::vector<Row*>& rows);
    // Takes a row deleted in bulk out of the rows and the view.
    void dropRow(Row& row);
    // Paged rows: gives a row all its cells (where it stands in the order stays);
    // without an encoder the row is gone and reads as NULL but for its order columns.
    void completeRow(Row& row, const CellEncoder* encoder);
    // Paged rows: the rows in the order of the view, and whether a row has all its cells.
    size_t rowCount() const;
    Row* rowAt(size_t index) const;
    size_t rowIndex(const Row& row) const;
    static bool rowLoaded(const Row& row);
    // Master-detail: record changes of the master source reach masterRecordChanged().
    DataSource* master() const { return m_master; }
    void setMaster(DataSource* source);
    virtual void masterRecordChanged() {}
    // Re-reads after the master moved (queries and detail tables): no close and open events.
    void reopenForMaster();
    // Re-reads the rows without events, keeping the cursor on the same key when asked.
    void resync(bool keepPosition);
    // A read in pieces under way gives up what it read and begins again at its next piece.
    void dropPartialRead();
    bool partialReadBegun() const { return m_partial != nullptr; }
    // Tells the data sources about a change (nullptr: the whole record).
    void notifyDataChange(Field* field);
    void notifyStateChange();
    void markStale() { m_stale = true; }
    // Changes whenever a row is read, written, added, dropped or gets other cells.
    quint64 rowsVersion() const { return m_rowsVersion; }

private:
    friend class Field;
    friend class DataSource;
    friend class Database;
    struct Filter;
    struct LocateIndex;
    struct KeyIndex;
    struct Rows;

    void setState(DataSetState state);
    void readDeferredRows();
    // Lets the controls write their pending text; false when not (or no longer) editing.
    bool editingAfterWriteBack();
    void doOpen(bool keepPosition, bool notify = true);
    // The rows of a read take the place of those before.
    void adoptRows(RowSink& sink, bool keepPosition, bool notify);
    // sameColumns: the read gave the columns of the read before, by name and type.
    void bindFields(bool sameColumns);
    void retypeExpressionColumns();
    // builtBy: the read whose rows the view takes; the trees it built serve an unfiltered view.
    void rebuildView(RowSink* builtBy = nullptr);
    void filterUnreadRows();
    bool acceptRow(Row& row);
    bool storedAccepts(const Row& row, const std::vector<int>& columns, std::vector<CellView>& cells) const;
    // Whether the filter can judge the rows not read yet by the cells they hold.
    bool filterHeldInMemory() const;
    std::vector<int> storedFilterColumns() const;
    void resetLocateIndexes();
    void beginInsert(bool append);
    void dropEditBuffer();
    void afterRowWritten(Row* row, bool inserted);
    void removeRow(Row* row);
    // Moves a row whose cells change to where its new cells put it (in the rows and the view).
    void replaceCells(Row& row, const unsigned char* cells, bool wide);
    void scrollTo(int viewIndex);
    void compileFilter();
    Row* findByKey(qint64 key) const;
    // The position of a row of the view.
    int viewIndexOf(const Row& row) const;
    Row* viewRow(int index) const;
    int viewSize() const;
    Row* findRow(const QString& keyFields, const QVariant& values, LocateOptions options,
                 bool wholeSet) const;
    const Row* displayRow(int row) const;
    QVariant valuesOfRow(const Row& row, const QString& fieldNames) const;
    void registerSource(DataSource* source);
    void unregisterSource(DataSource* source);
    void notifyUpdateData();
    void databaseGone();
    void afterRollback();
    bool lessRows(const Row* a, const Row* b) const { return compareRows(*a, *b) < 0; }

    // Field access.
    const Row* readRow() const; // the record fields read now; nullptr when none
    // The stored value of the field in the record read now.
    QVariant storedOf(const Field& field) const;
    bool storedIsNull(const Field& field) const;
    // Text stored in the field: decoded into scratch (nullptr when the value is no text).
    const QString* storedText(const Field& field, QString& scratch) const;
    // An integer stored in the field (false when the value is no integer).
    bool storedInteger(const Field& field, qint64* value) const;
    QVariant oldStoredOf(const Field& field) const;
    void assign(Field& field, const QVariant& stored);
    void ensureCalculated(const Row& row) const;
    // The cell of a data field's column in a row (a paged row is read first).
    CellView cellOf(const Row& row, int column) const;
    QVariant lookupFieldValue(const Field& field, const Row& row) const;
    QVariant lookupInWholeSet(const QString& keyFields, const QVariant& values,
                              const QString& resultField) const;

    QString m_name;
    Database* m_database = nullptr;
    Events m_events;
    DataSetState m_state = DataSetState::Inactive;

    std::vector<std::unique_ptr<Field>> m_fieldStore;
    std::vector<Field*> m_fieldList;
    std::vector<Column> m_columns;
    bool m_autoFields = true;
    int m_calcSlots = 0;
    bool m_fieldsBound = false; // the fields stand on m_columns; a new field unbinds them

    std::unique_ptr<Rows> m_rows; // every row read and the filtered view, both in order
    int m_cursor = -1;            // position in the view
    bool m_bof = true;
    bool m_eof = true;

    std::unique_ptr<Row> m_edit;        // the edit buffer in edit and insert state
    std::vector<QVariant> m_editValues; // its values
    Row* m_editRow = nullptr;           // the row being edited (edit state)
    int m_insertAt = -1;                // view index the new record is shown at
    int m_cursorBeforeInsert = -1;
    std::vector<bool> m_assigned; // per column: assigned since edit/insert
    bool m_modified = false;
    bool m_inNewRecord = false;
    bool m_stale = false;
    bool m_readWhenNeeded = false;
    quint64 m_rowsVersion = 0;
    bool m_unread = false;              // open, its rows not read yet
    std::unique_ptr<RowSink> m_partial; // the rows of a read in pieces so far

    mutable const Row* m_override = nullptr; // the row fields read during filter and calc
    mutable bool m_calculating = false;
    mutable quint64 m_calcGeneration = 1;

    QString m_filterText;
    bool m_filtered = false;
    FilterOptions m_filterOptions;
    std::unique_ptr<Filter> m_filter;
    StoredFilter m_storedFilter;

    mutable std::vector<std::unique_ptr<LocateIndex>> m_locateIndexes;
    mutable std::unique_ptr<KeyIndex> m_keyIndex;

    int m_disableCount = 0;
    bool m_pendingDataChange = false;
    DataSetState m_stateWhenDisabled = DataSetState::Inactive;
    std::vector<DataSource*> m_sources;
    DataSource* m_master = nullptr;
};

} // namespace kolvu::db

Q_DECLARE_OPERATORS_FOR_FLAGS(kolvu::db::LocateOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(kolvu::db::FilterOptions)
