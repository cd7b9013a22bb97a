#pragma once
// Table: a data set over one table of the database, ordered by a named index.

#include "platform/db/Bulk.h"
#include "platform/db/DataSet.h"
#include "platform/db/FilterExpression.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kolvu::db {

class DataSource;

// A table's rows in index order. Posts write by the row's key in one
// transaction: an update writes only the changed columns and only when the row
// still holds what was read, else Error "Der Datensatz wurde inzwischen an
// einem anderen Arbeitsplatz geändert oder gelöscht."; an insert brings the new
// AutoInc id back into the record. Edit re-reads the row first.
class Table : public DataSet {
public:
    explicit Table(Database* database = nullptr, const QString& tableName = {});
    ~Table() override;

    // A Paradox file name or a table name: "buch.db", "Kind.DB", "Buch".
    const QString& tableName() const { return m_tableName; }
    void setTableName(const QString& tableName); // while closed
    // The table's name in the database (after open, or resolved now).
    QString resolvedTableName() const;

    // Row order: a named index of the table (names ignore case; its columns,
    // collations and descending columns), or field names "A;B"; neither = key order.
    // Switching while open keeps the cursor on the same row.
    const QString& indexName() const { return m_indexName; }
    void setIndexName(const QString& indexName);
    const QString& indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString& fieldNames);
    // The field names of the current order ("Name;Vorname").
    QStringList indexFields() const;

    // Paged reading for big tables: with more rows than this (0: always, -1:
    // never, the default), an open reads only the row ids and the order
    // columns; the other columns are read when first needed, for a page of
    // neighbouring rows in one short statement (none stays open).
    int pagedAbove() const { return m_pagedAbove; }
    void setPagedAbove(int rows); // while closed
    // Whether the open read the rows paged.
    bool paged() const;
    // The indexes whose columns a paged read keeps with each row besides the
    // order's (a change to one of their orders then needs no read of the
    // rows); names ignore case, a name the table lacks is left out. While closed.
    void setPagedOrders(const QStringList& indexNames);
    // Further columns a paged read keeps with each row (a filter that reads
    // only kept columns then judges the rows in memory). While closed.
    void setPagedColumns(const QStringList& columnNames);

    // Refuses to open while another program has the database open.
    bool exclusive() const { return m_exclusive; }
    void setExclusive(bool exclusive);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool canModify() const override { return active() && !m_readOnly; }

    // Master-detail: only the rows whose detailFields (default: the master
    // fields' names) equal the masterFields of the master's current record;
    // re-read whenever the master's record changes. Empty masterFields: no link.
    DataSource* masterSource() const { return master(); }
    void setMasterSource(DataSource* source);
    const QString& masterFields() const { return m_masterFields; }
    void setMasterFields(const QString& fieldNames);
    const QString& detailFields() const { return m_detailFields; }
    void setDetailFields(const QString& fieldNames);

    // Deletes every row of the table (one transaction) and refreshes.
    void emptyTable();

    // Bulk work on rows by row id (Bulk.h), in one unit of work, without the
    // data set's events. Without a rule every row must still hold what the table
    // read (or, for rows the table has not read, exist): otherwise nothing is
    // written and an Error says so. With one, each row is taken as the file
    // holds it now, as an edit re-reads its row: a row deleted elsewhere is
    // refused alone, one changed elsewhere gets the new values over the file's.
    // A row already deleted elsewhere is what a delete wanted.
    // The rows go in a few statements ("WHERE rowid IN (...)" that compare each
    // row with the read) and the table takes the values written. A rule runs for
    // each row first (a refused row is left out); the rows it gives the same
    // values go together, and when the file refuses such a statement (a unique
    // index, say) its rows are written one by one, each in its own savepoint, so
    // a refused row is undone alone. A paged row's columns not yet read count as
    // read when checked. values: field name -> value, stored as a field stores it (Values.h).
    BulkResult changeRows(const QList<qint64>& keys, const QVariantMap& values, const RowRule& rule = {});
    BulkResult deleteRows(const QList<qint64>& keys, const RowRule& rule = {});

    // Makes the order of a named index ready beside the current one while
    // nothing changes, so that a switch to it (setIndexName) need not sort
    // the rows then. Reads the rows first when they are not read. False (and
    // nothing kept) when the rows cannot take the order without a new read.
    bool prepareOrder(const QString& indexName);

