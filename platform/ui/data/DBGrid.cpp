/*
 * Shows a data set in a QTableView through a DataSetModel and keeps the view's current row and the
 * data set's record in step both ways: followDataSet puts the view on the data set's row, while
 * keys, clicks and currentChanged move the data set through moveToRow or act. Each change to the
 * data set goes through act, which first commits an open cell editor and then runs the work inside
 * runDataAction. The selection of several rows is kept apart from Qt's selection as a list of
 * bookmarks plus a set of their keys, and GridDelegate paints rows as selected from it. Column
 * order, widths and visibility live in the model; the flags m_syncing and m_applying stop the
 * view's own signals from echoing back into the data set or the model.
 */
#include "platform/ui/data/DBGrid.h"

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/data/DataActions.h"
#include "platform/ui/data/DataSetModel.h"

#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

namespace kolvu::ui {

// Cell editors of the grid, and the selected rows painted as selected.
class GridDelegate : public QStyledItemDelegate {
public:
    // Parented to the grid, so Qt deletes it with the grid.
    explicit GridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // A frameless line edit for every cell; a string field with a positive size caps the
        // length, so a field of size 30 takes at most 30 characters.
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        db::Field* f = m_grid->fieldOfColumn(index.column());
        if (f && f->type() == db::FieldType::String && f->size() > 0) {
            edit->setMaxLength(f->size());
        }
        // The grid keeps the open editor so that commitEditor and setReadOnly can reach it;
        // destroyEditor clears it again.
        m_grid->m_editor = edit;
        return edit;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Only the editor the grid still holds is forgotten, since another may have been created
        // since.
        if (m_grid->m_editor == editor) {
            m_grid->m_editor = nullptr;
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // Qt's own selection is off, so the selected state comes only from the grid's bookmark
        // selection and is set or cleared for every cell.
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_grid->isRowSelected(index.row())) {
            option->state |= QStyle::State_Selected;
        } else {
            option->state &= ~QStyle::State_Selected;
        }
        // The hook runs after the selected state is set, so it sees it and can also override the
        // colours of selected rows.
        if (m_grid->onDrawColumnCell) {
            // A failing hook must not break painting: the cell is then drawn as usual.
            try {
                m_grid->onDrawColumnCell(*option, index);
            } catch (const std::exception&) {
            }
        }
    }

private:
    DBGrid* m_grid;
};

DBGrid::DBGrid(QWidget* parent) : QTableView(parent) {
    init();
}

DBGrid::DBGrid(db::DataSource* source, QWidget* parent) : QTableView(parent) {
    init();
    setDataSource(source);
}

DBGrid::~DBGrid() = default;

void DBGrid::init() {
    // The model is a child of the grid and is deleted with it.
    m_model = new DataSetModel(this);
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    // The selection is ours (bookmarks); the view only keeps the current cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Typing, the platform's edit key or a double click opens an editor; the model still decides
    // per cell through its flags whether the cell is editable.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setWordWrap(false);
    // Tab moves between cells instead of leaving the grid.
    setTabKeyNavigation(true);
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height of one text line plus 6 pixels; visibleRowCount divides by it.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    // Room for the ▶ marker plus 10 pixels.
    rows->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 10);
    QHeaderView* titles = horizontalHeader();
    // Columns may be dragged; the sectionMoved handler below turns a drag into a move in the
    // model.
    titles->setSectionsMovable(true);
    titles->setHighlightSections(false);
    titles->setSectionResizeMode(QHeaderView::Interactive);

    // recordChanged from the model puts the view on the data set's current row.
    connect(m_model, &DataSetModel::recordChanged, this, &DBGrid::followDataSet);
    // Through a reset m_applying stays set, so header resizes caused by the reset are not stored
    // as user widths; applyColumns clears it at its end.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_applying = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        followDataSet();
    });
    // Only widths the user drags are stored in the model; the grid's own setColumnWidth calls run
    // with m_applying set.
    connect(titles, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!m_applying) {
            m_model->setColumnWidth(column, size);
        }
    });
    // The user's reordering moves the column itself, so that the order is the model's.
    connect(titles, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (m_applying) {
            return;
        }
        // The visual move is undone at once, guarded so this handler ignores it, and the model
        // moves the column after the header's signal has returned: dragging column 2 to 0 calls
        // moveSection(0, 2), then moveColumn(2, 0).
        m_applying = true;
        horizontalHeader()->moveSection(to, from);
        m_applying = false;
        QTimer::singleShot(0, this, [this, from, to] { m_model->moveColumn(from, to); });
    });
}

