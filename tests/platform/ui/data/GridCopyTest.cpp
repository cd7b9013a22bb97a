// Copying a grid: which columns and rows, in which order, and where they go.

#include "platform/ui/data/GridCopy.h"
#include "platform/db/Field.h"
#include "platform/sys/SysFakes.h"
#include "platform/ui/data/DBGrid.h"
#include "tests/platform/ui/data/DbUiFixture.h"
#include "tests/support/XlsxCells.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kolvu::ui::testing {
namespace {

// Checks how a multi-select DBGrid over the fixture's table is turned into cells for copying.
// gridCells gives the header, a kind per column and the text of the rows. copyGrid puts that text
// on the clipboard and, after Ok, saves a spreadsheet file and either opens it or reports where it
// lies. SetUp gives the grid three columns, of which only the first has its own title, and gives
// the Titel field a display label. desktopHasSpreadsheet sets the default answer of started
// processes, so a test calls it before copyGrid. The four fixture rows have ids 1 to 4 and the
// titles Alpha, Beta, Gamma and Delta.
class GridCopyTest : public DbUiTest {
protected:
    void SetUp() override {
        DbUiTest::SetUp();
        grid = std::make_unique<DBGrid>(source.get());
        grid->setMultiSelect(true);
        grid->setColumns({{QStringLiteral("Titel"), QStringLiteral("Titel1")},
                          {QStringLiteral("Medientyp"), {}},
                          {QStringLiteral("Geschlecht"), {}}});
        // The label differs from the grid's own title Titel1, so a header showing Titel1 proves
        // that the grid's title wins. Where a column has no grid title, as Titel does in
        // ColumnsFollowTheUsersOrder, the header shows this label.
        field("Titel").setDisplayLabel(QStringLiteral("Titel"));
    }
    void TearDown() override {
        // The grid is released before the fixture's own teardown runs, since it was built on the
        // fixture's source.
        grid.reset();
        DbUiTest::TearDown();
    }
    void select(std::initializer_list<qint64> ids) {
        for (qint64 id : ids) {
            // An ASSERT in a void helper returns from the helper only. After a failed locate the
            // test goes on and fails on its own expectations.
            ASSERT_TRUE(table->locate(QStringLiteral("Id"), id));
            // Marks the row the data set now stands on, so the ids end up marked in the order
            // given.
            grid->setCurrentRowSelected(true);
        }
    }
    // xdg-mime names a spreadsheet program, or none.
    void desktopHasSpreadsheet(bool has) {
        sys::ProcessResult answer;
        answer.started = answer.finished = true;
        answer.output = has ? QByteArray("calc.desktop") : QByteArray();
        // Every process the copy starts gets this answer: started and finished, with a desktop
        // file name as output or with no output at all.
        env().processes().defaultResult = answer;
    }

    std::unique_ptr<DBGrid> grid;
};

TEST_F(GridCopyTest, TheCellsAreTheShownColumnsOfTheMarkedRowsInTheirOrder) {
    struct Case {
        const char* what;
        std::initializer_list<qint64> marked;
        QList<QStringList> rows;
    } cases[] = {
        {"marked rows, in the order they were marked",
         {4, 1},
         {{QStringLiteral("Delta"), QStringLiteral("3"), QStringLiteral("W")},
          {QStringLiteral("Alpha"), QStringLiteral("2"), QStringLiteral("W")}}},
        {"no marked row: every row the filter lets through",
         {},
         {{QStringLiteral("Alpha"), QStringLiteral("2"), QStringLiteral("W")},
          {QStringLiteral("Gamma"), QString(), QString()},
          {QStringLiteral("Delta"), QStringLiteral("3"), QStringLiteral("W")}}},
    };
    // Filtering Beta out shows that the unmarked case takes only the rows the filter lets through.
    table->setFilter(QStringLiteral("Titel <> 'Beta'"));
    table->setFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the marks of the previous case, so each case starts with none.
        grid->clearSelectedRows();
        select(c.marked);
        // Puts the data set on id 3, which neither case marks, to check that collecting the cells
        // returns to it afterwards.
        ASSERT_TRUE(table->locate(QStringLiteral("Id"), 3));
        const sys::GridCells cells = gridCells(*grid);
        // The titles the grid shows: its own, else the field's display label.
        EXPECT_EQ(cells.header, (QStringList{QStringLiteral("Titel1"), QStringLiteral("Medientyp"),
                                             QStringLiteral("Geschlecht")}));
        // Medientyp is the only column of numeric kind. Gamma's empty cells come through as empty
        // strings.
        EXPECT_EQ(cells.kinds,
                  (QList<sys::CellKind>{sys::CellKind::Text, sys::CellKind::Number, sys::CellKind::Text}));
        EXPECT_EQ(cells.rows, c.rows);
        EXPECT_EQ(currentId(), 3); // back on its row
    }
}