protected:
    void readRows(RowSink& sink) override;
    bool readColumns(RowSink& sink) override;
    bool readRowsInPart(RowSink& sink, const QDeadlineTimer& until) override;
    void partialReadDropped() override;
    bool rereadRow(Row& row) override;
    void writeUpdate(Row& row, const std::vector<QVariant>& values,
                     const std::vector<bool>& changed) override;
    qint64 writeInsert(const std::vector<QVariant>& values, const std::vector<bool>& assigned) override;
    void writeDelete(Row& row) override;
    bool readRowByKey(qint64 key, std::vector<QVariant>* values) override;
    void loadPage(Row& row) override;
    void loadRows(const std::vector<Row*>& rows) override;
    void loadUnreadRows() override;
    std::vector<bool> columnsHeldUnread() const override;
    std::optional<std::vector<qint64>> keysKeptByFile(const FilterExpression* expression,
                                                      const StoredFilter* stored,
                                                      const std::vector<int>& storedColumns,
                                                      bool caseInsensitive, bool partialCompare) override;
    std::optional<std::vector<qint64>> keysHolding(int column, const QVariant& value) const override;
    int compareRows(const Row& a, const Row& b) const override;
    bool keyOrdered() const override;
    void checkBeforeOpen() override;
    void afterClosed() override;
    void initNewRecord() override;
    void masterRecordChanged() override;

private:
    struct OrderColumn {
        int column = -1;
        QString collation;
        bool descending = false;
    };
    struct Impl;
    struct Order {
        std::vector<OrderColumn> columns;
        QString orderBy; // "\"Titel\" COLLATE GERMAN_NOCASE, rowid"
    };
    // The order of a named index of the table, or of field names "A;B", or the key order.
    Order orderOf(const QString& indexName, const QString& fieldNames) const;
    // The order gives the rows in the order of their row ids.
    bool rowidOrder(const std::vector<OrderColumn>& order) const;
    // The rows as the file's index gives them for the order: the rows read
    // (all of them), or nothing when the file holds others or the rows do not
    // stand in that order as compared in memory (asFile: they hold what the
    // file holds, so they stand in its order without a comparison).
    std::optional<std::vector<Row*>> rowsInFileOrder(const Order& order, const std::vector<Row*>& rows,
                                                     bool asFile);
    int compareRowsBy(const std::vector<OrderColumn>& order, const Row& a, const Row& b) const;
    // The columns a paged read keeps (the order's, those of the kept orders
    // and the further ones): the select list and each column's place in it.
    QStringList pagedSelection(std::vector<int>* present);
    void beginPartialRead(RowSink& sink);
    void readSlice(RowSink& sink);
    void resolveSchema();
    std::vector<Column> schemaColumns() const;
    // A new order for the rows read, found in memory where it can be; false when they must be read again.
    bool reorderRows();
    bool rowAsRead(Row& row, bool* exists);
    QString selectList() const;
    void readPagedRows(RowSink& sink, const QString& where, const QVariantList& binds);
    // The terms of a WHERE that narrow the rows to those that can fulfil one of
    // the prefixes, through an index of its column; empty when none has one.
    QString prefixRanges(const std::vector<FilterExpression::RequiredPrefix>& prefixes, int firstParameter,
                         std::vector<QByteArray>* bounds) const;
    // Reads the cells of paged rows (at most a page of them) in one statement.
    void readPage(const std::vector<Row*>& page);
    // Gives a paged row the cells of the statement's current row (rowid, then the columns).
    void fillRow(Row& target, sqlite3_stmt* statement, CellEncoder& encoder,
                 const std::vector<bool>& isOrder);
    // The columns a paged row holds from its first read on (the order's and the kept orders').
    std::vector<bool> keptColumns() const;
    // A new order from the orders left before, when nothing has changed since.
    bool takeKeptOrder();
    void keepOrderLeft();
    // The rows of the keys as the file holds them now, checked against those read.
    struct Current;
    Current readCurrent(const QList<qint64>& keys, bool withValues);
    void rereadWritten(const QList<qint64>& keys);
    // The same values into every row of the keys, each row checked as read in the
    // UPDATE itself; Error when any had changed or gone (the caller's unit of work
    // undoes the rest). Gives the rows written and the values as the file stores them.
    // compared: the rows were compared with the read in this unit of work already.
    QList<qint64> writeChecked(const QList<qint64>& keys,
                               const std::vector<std::pair<int, QVariant>>& assigned, CellEncoder& stored,
                               bool compared = false);
    QString masterWhere(QVariantList* binds) const;
    void changeOrder();
    int compareText(const QString& collation, const CellView& u, const CellView& v) const;

    QString m_tableName;
    QString m_indexName;
    QString m_indexFieldNames;
    bool m_exclusive = false;
    bool m_readOnly = false;
    int m_pagedAbove = -1;
    QString m_masterFields;
    QString m_detailFields;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kolvu::db