void DBGrid::setDataSource(db::DataSource* source) {
    // All connections from the previous source to this grid are dropped before the new one is
    // linked, so updateData reaches the grid once.
    if (db::DataSource* old = m_model->dataSource()) {
        disconnect(old, nullptr, this, nullptr);
    }
    // Bookmarks belong to the old data set and mean nothing in a new one.
    m_selected.clear();
    m_selectedKeys.clear();
    m_model->setDataSource(source);
    if (source) {
        // When the source emits updateData, an open cell editor is committed into the model.
        connect(source, &db::DataSource::updateData, this, &DBGrid::commitEditor);
    }
}

db::DataSource* DBGrid::dataSource() const {
    return m_model->dataSource();
}

db::DataSet* DBGrid::dataSet() const {
    return m_model->dataSet();
}

void DBGrid::setColumns(const QList<GridColumn>& columns) {
    m_model->setColumns(columns);
}

QList<GridColumn> DBGrid::columns() const {
    return m_model->columns();
}

void DBGrid::arrangeColumns(const QList<GridColumn>& layout) {
    // Titles come from the columns shown now, keyed by lower-case field name, so the layout's own
    // titles are ignored.
    const QList<GridColumn> shown = columns();
    QHash<QString, QString> titles; // lower-case field name -> title shown now
    for (int i = 0; i < shown.size(); ++i) {
        titles.insert(shown[i].fieldName.toLower(), columnTitle(i));
    }
    QList<GridColumn> result;
    QSet<QString> taken;
    // Layout columns are taken in order, skipping fields not shown and repeats: shown A, B, C with
    // layout C, x, C, A gives C, A, then B from the second loop.
    for (GridColumn column : layout) {
        const QString key = column.fieldName.toLower();
        if (!titles.contains(key) || taken.contains(key)) {
            continue;
        }
        taken.insert(key);
        column.title = titles.value(key);
        result << column;
    }
    for (GridColumn column : shown) {
        const QString key = column.fieldName.toLower();
        if (!taken.contains(key)) {
            column.title = titles.value(key, column.title);
            result << column;
        }
    }
    setColumns(result);
}

void DBGrid::addColumn(const QString& fieldName, const QString& title, int width) {
    // While the model reports default columns, the list starts empty, so the first added column
    // replaces the all-fields display with a single column.
    QList<GridColumn> list = m_model->defaultColumns() ? QList<GridColumn>() : m_model->columns();
    // Added visible; a width of -1 or 0 makes applyColumns use defaultWidth.
    list << GridColumn{fieldName, title, width, true};
    setColumns(list);
}

