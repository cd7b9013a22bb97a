// The grid: its saved layout, the current row in both directions, the keys,
// cell editing, the selection by bookmarks and its cost on many rows.

#include "platform/core/Settings.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DBNavigator.h"
#include "platform/ui/data/DataSetModel.h"
#include "tests/platform/ui/data/DbUiFixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

namespace kolvu::ui::testing {
namespace {

using db::DataSetState;

// Exercises DBGrid against the fixture's four-row table: its columns and titles, and a layout
// saved to and read back from the user settings. It also covers the two-way link between the
// grid's current row and the data set's, and the keys and clicks that move, insert, edit or
// delete. Further tests cover a selection kept as bookmarks and how few cell texts a large table
// costs. Most tests use shownGrid, which shows the grid and waits until it is exposed, so that
// click hits real cell rectangles. selectedIds reduces the selection to the key of each bookmark,
// in the grid's order.
class GridTest : public DbUiTest {
protected:
    // A shown grid, so that rows have places to click.
    std::unique_ptr<DBGrid> shownGrid() {
        auto grid = std::make_unique<DBGrid>(source.get());
        grid->resize(600, 300);
        grid->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
        return grid;
    }
    void click(DBGrid& grid, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Aims at the middle of the row's first cell as it is laid out on screen. The modifiers
        // turn this into Ctrl or Shift clicks.
        const QRect cell = grid.visualRect(grid.model()->index(row, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    QList<qint64> selectedIds(const DBGrid& grid) {
        QList<qint64> ids;
        for (const db::Bookmark& b : grid.selectedRows()) {
            ids << b.key;
        }
        return ids;
    }
    // The cell editor now open (a closed one may linger until it is deleted).
    static QLineEdit* openEditor(DBGrid& grid) {
        // The grid may hold several line edits, so only a visible one counts. nullptr means no
        // cell editor is open.
        for (QLineEdit* edit : grid.findChildren<QLineEdit*>()) {
            if (edit->isVisible()) {
                return edit;
            }
        }
        return nullptr;
    }
    static QList<GridColumn> designColumns() {
        // Each entry is field, title, width and visible flag. A width of -1 leaves the date column
        // without a width of its own.
        return {{QStringLiteral("Titel"), QStringLiteral("Titel1"), 200, true},
                {QStringLiteral("Datum"), QStringLiteral("Datum1"), -1, true},
                {QStringLiteral("IstSchulbuch"), QStringLiteral("Schulb."), 60, true}};
    }
};

TEST_F(GridTest, ShowsTheColumnsWithTitles) {
    DBGrid grid(source.get());
    EXPECT_EQ(grid.model()->columnCount(), 9); // without columns: every visible field
    grid.setColumns(designColumns());
    ASSERT_EQ(grid.model()->columnCount(), 3);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Titel1"));
    EXPECT_EQ(grid.columnWidth(0), 200);
    // Row 1 is Beta, whose date is empty. Row 3 is Delta, whose date shows as day.month.year.
    EXPECT_EQ(grid.model()->data(grid.model()->index(1, 1)).toString(), QString());
    EXPECT_EQ(grid.model()->data(grid.model()->index(3, 1)).toString(), QStringLiteral("24.12.2023"));
    EXPECT_EQ(grid.model()->rowCount(), 4);
}

TEST_F(GridTest, KeepsItsLayoutAcrossRecreation) {
    {
        auto grid = shownGrid();
        grid->setColumns(designColumns());
        // The user drags the last column to the front and widens the date.
        grid->horizontalHeader()->moveSection(2, 0);
        // Lets the grid take in the move. After it, column indices follow the new order, so 2 is
        // the date and 1 is the title, as the expected list confirms.
        QCoreApplication::processEvents();
        grid->setColumnWidth(2, 123);
        grid->setColumnTitle(1, QStringLiteral("Titel"));
        // Saved under this key. The grid is destroyed at the end of the block, before a new one
        // reads the key.
        grid->saveLayout(QStringLiteral("BuchGrid"));
    }
    const QList<GridColumn> expected{{QStringLiteral("IstSchulbuch"), QStringLiteral("Schulb."), 60, true},
                                     {QStringLiteral("Titel"), QStringLiteral("Titel"), 200, true},
                                     {QStringLiteral("Datum"), QStringLiteral("Datum1"), 123, true}};
    table->close(); // the layout is read before the data set opens too
    DBGrid grid(source.get());
    grid.setColumns(designColumns());
    // Read while the table is closed, so restoring does not depend on open fields.
    ASSERT_TRUE(grid.restoreLayout(QStringLiteral("BuchGrid")));
    table->open();
    EXPECT_EQ(grid.columns(), expected);
    EXPECT_EQ(grid.columnWidth(0), 60);
    EXPECT_EQ(grid.columnWidth(2), 123);
    // The titles now sit in column 1, with Alpha in row 0.
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 1)).toString(), QStringLiteral("Alpha"));
}

TEST_F(GridTest, IgnoresAMissingOrDamagedLayout) {
    // A one-column layout in the grid's own encoding. The damaged cases below cut it short or
    // extend it.
    const QByteArray valid = gridLayoutToBytes({{QStringLiteral("Titel"), QString(), 80, true}});
    const std::vector<std::pair<const char*, QVariant>> cases{
        {"missing", QVariant()},
        {"empty", QByteArray()},
        {"foreign bytes", QByteArray("\x00\x01TPF0TColumns", 14)},
        {"cut off", valid.left(valid.size() - 3)},
        {"trailing bytes", valid + QByteArray("xx")},
        {"a number", 5},
        {"text", QStringLiteral("Titel;Datum")},
    };
    for (const auto& [what, value] : cases) {
        SCOPED_TRACE(what);
        {
            // The settings object goes out of scope with the block, before the grid reads the key.
            // An invalid value leaves the key absent.
            auto settings = userSettings();
            settings->remove(QStringLiteral("BuchGrid"));
            if (value.isValid()) {
                settings->setValue(QStringLiteral("BuchGrid"), value);
            }
        }
        DBGrid grid(source.get());
        grid.setColumns(designColumns());
        // Every damaged or missing value fails to restore and leaves the design columns unchanged.
        EXPECT_FALSE(grid.restoreLayout(QStringLiteral("BuchGrid")));
        EXPECT_EQ(grid.columns(), designColumns());
    }
    // The uncut bytes do parse, so the failures above come from the damage alone.
    EXPECT_TRUE(gridLayoutFromBytes(valid).has_value());
}

TEST_F(GridTest, CurrentRowFollowsTheDataSetAndTheUser) {
    auto grid = shownGrid();
    // The grid starts on the data set's first row.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    table->last();
    EXPECT_EQ(grid->currentIndex().row(), 3);
    click(*grid, 1);
    // recNo counts from 1, so the clicked row 1 is record 2.
    EXPECT_EQ(table->recNo(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // The vertical header marks the current row.
    EXPECT_EQ(grid->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("▶"));
}

TEST_F(GridTest, LeavingAnEditedRowPostsIt) {
    auto grid = shownGrid();
    table->edit();
    field("Titel").setAsString(QStringLiteral("Aleph"));
    // In Edit state the current row's header shows a different mark.
    EXPECT_EQ(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
    // Clicking another row posts the edit before leaving. Row 2 is id 3.
    click(*grid, 2);
    EXPECT_EQ(stored(1, "Titel").toString(), QStringLiteral("Aleph"));
    EXPECT_EQ(currentId(), 3);
}

TEST_F(GridTest, KeysMoveInsertCancelAndDelete) {
    auto grid = shownGrid();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(currentId(), 2);
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(currentId(), 4);
    QTest::keyClick(grid.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(currentId(), 1);
    // PageDown from id 1 lands on id 4, the last of the four rows.
    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    EXPECT_EQ(currentId(), 4);

    QTest::keyClick(grid.get(), Qt::Key_Insert);
    EXPECT_EQ(table->state(), DataSetState::Insert);
    // While inserting, the new row shows as a fifth row. Escape drops it again.
    EXPECT_EQ(grid->model()->rowCount(), 5);
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(grid->model()->rowCount(), 4);

    // Down on the last row appends; Up leaves the untouched new row again.
    table->last();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(table->state(), DataSetState::Insert);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(table->state(), DataSetState::Browse);
    // The appended row was never stored.
    EXPECT_EQ(storedCount(), 4);

    // Ctrl+Delete asks first. No keeps the row; Yes removes it from both the table and the grid.
    dialogs().expectExactMessage(MsgType::Confirmation, QStringLiteral("Datensatz löschen?"), No);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 4);
    dialogs().expectExactMessage(MsgType::Confirmation, QStringLiteral("Datensatz löschen?"), Yes);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(storedCount(), 3);
    EXPECT_EQ(grid->model()->rowCount(), 3);
}

TEST_F(GridTest, ReadOnlyGridNeitherEditsNorInsertsNorDeletes) {
    auto grid = shownGrid();
    grid->setReadOnly(true);
    QTest::keyClick(grid.get(), Qt::Key_Insert);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    // Neither the keys nor typing change the state or the stored rows, and no cell reports itself
    // as editable.
    QTest::keyClicks(grid.get(), QStringLiteral("x"));
    EXPECT_EQ(table->state(), DataSetState::Browse);
    EXPECT_EQ(storedCount(), 4);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, CellEditsReachTheFieldAndAPostTakesAnOpenEditor) {
    auto grid = shownGrid();
    grid->setColumns(designColumns());
    DBNavigator navigator(source.get());
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // F2 opens the editor on the title cell, which has a 30-character limit.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto* editor = openEditor(*grid);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 30);
    editor->setText(QStringLiteral("Neu"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the editor queued
    // Return only hands the text to the field. The row stays in Edit state until it is posted.
    EXPECT_EQ(table->state(), DataSetState::Edit);
    EXPECT_EQ(field("Titel").asString(), QStringLiteral("Neu"));

    // Still typing in the cell when Post is pressed: the post takes the text.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    editor = openEditor(*grid);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Neuer"));
    // The navigator shares the grid's source, so its Post has to pick up the text still in the
    // open editor. stored reads the row back from the database.
    ASSERT_TRUE(navigator.btnClick(NavButton::Post));
    EXPECT_EQ(stored(1, "Titel").toString(), QStringLiteral("Neuer"));
}

TEST_F(GridTest, ArrangesAUsersLayoutOverTheColumnsShownWithTheirTitles) {
    DBGrid grid(source.get());
    grid.setColumns(designColumns());
    grid.setColumnTitle(0, QStringLiteral("Title")); // as a translation leaves it
    // A stored layout: its own (old) titles, a field the grid does not show, one field twice, one missing.
    grid.arrangeColumns({{QStringLiteral("istschulbuch"), QStringLiteral("alt"), 40, false},
                         {QStringLiteral("Bild"), QStringLiteral("Bild"), 50, true},
                         {QStringLiteral("Titel"), QStringLiteral("Titel1"), 300, true},
                         {QStringLiteral("Titel"), QStringLiteral("Titel1"), 10, true}});
    // Columns are matched by field name ignoring case. Each keeps the stored spelling, width and
    // visible flag, but takes the grid's current title. Bild is dropped because the grid does not
    // show it, and the second Titel entry loses to the first. Datum, which the layout lacks, is
    // appended with its design values.
    const QList<GridColumn> expected = {
        {QStringLiteral("istschulbuch"), QStringLiteral("Schulb."), 40, false},
        {QStringLiteral("Titel"), QStringLiteral("Title"), 300, true},
        {QStringLiteral("Datum"), QStringLiteral("Datum1"), -1, true}};
    EXPECT_EQ(grid.columns(), expected);
}

TEST_F(GridTest, SelectsRowsByBookmarkAndKeepsThemAcrossADelete) {
    auto grid = shownGrid();
    grid->setMultiSelect(true);
    // Ctrl-clicks on rows 2, 0 and 3 select ids 3, 1 and 4, listed in click order rather than row
    // order.
    click(*grid, 2, Qt::ControlModifier);
    click(*grid, 0, Qt::ControlModifier);
    click(*grid, 3, Qt::ControlModifier);
    EXPECT_EQ(selectedIds(*grid), (QList<qint64>{3, 1, 4}));
    EXPECT_TRUE(grid->isRowSelected(2));
    EXPECT_FALSE(grid->isRowSelected(1));

    table->setRecNo(3);
    // Deleting id 3 drops its bookmark. Row 2 shows as selected again because id 4 has moved up
    // into it.
    table->remove(); // id 3
    EXPECT_EQ(selectedIds(*grid), (QList<qint64>{1, 4}));
    EXPECT_TRUE(grid->isRowSelected(2)); // now id 4
    EXPECT_FALSE(grid->isRowSelected(1));

    click(*grid, 0, Qt::ControlModifier); // off again
    EXPECT_EQ(selectedIds(*grid), (QList<qint64>{4}));
    click(*grid, 1); // a plain click starts anew
    EXPECT_TRUE(grid->selectedRows().isEmpty());
    // A Shift-click from row 1 to row 2 selects the range, ids 2 and 4.
    click(*grid, 2, Qt::ShiftModifier);
    EXPECT_EQ(selectedIds(*grid), (QList<qint64>{2, 4}));
    grid->clearSelectedRows();
    // Selects every row left after the delete: ids 1, 2 and 4.
    grid->selectAllRows();
    EXPECT_EQ(selectedIds(*grid), (QList<qint64>{1, 2, 4}));
    // Unmarks whichever row is current, which leaves two of the three.
    grid->setCurrentRowSelected(false);
    EXPECT_EQ(grid->selectedCount(), 2);
}

TEST_F(GridTest, SelectsAllRowsOfAQueryWithoutLosingThePlace) {
    // Ordered by title, so the bookmarks follow Alpha, Beta, Delta, Gamma rather than the ids.
    db::Query query(&db, QStringLiteral("SELECT Id, Titel FROM buch ORDER BY Titel"));
    query.open();
    db::DataSource querySource(&query);
    DBGrid grid(&querySource);
    grid.setMultiSelect(true);
    query.setRecNo(2);
    // Selecting all walks the query, yet the query stays on record 2.
    grid.selectAllRows();
    EXPECT_EQ(query.recNo(), 2);
    QStringList titles;
    for (const db::Bookmark& b : grid.selectedRows()) {
        // Each bookmark has to lead back to its row.
        ASSERT_TRUE(query.gotoBookmark(b));
        titles << query.fieldByName(QStringLiteral("Titel")).asString();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"),
                                   QStringLiteral("Gamma")}));
}

TEST_F(GridTest, FetchesOnlyTheRowsItShows) {
    // One transaction holds the 50000 inserts. The statement closes with its block, before the
    // commit.
    db.begin();
    {
        db::Statement insert(db, QStringLiteral("INSERT INTO buch (Titel) VALUES (?)"));
        for (int i = 0; i < 50000; ++i) {
            insert.bind(1, QStringLiteral("Titel %1").arg(i));
            insert.exec();
        }
    }
    db.commit();
    // Refresh lets the table see the new rows.
    table->refresh();
    int texts = 0;
    // Counts each time a title's text is asked for while the grid draws its cells.
    field("Titel").events().onGetText = [&](const db::Field& f, bool) {
        ++texts;
        return f.asString();
    };
    auto grid = shownGrid();
    grid->setColumns({{QStringLiteral("Titel"), QString(), 200, true}});
    QCoreApplication::processEvents();
    grid->repaint();
    table->last();
    grid->repaint();
    // 50000 added rows plus the four fixture rows. The current row follows last() to row 50003.
    EXPECT_EQ(grid->model()->rowCount(), 50004);
    EXPECT_EQ(grid->currentIndex().row(), 50003);
    EXPECT_GT(texts, 0);
    // Fewer than 2000 texts for 50004 rows means only the rows drawn at the top and at the end
    // were formatted.
    EXPECT_LT(texts, 2000);
}

} // namespace
} // namespace kolvu::ui::testing
