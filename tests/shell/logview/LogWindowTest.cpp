// The log window in use: translated words, the desk's refresh, older rows,
// the stored grid layout and window position, and the hooks.

#include "tests/shell/logview/LogViewFixture.h"

#include "common/Translate.h"
#include "platform/core/Settings.h"
#include "platform/ui/data/DBGrid.h"
#include "platform/ui/data/DateEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace kolvu::test {
namespace {

class LogWindowTest : public LogViewTest {
protected:
    // What the desk calls after a log row and when it closes.
    void refreshFromDesk() { emit dm().logWritten(); }
    // After deskClosed the window is hidden, as the tests check with isVisible().
    void closeFromDesk() { emit dm().deskClosed(); }
    // These are the titles the grid displays, in grid order; they follow the language, while
    // columnFields() gives the field names, which do not.
    QStringList columnTitles() {
        QStringList titles;
        for (int i = 0; i < window().DBGrid1->columns().size(); ++i) {
            titles << window().DBGrid1->columnTitle(i);
        }
        return titles;
    }
    QStringList columnFields() {
        QStringList fields;
        for (const ui::GridColumn& column : window().DBGrid1->columns()) {
            fields << column.fieldName;
        }
        return fields;
    }
    // This is the displayed text of Aktion, which can be translated while the stored value stays
    // the fixed word.
    QStringList shownActions() {
        db::Query& log = dm().qryProtokoll;
        QStringList words;
        for (int row = 0; row < log.displayRowCount(); ++row) {
            words << log.displayText(row, &log.fieldByName(QStringLiteral("Aktion")));
        }
        return words;
    }
    // The whole of March, read two rows at a time.
    void openMonthInPagesOfTwo() {
        writeLog();
        start(LanguageGerman);
        // The page size is set before the window is shown, so the first read of March brings only
        // the two newest rows, L5 and L6, and older rows remain.
        window().logQuery().setPageRows(2);
        showWindow();
        setFilter(QDate(2024, 3, 1), QDate(2024, 3, 31), {}, true, true);
    }
    static QStringList labels(std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names) {
            list << QString::fromUtf8(name);
        }
        return list;
    }
};