int DBGrid::columnOfField(const QString& fieldName) const {
    const QList<GridColumn>& list = m_model->columns();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

db::Field* DBGrid::fieldOfColumn(int column) const {
    return m_model->fieldAt(column);
}

void DBGrid::setColumnTitle(int column, const QString& title) {
    m_model->setColumnTitle(column, title);
}

QString DBGrid::columnTitle(int column) const {
    return m_model->titleOf(column);
}

void DBGrid::setColumnVisible(int column, bool visible) {
    QList<GridColumn> list = m_model->columns();
    // Out-of-range columns are ignored.
    if (column < 0 || column >= list.size()) {
        return;
    }
    list[column].visible = visible;
    setColumns(list);
}

QByteArray DBGrid::layoutData() const {
    return gridLayoutToBytes(columns());
}

bool DBGrid::setLayoutData(const QByteArray& bytes) {
    const auto layout = gridLayoutFromBytes(bytes);
    // An empty layout is refused as well, because an empty list would mean showing every field.
    if (!layout || layout->isEmpty()) {
        return false;
    }
    setColumns(*layout);
    return true;
}

void DBGrid::saveLayout(const QString& settingName) const {
    storeGridLayout(settingName, columns());
}

bool DBGrid::restoreLayout(const QString& settingName) {
    const auto layout = loadGridLayout(settingName);
    // Same rule as setLayoutData: a missing, damaged or empty stored layout leaves the columns
    // unchanged.
    if (!layout || layout->isEmpty()) {
        return false;
    }
    setColumns(*layout);
    return true;
}

int DBGrid::defaultWidth(int column) const {
    db::Field* f = fieldOfColumn(column);
    // The field's display width is clamped to 4..40 characters (10 without a field), times the
    // width of '0' plus 8; the title plus 16 wins if wider. With a 7-pixel '0' and display width
    // 60: 40 * 7 + 8 = 288 pixels.
    const int chars = std::clamp(f ? f->displayWidth() : 10, 4, 40);
    const int byContent = fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 8;
    const int byTitle = fontMetrics().horizontalAdvance(columnTitle(column)) + 16;
    return std::max(byContent, byTitle);
}

void DBGrid::applyColumns() {
    // Set while widths and hiding are applied, so sectionResized does not store these widths as
    // the user's.
    m_applying = true;
    const QList<GridColumn>& list = m_model->columns();
    for (int i = 0; i < list.size(); ++i) {
        setColumnWidth(i, list[i].width > 0 ? list[i].width : defaultWidth(i));
        setColumnHidden(i, !list[i].visible);
    }
    m_applying = false;
}

void DBGrid::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    // The model stops offering editable cells, and an open editor is closed without committing its
    // text.
    m_model->setEditable(!readOnly);
    if (readOnly && m_editor) {
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    }
}

bool DBGrid::editable() const {
    db::DataSet* set = dataSet();
    // Insert, Ctrl+Delete and the append on Down depend on this: the grid not read-only and an
    // active data set that can be modified.
    return !m_readOnly && set && set->active() && set->canModify();
}

void DBGrid::followDataSet() {
    db::DataSet* set = dataSet();
    // A change in the number of rows may mean rows were deleted, so the selected bookmarks are
    // checked again.
    const int rows = m_model->rowCount();
    if (rows != m_lastRowCount) {
        m_lastRowCount = rows;
        pruneSelection();
    }
    if (!set || !set->active()) {
        return;
    }
    const int row = set->displayCurrentRow();
    // No current row, as in an empty data set, or no columns leaves the view alone.
    if (row < 0 || row >= rows || m_model->columnCount() == 0) {
        return;
    }
    // A grid out of sight follows when it is shown: laying it out on every move costs time.
    if (!isVisible()) {
        return;
    }
    // The column stays where it was, moving right past hidden columns; the last column is taken
    // even when it is hidden.
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    while (column < m_model->columnCount() - 1 && isColumnHidden(column)) {
        ++column;
    }
    const QModelIndex target = m_model->index(row, column);
    if (target != currentIndex()) {
        // m_syncing keeps currentChanged from moving the data set back; NoUpdate leaves the
        // selection model's selection untouched.
        m_syncing = true;
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
    scrollTo(target);
    viewport()->update();
}

void DBGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    // Catches up with moves the data set made while the grid was hidden.
    followDataSet();
}

