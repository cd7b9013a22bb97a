#pragma once
// DataSet: the cursor over rows that tables and queries share, with the
// original's states, event order, fields, filter, locate and bookmarks.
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
#include "platform/db/Values.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kolvu::db {

class Database;
class DataSource;
class FilterExpression;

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

// A key-based position: survives deletes of other rows and refresh.
struct Bookmark {
    qint64 key = 0;
    bool valid = false;
    bool operator==(const Bookmark& other) const = default;
};

class DataSet {
public:
    using Event = std::function<void(DataSet&)>;
    using ErrorEvent = std::function<void(DataSet&, const Error&, ErrorAction&)>;
    using FilterEvent = std::function<bool(DataSet&)>; // true: accept the record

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
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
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
    void remove(); // the original's Delete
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

    // Filter: the expression (the original's filter syntax) and onFilterRecord.
    const QString& filter() const { return m_filterText; }
    void setFilter(const QString& text); // parsed when filtering; Error on bad syntax
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered); // re-filters and goes to the first row
    FilterOptions filterOptions() const { return m_filterOptions; }
    void setFilterOptions(FilterOptions options);
    // Filters the rows anew (the original's filtering off and on) and goes first.
    void refilter();

    // Data-aware controls.
    void disableControls();
    void enableControls(); // the data sources hear once when the count reaches 0
    bool controlsDisabled() const { return m_disableCount > 0; }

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
    struct ReadResult {
        std::vector<Column> columns;
        std::vector<std::unique_ptr<Row>> rows; // in view order
    };

    DataSet();

    // What tables and queries supply.
    virtual ReadResult readRows() = 0;                // open and refresh
    virtual bool rereadRow(Row& row) { return true; } // before an edit: false = row gone
    virtual void writeUpdate(Row& row, const std::vector<QVariant>& values, const std::vector<bool>& changed);
    virtual qint64 writeInsert(const std::vector<QVariant>& values, const std::vector<bool>& assigned);
    virtual void writeDelete(Row& row);
    // After a write: the row's stored values as the database now holds them.
    virtual bool readRowByKey(qint64 key, std::vector<QVariant>* values) { return false; }
    // Compares two rows in the order of the view (for placing posted rows).
    virtual int compareRows(const Row& a, const Row& b) const;
    virtual void checkBeforeOpen() {}
    virtual void afterClosed() {}
    // Fills a new record before onNewRecord (a detail table's link fields).
    virtual void initNewRecord() {}

    // For subclasses.
    void checkActive() const;
    void checkInactive(const char* what) const;
    const std::vector<Column>& columns() const { return m_columns; }
    static qint64 rowKey(const Row& row);
    static const std::vector<QVariant>& rowValues(const Row& row);
    static void setRowValues(Row& row, std::vector<QVariant> values);
    static std::unique_ptr<Row> makeRow(qint64 key, std::vector<QVariant> values);
    // Master-detail: record changes of the master source reach masterRecordChanged().
    DataSource* master() const { return m_master; }
    void setMaster(DataSource* source);
    virtual void masterRecordChanged() {}
    // Re-reads after the master moved (queries and detail tables).
    void reopenForMaster();
    // Re-reads the rows without events, keeping the cursor on the same key when asked.
    void resync(bool keepPosition);
    // Puts the rows read into the order of these keys, the cursor kept on its row;
    // false (nothing changed) unless the keys are exactly those of the rows read.
    bool reorderRows(const std::vector<qint64>& keys);
    // Tells the data sources about a change (nullptr: the whole record).
    void notifyDataChange(Field* field);
    void notifyStateChange();
    void markStale() { m_stale = true; }

private:
    friend class Field;
    friend class DataSource;
    friend class Database;
    struct Filter;
    struct LocateIndex;
    struct KeyIndex;

    void setState(DataSetState state);
    // Lets the controls write their pending text; false when not (or no longer) editing.
    bool editingAfterWriteBack();
    void doOpen(bool keepPosition);
    void bindFields();
    void rebuildView();
    void prefetchRow(size_t index) const;
    bool acceptRow(Row& row);
    void resetLocateIndexes();
    void beginInsert(bool append);
    void finishPost();
    void dropEditBuffer();
    void afterRowWritten(Row* row, bool inserted);
    void placeRow(Row* row);
    void removeRow(Row* row);
    // The view's positions from this index on are renumbered when next read:
    // deleting many rows one by one would otherwise renumber the view each time.
    void renumberView(size_t from);
    void settleViewPositions() const;
    int viewPosition(const Row& row) const;
    void scrollTo(int viewIndex);
    void compileFilter();
    Row* findByKey(qint64 key) const;
    Row* findRow(const QString& keyFields, const QVariant& values, LocateOptions options,
                 bool wholeSet) const;
    const Row* displayRow(int row) const;
    QVariant valuesOfRow(const Row& row, const QString& fieldNames) const;
    void registerSource(DataSource* source);
    void unregisterSource(DataSource* source);
    void notifyUpdateData();
    void databaseGone();
    void afterRollback();

    // Field access.
    const Row* readRow() const; // the record fields read now; nullptr when none
    // The stored value of the field in the record read now (valid until the next change).
    const QVariant& storedOf(const Field& field) const;
    QVariant oldStoredOf(const Field& field) const;
    void assign(Field& field, const QVariant& stored);
    void ensureCalculated(const Row& row) const;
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

    std::vector<std::unique_ptr<Row>> m_rows; // all rows read, in order
    std::vector<Row*> m_view;                 // the filtered view, in order
    int m_cursor = -1;                        // index in m_view
    bool m_bof = true;
    bool m_eof = true;

    std::unique_ptr<Row> m_edit; // the edit buffer in edit and insert state
    Row* m_editRow = nullptr;    // the row being edited (edit state)
    int m_insertAt = -1;         // view index the new record is shown at
    int m_cursorBeforeInsert = -1;
    std::vector<bool> m_assigned; // per column: assigned since edit/insert
    bool m_modified = false;
    bool m_inNewRecord = false;
    bool m_stale = false;
    mutable size_t m_renumberFrom = SIZE_MAX; // the first view position to renumber

    mutable const Row* m_override = nullptr; // the row fields read during filter and calc
    mutable bool m_calculating = false;
    mutable quint64 m_calcGeneration = 1;

    QString m_filterText;
    bool m_filtered = false;
    FilterOptions m_filterOptions;
    std::unique_ptr<Filter> m_filter;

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