TEST_F(LogWindowTest, GermanWindowShowsItsDesignTexts) {
    // The default range is today, 2024-03-15, so only L4, L5 and L6 are shown; column 3 is Titel
    // at its design width of 180.
    openLog(LanguageGerman);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Protokoll"));
    EXPECT_EQ(window().GroupBox1->title(), QStringLiteral("Typ"));
    EXPECT_EQ(window().CheckBox2->text(), QStringLiteral("Rückgabe"));
    EXPECT_EQ(window().Label1->text(), QStringLiteral("von : "));
    EXPECT_EQ(columnTitles(), labels({"Datum", "Aktion", "Inventarnummer", "Titel", "Name", "Vorname",
                                      "Klasse", "Ausgabedatum"}));
    EXPECT_EQ(window().DBGrid1->columns().at(3).width, 180);
    EXPECT_EQ(window().DateTimePicker1->text(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(shownActions(), (QStringList{QStringLiteral("Ausleihe"), QStringLiteral("Ohne_Rückgabe"),
                                           QStringLiteral("Ausleihe")}));
}

TEST_F(LogWindowTest, EnglishShowsTranslatedWordsButFiltersByTheFixedOnes) {
    // "Ohne_Rückgabe" is expected to stay untranslated in the English display, next to Loan and
    // Return.
    openLog(LanguageEnglish);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Loan log"));
    EXPECT_EQ(window().CheckBox1->text(), QStringLiteral("Loan"));
    EXPECT_EQ(window().GroupBox3->title(), QStringLiteral("Inventory number"));
    EXPECT_EQ(columnTitles(), labels({"Date", "Action", "Inventory no.", "Title", "Name", "First name",
                                      "Class", "Loan date"}));
    EXPECT_EQ(window().DateTimePicker2->text(), QStringLiteral("03/15/2024"));

    setFilter(QDate(2024, 3, 1), QDate(2024, 3, 31), {}, true, true);
    EXPECT_EQ(shownActions(), labels({"Loan", "Return", "Loan", "Loan", "Ohne_Rückgabe", "Loan"}));
    // The stored words stay as they are.
    dm().qryProtokoll.first();
    EXPECT_EQ(dm().qryProtokoll.fieldByName(QStringLiteral("Aktion")).asString(), LogWords::ausleihe());

    // With loans only, L5 is absent just as it is with returns only, so an Ohne_Rückgabe row shows
    // only when both boxes are ticked.
    setFilter(QDate(2024, 3, 1), QDate(2024, 3, 31), {}, true, false);
    EXPECT_EQ(shownRows(), labels({"L1", "L3", "L4", "L6"}));
    setFilter(QDate(2024, 3, 1), QDate(2024, 3, 31), {}, false, true);
    EXPECT_EQ(shownRows(), labels({"L2"}));
}

class LogWindowWidthTest : public LogWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(LogWindowWidthTest, AllColumnsFitTheWindowAtItsDefaultSize) {
    openLog(GetParam());
    ui::DBGrid* grid = window().DBGrid1;
    const int last = grid->model()->columnCount() - 1;
    // There are eight columns, Datum to Ausgabedatum, so the last index is 7.
    ASSERT_EQ(last, 7);
    // The viewport has no width until the layout has run, and the overflow would be wrong before
    // then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->viewport()->width() > 0; }, 5000));
    // The overflow is the right edge of the last column minus the viewport width; zero or less
    // means every column fits.
    const int overflow =
        grid->columnViewportPosition(last) + grid->columnWidth(last) - grid->viewport()->width();
    if (window().frameGeometry().width() < window().screen()->availableGeometry().width()) {
        EXPECT_LE(overflow, 0);
    } else {
        // A screen narrower than the window's default width holds the window with its frame; the
        // last columns are then reached by scrolling.
        EXPECT_TRUE(overflow <= 0 || grid->horizontalScrollBar()->maximum() > 0);
    }
    const QFontMetrics metrics(grid->horizontalHeader()->font());
    // Each column is at least as wide as its title in the header font, so no translated title is
    // cut.
    for (int column = 0; column <= last; ++column) {
        EXPECT_GE(grid->columnWidth(column), metrics.horizontalAdvance(grid->columnTitle(column)))
            << grid->columnTitle(column).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LogWindowWidthTest, ::testing::Values(LanguageGerman, LanguageEnglish));

TEST_F(LogWindowTest, TranslatedTitlesStayOnTheirColumnsAfterTheUserMovedThem) {
    // A layout stored in German with "Aktion" moved to the front and "Titel" widened.
    QList<ui::GridColumn> stored = TfrmProtokoll::designColumns();
    // Moving index 1 to 0 puts Aktion first and leaves Titel at index 3, which then gets width
    // 260.
    stored.move(1, 0);
    stored[3].width = 260;
    ui::storeGridLayout(TfrmProtokoll::GridSettingName(), stored);
    openLog(LanguageEnglish);
    // The fields follow the stored order, including the lower-case "klasse" field, while the
    // titles are matched to the fields and translated, not taken by position.
    EXPECT_EQ(columnFields(), labels({"Aktion", "Datum", "Inventarnummer", "Titel", "Name", "Vorname",
                                      "klasse", "Ausgabedatum"}));
    EXPECT_EQ(columnTitles(), labels({"Action", "Date", "Inventory no.", "Title", "Name", "First name",
                                      "Class", "Loan date"}));
    EXPECT_EQ(window().DBGrid1->columns().at(3).width, 260);
}

TEST_F(LogWindowTest, ANewDeskRowAppearsAsTheCurrentRow) {
    openLog(LanguageGerman);
    // Only today's rows are shown before the desk writes anything.
    ASSERT_EQ(shownRows(), labels({"L4", "L5", "L6"}));

    addLogRow(QStringLiteral("L7"), QDate(2024, 3, 15), LogWords::rueckgabe(), anna, momo, QDate(2024, 3, 1));
    refreshFromDesk();
    EXPECT_EQ(shownRows(), labels({"L4", "L5", "L6", "L7"}));
    db::Query& log = dm().qryProtokoll;
    // The new row L7 is the fourth shown and becomes current; recNo counts from 1.
    EXPECT_EQ(log.recNo(), 4);
    EXPECT_EQ(log.fieldByName(QStringLiteral("Titel")).asString(), QStringLiteral("Momo"));

    // A row outside the range changes nothing shown.
    addLogRow(QStringLiteral("L8"), QDate(2024, 3, 2), LogWords::ausleihe(), bernd, emil);
    refreshFromDesk();
    EXPECT_EQ(shownRows(), labels({"L4", "L5", "L6", "L7"}));
}

TEST_F(LogWindowTest, TheRefreshReadsOnlyTheRowsShownAndTheNewOnes) {
    // Only L5 and L6 have been read, and hasOlder() confirms that L3 and L4 remain unread.
    openMonthInPagesOfTwo();
    ASSERT_EQ(shownRows(), labels({"L5", "L6"}));
    EXPECT_TRUE(window().logQuery().hasOlder());

    addLogRow(QStringLiteral("L7"), QDate(2024, 3, 15), LogWords::ausleihe(), bernd, momo);
    // The refresh adds L7 after the shown rows without reading the older page, and moves to L7 at
    // recNo 3.
    refreshFromDesk();
    EXPECT_EQ(shownRows(), labels({"L5", "L6", "L7"}));
    EXPECT_EQ(dm().qryProtokoll.recNo(), 3);
}

// After a loan the window reads the new rows alone: what it shows stays as
// read, and a row read once is never shown twice.
TEST_F(LogWindowTest, TheRefreshReadsTheNewRowsAlone) {
    openLog(LanguageGerman);
    ASSERT_EQ(shownRows(), labels({"L4", "L5", "L6"}));
    // Another computer renumbers the copy of a shown row: the shown row is not read again.
    db::Query& log = dm().qryProtokoll;
    // Row 2 is L5, whose copy is Emil.
    log.setRecNo(2);
    const qint64 shownNumber = log.fieldByName(QStringLiteral("Inventarnummer")).asLargeInt();
    exec(QStringLiteral("UPDATE buch SET Inventarnummer = 9999 WHERE Id = %1").arg(emil));
    addLogRow(QStringLiteral("L7"), QDate(2024, 3, 15), LogWords::ausleihe(), bernd, momo);
    // The second refresh checks that L7, already read, is not appended a second time.
    refreshFromDesk();
    refreshFromDesk();
    EXPECT_EQ(shownRows(), labels({"L4", "L5", "L6", "L7"}));
    log.setRecNo(2);
    // L5 keeps the inventory number it was read with, because the refresh does not read shown rows
    // again.
    EXPECT_EQ(log.fieldByName(QStringLiteral("Inventarnummer")).asLargeInt(), shownNumber);
    addLogRow(QStringLiteral("L8"), QDate(2024, 3, 15), LogWords::rueckgabe(), bernd, momo,
              QDate(2024, 3, 15));
    refreshFromDesk();
    EXPECT_EQ(shownRows(), labels({"L4", "L5", "L6", "L7", "L8"}));
    // L8 becomes current as the fifth row.
    EXPECT_EQ(log.recNo(), 5);
}

TEST_F(LogWindowTest, TheRefreshPutsBackTheWindowsOwnStatement) {
    openLog(LanguageGerman);
    // Another user of the query (the log export) has replaced its statement.
    db::Query& log = dm().qryProtokoll;
    // The statement is replaced with one that lists all six rows by ID and has no date filter.
    log.close();
    log.setSql(
        QStringLiteral("SELECT protokoll.ID, protokoll.Datum, protokoll.Ausgabedatum, protokoll.Aktion, "
                       "buch.Titel, buch.Inventarnummer, kind.Name, kind.Vorname, kind.Klasse AS klasse "
                       "FROM protokoll LEFT JOIN kind ON kind.Id = protokoll.Kind_id "
                       "LEFT JOIN buch ON buch.Id = protokoll.Buch_id ORDER BY protokoll.ID"));
    log.open();
    ASSERT_EQ(log.recordCount(), 6);

    // The refresh has to restore the window's own statement and filter, bringing back L4 to L6.
    refreshFromDesk();
    EXPECT_EQ(shownRows(), labels({"L4", "L5", "L6"}));
}

TEST_F(LogWindowTest, AHiddenWindowRebuildsWhenItIsShownAgain) {
    openLog(LanguageGerman);
    closeFromDesk();
    ASSERT_FALSE(window().isVisible());

    addLogRow(QStringLiteral("L7"), QDate(2024, 3, 15), LogWords::ausleihe(), bernd, momo);
    // The window is hidden, so the refresh leaves the query as it was and L7 is not added yet.
    refreshFromDesk();
    EXPECT_EQ(shownRows(), labels({"L4", "L5", "L6"}));

    window().showNonModal();
    // This is the window's second activation; it rebuilds the rows and picks up L7.
    ASSERT_TRUE(waitForActivations(2));
    EXPECT_EQ(shownRows(), labels({"L4", "L5", "L6", "L7"}));
    // The filters stay as the user left them; the dates are set once.
    EXPECT_EQ(window().DateTimePicker1->date(), QDate(2024, 3, 15));
}

TEST_F(LogWindowTest, OlderRowsJoinWhenTheUserReachesTheTop) {
    openMonthInPagesOfTwo();
    ASSERT_EQ(shownRows(), labels({"L5", "L6"}));
    db::Query& log = dm().qryProtokoll;

    // Reaching the first row makes the window fetch the next older page while events are
    // processed, so the test waits for the count to grow.
    log.first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.recordCount() == 4; }, 5000));
    EXPECT_EQ(shownRows(), labels({"L3", "L4", "L5", "L6"}));
    // Still on the row the user had reached.
    EXPECT_EQ(log.recNo(), 3);
    EXPECT_EQ(log.fieldByName(QStringLiteral("Aktion")).asString(), LogWords::ohneRueckgabe());

    log.first();
    // The second page brings L1 and L2, and L3, now the first row reached, likewise moves to recNo
    // 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.recordCount() == 6; }, 5000));
    EXPECT_EQ(shownRows(), labels({"L1", "L2", "L3", "L4", "L5", "L6"}));
    EXPECT_EQ(log.recNo(), 3);
    EXPECT_FALSE(window().logQuery().hasOlder());
}

