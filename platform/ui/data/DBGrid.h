#pragma once
// DBGrid: the table grid over a data source, with a column layout that is kept
// in the user's settings and a selection of several rows by bookmark.

#include "platform/db/DataSet.h"
#include "platform/ui/data/GridLayout.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <functional>

namespace kolvu::db {
class DataSource;
class Field;
} // namespace kolvu::db

namespace kolvu::ui {

class DataSetModel;

// The current row follows the data set and moving in the grid moves the data
// set. Keys: arrows, Page Up/Down, Ctrl+Home/End
// (first/last record), Home/End (first/last column), Insert inserts, Ctrl+Delete
// deletes after the confirmation, Escape cancels the edit, typing edits the cell
// (unless read-only); Down on the last row appends a record when editing is
// allowed. With multiSelect, Ctrl+click toggles a row, Shift+click selects a
// range, Shift+arrows extend; selectedRows() are the bookmarks in the order
// they were selected, and rows deleted meanwhile drop out.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    explicit DBGrid(db::DataSource* source, QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const;
    db::DataSet* dataSet() const;
    DataSetModel* dataModel() const { return m_model; }

    // Columns in their order; an empty list shows every visible field.
    void setColumns(const QList<GridColumn>& columns);
    QList<GridColumn> columns() const;
    // Puts a user's layout (order, widths, visibility) over the columns shown now,
    // which keep their titles: the way a form's translated design columns get the
    // user's arrangement back. Fields the grid does not show are dropped, each is
    // kept once, and columns the layout lacks follow at the end.
    void arrangeColumns(const QList<GridColumn>& layout);
    void addColumn(const QString& fieldName, const QString& title = {}, int width = -1);
    int columnOfField(const QString& fieldName) const; // ignores case; -1 when absent
    db::Field* fieldOfColumn(int column) const;
    void setColumnTitle(int column, const QString& title);
    QString columnTitle(int column) const;
    void setColumnVisible(int column, bool visible);

    // The column layout (order, fields, titles, widths, visibility) as bytes.
    QByteArray layoutData() const;
    // False, and nothing changed, for bytes that are no layout.
    bool setLayoutData(const QByteArray& bytes);
    // The layout under a value of the user's settings ("BuchGrid").
    void saveLayout(const QString& settingName) const;
    // False, and nothing changed, when the value is missing or damaged.
    bool restoreLayout(const QString& settingName);

    // Cells are editable unless read-only (and while the data set can be modified).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Whether Ctrl+Delete asks first (on by default).
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    bool confirmDelete() const { return m_confirmDelete; }
    // Replaces the question before a delete ("Datensatz löschen?"); true deletes.
    void setDeleteConfirmation(std::function<bool()> confirmation) {
        m_confirmation = std::move(confirmation);
    }

    // Several rows selectable.
    void setMultiSelect(bool multiSelect);
    bool multiSelect() const { return m_multiSelect; }
    // The selected rows that still exist, in selection order.
    QList<db::Bookmark> selectedRows() const;
    int selectedCount() const { return int(selectedRows().size()); }
    bool isSelected(const db::Bookmark& bookmark) const;
    bool currentRowSelected() const;
    void setCurrentRowSelected(bool selected);
    void clearSelectedRows();
    void selectAllRows();
    void selectAll() override { selectAllRows(); }
    // Whether the display row is selected (for painting).
    bool isRowSelected(int row) const;

    // Called before a cell is drawn (OnDrawColumnCell): may change
    // the cell's background (option.backgroundBrush), font and text colour.
    std::function<void(QStyleOptionViewItem& option, const QModelIndex& index)> onDrawColumnCell;

    // Moves the data set to the display row (posting or dropping an edit
    // first); false when it stayed where it was (the error has been shown).
    bool moveToRow(int row);
    // Rows that fit into the view (what Page Up/Down moves).
    int visibleRowCount() const;

signals:
    void selectedRowsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Typing moves to no row: it edits the cell or does nothing.
    void keyboardSearch(const QString&) override {}

private:
    friend class GridDelegate;
    void init();
    void followDataSet();
    void applyColumns();
    int defaultWidth(int column) const;
    bool editable() const;
    bool act(const std::function<void(db::DataSet&)>& work);
    void deleteCurrent();
    void selectRange(int from, int to);
    QList<db::Bookmark> bookmarksOfRows(int from, int to);
    void addSelected(const db::Bookmark& bookmark);
    void removeSelected(const db::Bookmark& bookmark);
    void pruneSelection();
    void commitEditor();

    DataSetModel* m_model = nullptr;
    bool m_readOnly = false;
    bool m_confirmDelete = true;
    std::function<bool()> m_confirmation;
    bool m_multiSelect = false;
    QList<db::Bookmark> m_selected;
    QSet<qint64> m_selectedKeys;
    db::Bookmark m_anchor;
    bool m_syncing = false;
    bool m_applying = false;
    int m_lastRowCount = -1;
    QPointer<QWidget> m_editor;
};

} // namespace kolvu::ui