void DBGrid::commitEditor() {
    // commitData writes into the model, which may end the editor (destroyEditor then clears
    // m_editor), so the editor is closed only while it is still the grid's.
    if (QWidget* editor = m_editor) {
        commitData(editor);
        if (m_editor == editor) {
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

// Every data set action from keys and clicks passes here: a missing or inactive data set does
// nothing and gives false, an open cell is written first, and the result is runDataAction's.
bool DBGrid::act(const std::function<void(db::DataSet&)>& work) {
    db::DataSet* set = dataSet();
    if (!set || !set->active()) {
        return false;
    }
    commitEditor();
    return runDataAction([&] { work(*set); });
}

bool DBGrid::moveToRow(int row) {
    db::DataSet* set = dataSet();
    if (!set || !set->active() || row < 0 || row >= set->displayRowCount()) {
        return false;
    }
    const int current = set->displayCurrentRow();
    if (row == current) {
        return true;
    }
    return act([&](db::DataSet& data) {
        if (data.state() == db::DataSetState::Browse) {
            // RecNo counts from 1: display row 0 is record 1.
            data.setRecNo(row + 1);
            return;
        }
        // Leaving an edited row posts it (or drops an untouched new one), which
        // may move rows: go by the target's bookmark where it can be told.
        const db::Bookmark target = m_model->bookmarkAt(row);
        if (target.valid) {
            data.gotoBookmark(target);
            return;
        }
        // Without a bookmark, in Insert state a target below the current row is counted one higher
        // up, leaving the inserted row out: current 3 and row 5 give setRecNo(5).
        const int viewRow = data.state() == db::DataSetState::Insert && row > current ? row - 1 : row;
        data.checkBrowseMode();
        data.setRecNo(viewRow + 1);
    });
}

int DBGrid::visibleRowCount() const {
    // Uses the fixed row height: a 300-pixel viewport with 22-pixel rows gives 13; the result is
    // never below 1, and a zero row height counts as 1.
    const int height = verticalHeader()->defaultSectionSize();
    return std::max(1, viewport()->height() / std::max(1, height));
}

void DBGrid::deleteCurrent() {
    db::DataSet* set = dataSet();
    // Nothing to delete in a missing or empty data set.
    if (!set || set->isEmpty()) {
        return;
    }
    // With confirmation on, the set confirmation function asks if one is given, otherwise
    // confirmRecordDelete; a false answer stops the delete.
    if (m_confirmDelete && !(m_confirmation ? m_confirmation() : confirmRecordDelete())) {
        return;
    }
    act([](db::DataSet& data) { data.remove(); });
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    db::DataSet* set = dataSet();
    // Without an active data set the keys are the view's own.
    if (!set || !set->active()) {
        QTableView::keyPressEvent(event);
        return;
    }
    // The keypad flag is ignored, so keypad arrows and Home/End count as plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!plain && !shift) {
            break;
        }
        // Shift extends only with multiSelect, and a plain arrow in multiSelect clears the
        // selection first; when extending, the row being left is selected before the move and the
        // new row after it.
        const bool extend = m_multiSelect && shift;
        if (extend) {
            setCurrentRowSelected(true);
        } else if (m_multiSelect) {
            clearSelectedRows();
        }
        // An untouched new record: Down appends no second one and Up cancels it instead of moving.
        const bool untouchedNew = set->state() == db::DataSetState::Insert && !set->modified();
        if (event->key() == Qt::Key_Down) {
            // Down on the last row appends only when editing is allowed and the selection is not
            // being extended; otherwise it moves to the next record.
            const bool lastRow = set->displayCurrentRow() >= set->displayRowCount() - 1;
            if (lastRow && !extend && editable()) {
                if (!untouchedNew) {
                    act([](db::DataSet& data) { data.append(); });
                }
            } else {
                act([](db::DataSet& data) { data.next(); });
            }
        } else if (untouchedNew) {
            act([](db::DataSet& data) { data.cancel(); });
        } else {
            act([](db::DataSet& data) { data.prior(); });
        }
        if (extend) {
            setCurrentRowSelected(true);
        }
        // The event is taken even when act failed, so the view does not move its own current
        // index.
        event->accept();
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!plain) {
            break;
        }
        if (m_multiSelect) {
            clearSelectedRows();
        }
        // Moves by one page as visibleRowCount counts it, 13 rows in the example there.
        act([this, up = event->key() == Qt::Key_PageUp](db::DataSet& data) {
            data.moveBy(up ? -visibleRowCount() : visibleRowCount());
        });
        event->accept();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        // Ctrl+Home/End go to the first or last record; plain Home/End stay on the row and go to
        // the first or last visible column, stepping inward past hidden ones.
        if (ctrl) {
            act([end = event->key() == Qt::Key_End](db::DataSet& data) { end ? data.last() : data.first(); });
            event->accept();
            return;
        }
        if (plain && currentIndex().isValid()) {
            int column = event->key() == Qt::Key_Home ? 0 : m_model->columnCount() - 1;
            const int step = event->key() == Qt::Key_Home ? 1 : -1;
            while (column >= 0 && column < m_model->columnCount() && isColumnHidden(column)) {
                column += step;
            }
            if (column >= 0 && column < m_model->columnCount()) {
                setCurrentIndex(m_model->index(currentIndex().row(), column));
            }
            event->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (plain && editable()) {
            act([](db::DataSet& data) { data.insert(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        // Only Ctrl+Delete deletes; a plain Delete falls through to the view.
        if (ctrl && editable()) {
            deleteCurrent();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // Escape cancels only while the data set is editing; otherwise the view gets it.
        if (plain && set->isEditing()) {
            act([](db::DataSet& data) { data.cancel(); });
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    // Keys not handled above, and handled keys with other modifiers, go to the view: Tab,
    // Left/Right and typing into a cell.
    QTableView::keyPressEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Other buttons and clicks outside cells are the view's.
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int row = index.row();
    bool moved = false;
    // Ctrl+click moves to the row, toggles it and makes it the anchor for a later Shift+click.
    if (m_multiSelect && (mods & Qt::ControlModifier)) {
        moved = moveToRow(row);
        if (moved) {
            setCurrentRowSelected(!currentRowSelected());
            m_anchor = dataSet()->bookmark();
        }
    } else if (m_multiSelect && (mods & Qt::ShiftModifier)) {
        // Shift+click selects from the anchor's row to the clicked one; when the anchor has no
        // row, the current row is the start. The range is selected even if the move then fails.
        int from = m_model->rowOf(m_anchor);
        db::DataSet* set = dataSet();
        if (from < 0 && set) {
            from = set->displayCurrentRow();
        }
        if (from >= 0) {
            selectRange(from, row);
        }
        moved = moveToRow(row);
    } else {
        // A plain click clears the selection and sets a new anchor.
        if (m_multiSelect) {
            clearSelectedRows();
        }
        moved = moveToRow(row);
        if (moved && dataSet()) {
            m_anchor = dataSet()->bookmark();
        }
    }
    // When the data set refused to move, the view keeps its current cell too.
    if (!moved) {
        event->accept();
        return;
    }
    // The data set is on the row now; the view only takes the column.
    m_syncing = true;
    QTableView::mousePressEvent(event);
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    db::DataSet* set = dataSet();
    // Changes of the current index made by the view itself, such as Tab wrapping into the next
    // row, move the data set; when that fails, the view is put back on the data set's row on the
    // next event loop turn.
    if (!m_syncing && current.isValid() && set && set->active() &&
        current.row() != set->displayCurrentRow()) {
        if (!moveToRow(current.row())) {
            QTimer::singleShot(0, this, &DBGrid::followDataSet);
        }
    }
    QTableView::currentChanged(current, previous);
}

// Selection.

void DBGrid::setMultiSelect(bool multiSelect) {
    m_multiSelect = multiSelect;
    // Turning multi-select off drops the selection.
    if (!multiSelect) {
        clearSelectedRows();
    }
}

void DBGrid::addSelected(const db::Bookmark& bookmark) {
    // Invalid bookmarks and ones already selected are skipped; the list keeps the selection order
    // and the key set answers lookups.
    if (bookmark.valid && !m_selectedKeys.contains(bookmark.key)) {
        m_selected << bookmark;
        m_selectedKeys.insert(bookmark.key);
    }
}

void DBGrid::removeSelected(const db::Bookmark& bookmark) {
    // The key set decides whether the bookmark was selected; only then is it removed from the
    // list.
    if (m_selectedKeys.remove(bookmark.key)) {
        m_selected.removeAll(bookmark);
    }
}

void DBGrid::pruneSelection() {
    db::DataSet* set = dataSet();
    if (m_selected.isEmpty()) {
        return;
    }
    const qsizetype before = m_selected.size();
    // Without an active data set the whole selection goes; otherwise bookmarks no longer valid in
    // the data set are dropped from both the list and the key set.
    if (!set || !set->active()) {
        m_selected.clear();
        m_selectedKeys.clear();
    } else {
        QList<db::Bookmark> kept;
        for (const db::Bookmark& b : std::as_const(m_selected)) {
            if (set->bookmarkValid(b)) {
                kept << b;
            } else {
                m_selectedKeys.remove(b.key);
            }
        }
        m_selected = kept;
    }
    // The signal is emitted only when something was dropped.
    if (m_selected.size() != before) {
        emit selectedRowsChanged();
    }
}

QList<db::Bookmark> DBGrid::selectedRows() const {
    db::DataSet* set = dataSet();
    QList<db::Bookmark> result;
    if (!set || !set->active()) {
        return result;
    }
    // Checked again at call time, since rows may have gone since the last prune; m_selected itself
    // is not changed here.
    for (const db::Bookmark& b : m_selected) {
        if (set->bookmarkValid(b)) {
            result << b;
        }
    }
    return result;
}

bool DBGrid::isSelected(const db::Bookmark& bookmark) const {
    return bookmark.valid && m_selectedKeys.contains(bookmark.key);
}

bool DBGrid::currentRowSelected() const {
    db::DataSet* set = dataSet();
    // The row being inserted never counts as selected.
    return set && set->active() && set->state() != db::DataSetState::Insert && isSelected(set->bookmark());
}

void DBGrid::setCurrentRowSelected(bool selected) {
    db::DataSet* set = dataSet();
    // Missing, inactive and empty data sets and the row being inserted cannot be selected.
    if (!set || !set->active() || set->isEmpty() || set->state() == db::DataSetState::Insert) {
        return;
    }
    const db::Bookmark here = set->bookmark();
    // No change means no repaint and no signal.
    if (selected == isSelected(here)) {
        return;
    }
    if (selected) {
        addSelected(here);
    } else {
        removeSelected(here);
    }
    viewport()->update();
    emit selectedRowsChanged();
}

void DBGrid::clearSelectedRows() {
    if (m_selected.isEmpty()) {
        return;
    }
    m_selected.clear();
    m_selectedKeys.clear();
    viewport()->update();
    emit selectedRowsChanged();
}

bool DBGrid::isRowSelected(int row) const {
    // With nothing selected, painting reads no bookmark.
    if (m_selected.isEmpty()) {
        return false;
    }
    const db::Bookmark b = m_model->bookmarkAt(row);
    return b.valid && m_selectedKeys.contains(b.key);
}

QList<db::Bookmark> DBGrid::bookmarksOfRows(int from, int to) {
    QList<db::Bookmark> result;
    db::DataSet* set = dataSet();
    if (!set || !set->active() || from > to) {
        return result;
    }
    // When the model knows each row's bookmark, they are read directly and rows without a valid
    // bookmark are skipped.
    if (m_model->bookmarksKnown()) {
        for (int r = from; r <= to; ++r) {
            const db::Bookmark b = m_model->bookmarkAt(r);
            if (b.valid) {
                result << b;
            }
        }
        return result;
    }
    // Without keys to read, walk the rows with the controls held still.
    act([&](db::DataSet& data) {
        data.checkBrowseMode();
        const db::Bookmark here = data.bookmark();
        // Controls are disabled for the walk and enabled again by the Enable guard's destructor,
        // even when a step throws; the data set then goes back to the record it started on.
        data.disableControls();
        struct Enable {
            db::DataSet& data;
            ~Enable() { data.enableControls(); }
        } enable{data};
        // Display row from is record from + 1; next is left out after the last row, so the walk
        // ends on row to.
        data.setRecNo(from + 1);
        for (int r = from; r <= to; ++r) {
            result << data.bookmark();
            if (r < to) {
                data.next();
            }
        }
        data.gotoBookmark(here);
    });
    return result;
}

void DBGrid::selectRange(int from, int to) {
    // Bookmarks are collected low to high and reversed for an upward range, so the selection order
    // follows the direction: from 7 to 4 adds 7, 6, 5, 4.
    QList<db::Bookmark> range = bookmarksOfRows(std::min(from, to), std::max(from, to));
    if (from > to) {
        std::reverse(range.begin(), range.end());
    }
    // Rows already selected keep their place in the order.
    for (const db::Bookmark& b : std::as_const(range)) {
        addSelected(b);
    }
    viewport()->update();
    emit selectedRowsChanged();
}

void DBGrid::selectAllRows() {
    // Only with multiSelect; the view's selectAll lands here too.
    if (!m_multiSelect) {
        return;
    }
    const int rows = m_model->rowCount();
    if (rows == 0) {
        return;
    }
    for (const db::Bookmark& b : bookmarksOfRows(0, rows - 1)) {
        addSelected(b);
    }
    viewport()->update();
    emit selectedRowsChanged();
}

} // namespace kolvu::ui