TEST_F(LogWindowTest, GridLayoutAndPositionAreKeptAcrossReopening) {
    openLog(LanguageGerman);
    QHeaderView* header = window().DBGrid1->horizontalHeader();
    // moveSection uses visual positions; the test waits until the grid's column list reflects the
    // move.
    header->moveSection(3, 0); // "Titel" to the front
    ASSERT_TRUE(QTest::qWaitFor([&] { return columnFields().value(0) == QStringLiteral("Titel"); }, 5000));
    // resizeSection takes a logical index, and 4 is the Name column.
    header->resizeSection(4, 150); // "Name"
    window().resize(640, 360);
    closeFromDesk();
    ASSERT_FALSE(window().isVisible());
    // Closing saves the size through the window store set up in SetUp.
    EXPECT_EQ(value(QStringLiteral("SELECT Width FROM Fenster WHERE WindowName = 'Protokoll'")).toInt(), 640);

    // A new window is created, which reads the stored layout and position.
    destroyWindow();
    showWindow();
    EXPECT_EQ(columnFields(), labels({"Titel", "Datum", "Aktion", "Inventarnummer", "Name", "Vorname",
                                      "klasse", "Ausgabedatum"}));
    EXPECT_EQ(window().DBGrid1->columns().at(4).width, 150);
    // Titel, now first, keeps its design width of 180.
    EXPECT_EQ(window().DBGrid1->columns().at(0).width, 180);
    EXPECT_EQ(window().size(), QSize(640, 360));
}

