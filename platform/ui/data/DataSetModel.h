#pragma once
// DataSetModel: a table model over the rows a data set shows, for DBGrid.

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/data/GridLayout.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

namespace kolvu::db {
class DataSource;
class Field;
} // namespace kolvu::db

namespace kolvu::ui {

// Rows are the data set's display rows (its view plus a new record while
// inserting); cells are fetched only when the view asks for them, so a grid
// over tens of thousands of rows costs only its visible rows. Columns name
// fields; without columns set, every visible field is a column. The vertical
// header marks the current row ("▶"), a row in edit ("I") or a new one ("*").
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    db::DataSet* dataSet() const;

    // Explicit columns; an empty list returns to the default (every visible field).
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    bool defaultColumns() const { return m_default; }
    void setColumnTitle(int column, const QString& title);
    void setColumnWidth(int column, int width); // kept for the layout; the view sizes itself
    void moveColumn(int from, int to);
    db::Field* fieldAt(int column) const;
    // The title shown: the column's title, else the field's display label, else the field name.
    QString titleOf(int column) const;

    // Cells may be edited (the grid is not read-only and the data set can be modified).
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const;
    bool canEditColumn(int column) const;

    // The bookmark of a display row without moving the data set; invalid for a
    // new record and when the data set has no key field that its bookmarks follow.
    db::Bookmark bookmarkAt(int row) const;
    // Whether bookmarkAt() can tell the bookmarks of rows other than the current one.
    bool bookmarksKnown() const;
    // The display row of a bookmark, -1 when it is not shown or cannot be told.
    int rowOf(const db::Bookmark& bookmark) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A column's title (the language file writes the titles this way).
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes into the current record's field; the row must be the current one.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // After the model followed a change of the data set (record, field or state).
    void recordChanged();

private:
    void sourceDataChanged(db::Field* field);
    void sourceStateChanged();
    void resolve();
    void computeColumns(QList<GridColumn>* columns, std::vector<db::Field*>* fields) const;
    void syncRows();
    void findKeyField() const;

    QPointer<db::DataSource> m_source;
    db::DataSet* m_resolvedFor = nullptr;
    QList<GridColumn> m_columns;
    std::vector<db::Field*> m_fields;
    bool m_default = true;
    bool m_editable = true;
    int m_rows = 0;
    int m_markedRow = -1; // the row the vertical header marks
    mutable db::Field* m_keyField = nullptr;
    mutable bool m_keyChecked = false;
    mutable bool m_keyUsable = false;
};

} // namespace kolvu::ui