TEST_F(GridCopyTest, ColumnsFollowTheUsersOrderAndHiddenOnesStayOut) {
    grid->setColumns({{QStringLiteral("Geschlecht"), {}},
                      {QStringLiteral("Titel"), {}},
                      {QStringLiteral("Datum"), {}, -1, false}});
    select({1});
    const sys::GridCells cells = gridCells(*grid);
    EXPECT_EQ(cells.header, (QStringList{QStringLiteral("Geschlecht"), QStringLiteral("Titel")}));
    EXPECT_EQ(cells.rows, (QList<QStringList>{{QStringLiteral("W"), QStringLiteral("Alpha")}}));
}

TEST_F(GridCopyTest, CancelCopiesToTheClipboardOnly) {
    select({2});
    // Cancel on the question leaves the text on the clipboard, starts no process and opens no
    // file.
    dialogs().expectMessage(QStringLiteral("an Excel"), Cancel);
    copyGrid(*grid, QStringLiteral("Möchten Sie die Tabelle an Excel übergeben?"),
             QStringLiteral("kein Excel"));
    // Each cell, the last one included, ends in a tab, and each row ends in CR LF. The header
    // comes first, then only the marked row, id 2.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Titel1\tMedientyp\tGeschlecht\t\r\nBeta\t1\tM\t"));
    EXPECT_TRUE(env().processes().requests.isEmpty());
    EXPECT_TRUE(env().shell().opened.isEmpty());
}

TEST_F(GridCopyTest, OkOpensTheSpreadsheetOrSaysThatNoProgramOpensItAndWhereTheFileIs) {
    for (const bool has : {true, false}) {
        SCOPED_TRACE(has ? "a spreadsheet program" : "no spreadsheet program");
        desktopHasSpreadsheet(has);
        env().shell().opened.clear();
        // Clearing the clipboard first makes the check below prove that this pass wrote it.
        QGuiApplication::clipboard()->clear();
        dialogs().expectMessage(QStringLiteral("an Excel"), Ok);
        // The error joins the second text, a newline with carriage return, and the third text with
        // its #1# replaced by the saved file's path. On this second pass of the loop the expected
        // name ends in 2.
        if (!has) {
            dialogs().expectExactMessage(MsgType::Error, QStringLiteral("kein Excel\n\rgespeichert als ") +
                                                             sys::documentsFolder() +
                                                             QStringLiteral("Grid Data 2.xlsx"));
        }
        copyGrid(*grid, QStringLiteral("Möchten Sie die Tabelle an Excel übergeben?"),
                 QStringLiteral("kein Excel"), QStringLiteral("gespeichert als #1#"));
        // Every expected box was shown.
        EXPECT_TRUE(dialogs().pending().isEmpty());
        // The text is on the clipboard either way.
        EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Titel1\t")));
        ASSERT_EQ(env().shell().opened.size(), has ? 1 : 0);
        if (has) {
            const auto content = kolvu::test::readXlsx(env().shell().opened.first());
            ASSERT_TRUE(content);
            EXPECT_EQ(content->sheetNames, QStringList{QStringLiteral("Grid Data")});
            // Five rows: the header plus all four rows, since nothing is marked and no filter is
            // set. Delta, id 4, comes last.
            EXPECT_EQ(content->rows.size(), 5);
            EXPECT_EQ(content->rows.value(4).value(0), QStringLiteral("Delta"));
        }
    }
}

} // namespace
} // namespace kolvu::ui::testing