TEST_F(LogWindowTest, ADamagedLayoutLeavesTheColumnsAsTheyAre) {
    // The stored value is not a column layout, so the grid keeps its design columns.
    userSettings()->setValue(TfrmProtokoll::GridSettingName(), QByteArray("kein Spaltenlayout"));
    openLog(LanguageGerman);
    EXPECT_EQ(window().DBGrid1->columns(), TfrmProtokoll::designColumns());
}

TEST_F(LogWindowTest, TheHooksReachTheWindowWhileItExists) {
    start(LanguageGerman);
    // Before any window exists the desk's hooks reach nothing, and the refresh in the next step
    // must do nothing.
    EXPECT_FALSE(dm().logFollowed());
    refreshFromDesk(); // nothing to refresh yet
    showWindow();
    ASSERT_TRUE(dm().logFollowed());
    closeFromDesk();
    EXPECT_FALSE(window().isVisible());
    destroyWindow();
    EXPECT_FALSE(dm().logFollowed());
    // After the window is destroyed, refresh and close must not reach it.
    refreshFromDesk();
    closeFromDesk();
}

TEST_F(LogWindowTest, ASecondWindowCannotTakeOverTheDesksHooks) {
    start(LanguageGerman);
    window();
    // A second window throws while the first exists, so the desk's hooks stay with the first.
    EXPECT_THROW(TfrmProtokoll second(dm()), std::logic_error);
    // The first window is still the one the desk reaches.
    ASSERT_TRUE(dm().logFollowed());
    window().showNonModal();
    // This is the first window's first activation, because it has not been shown before.
    ASSERT_TRUE(waitForActivations(1));
    closeFromDesk();
    EXPECT_FALSE(window().isVisible());
}

} // namespace
} // namespace kolvu::test
