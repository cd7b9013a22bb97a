// Handing a table over: the clipboard text, the spreadsheet file's sheet and
// cells read back, and which program opens it.

#include "platform/sys/GridHandOver.h"

#include "platform/sys/SysFakes.h"
#include "platform/sys/TempFolder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XlsxCells.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace kolvu::test {
namespace {

using sys::GridCells;

// Builds a grid that has a title row and no data rows. It gives the smallest table, and a second
// hand-over whose file must differ from the first.
GridCells textCells(const QStringList& header) {
    GridCells cells;
    cells.header = header;
    return cells;
}

// The rows hold cells the hand-over must carry over as text: a CR LF break inside a cell, barcodes
// with leading zeros, a text that starts like a formula, a tab inside a name, an empty cell and
// double quotes.
GridCells sample() {
    GridCells cells;
    cells.header = {QStringLiteral("Name"), QStringLiteral("Barcode"), QStringLiteral("Bemerkungen")};
    cells.rows = {
        {QStringLiteral("Müller"), QStringLiteral("2000002000013"), QStringLiteral("Zeile 1\r\nZeile 2")},
        {QStringLiteral("Öztürk"), QStringLiteral("0001234567890"), QStringLiteral("=1+1")},
        {QStringLiteral("Tab\tName"), QString(), QStringLiteral("\"zitiert\"")},
    };
    return cells;
}

class GridHandOverTest : public KolvuTest {};

TEST_F(GridHandOverTest, TheTextHasATabAfterEachCellAndCrLfBetweenLines) {
    // Every cell is followed by a tab, the last one in a line too. Lines are joined by CR LF, with
    // none after the last line. CR and LF each become a blank, so "Zeile 1\r\nZeile 2" gets two
    // blanks. A tab inside a cell becomes one blank, and quotes are kept without quoting.
    const QString expected = QStringLiteral("Name\tBarcode\tBemerkungen\t\r\n"
                                            "Müller\t2000002000013\tZeile 1  Zeile 2\t\r\n"
                                            "Öztürk\t0001234567890\t=1+1\t\r\n"
                                            "Tab Name\t\t\"zitiert\"\t");
    EXPECT_EQ(sys::tabSeparatedText(sample()), expected);
    // A grid with only a title row gives that single line, still ending in a tab and with no CR
    // LF.
    EXPECT_EQ(sys::tabSeparatedText(textCells({QStringLiteral("Nur")})), QStringLiteral("Nur\t"));

    // The text read back from the application clipboard must equal the text that was put there.
    sys::putOnClipboard(expected);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

TEST_F(GridHandOverTest, TheWorkbookHoldsOneSheetGridDataWithTheCellsAsTexts) {
    const QString file = tempPath(QStringLiteral("Tabelle.xlsx"));
    QString error;
    // The sheet takes its name from gridSheetName, and the error text is printed if writing fails.
    ASSERT_TRUE(sys::writeWorkbook(file, sys::gridSheetName(), sample(), &error)) << error.toStdString();
    const std::optional<XlsxContent> content = readXlsx(file, &error);
    ASSERT_TRUE(content) << error.toStdString();
    // Each cell reads back as the same text the clipboard gets, so the workbook and the clipboard
    // agree.
    EXPECT_EQ(content->sheetNames, QStringList{QStringLiteral("Grid Data")});
    // Codes keep their leading zeros and a formula stays a text; line breaks become blanks as on the
    // clipboard.
    const QList<QStringList> expected = {
        {QStringLiteral("Name"), QStringLiteral("Barcode"), QStringLiteral("Bemerkungen")},
        {QStringLiteral("Müller"), QStringLiteral("2000002000013"), QStringLiteral("Zeile 1  Zeile 2")},
        {QStringLiteral("Öztürk"), QStringLiteral("0001234567890"), QStringLiteral("=1+1")},
        {QStringLiteral("Tab Name"), QString(), QStringLiteral("\"zitiert\"")},
    };
    EXPECT_EQ(content->rows, expected);
}

TEST_F(GridHandOverTest, NumbersAmountsAndDatesAreCellsASpreadsheetReckonsWith) {
    using sys::CellKind;
    // Each column has a kind. rows carry the shown text and values the typed value of each cell.
    // The read-back shows the typed value in the number, currency, date and date-time columns,
    // while the text column keeps its string.
    GridCells cells;
    cells.header = {QStringLiteral("Inventarnr."), QStringLiteral("Preis"), QStringLiteral("Datum"),
                    QStringLiteral("Barcode"), QStringLiteral("Geändert")};
    cells.kinds = {CellKind::Number, CellKind::Currency, CellKind::Date, CellKind::Text, CellKind::DateTime};
    cells.rows = {{QStringLiteral("101"), QStringLiteral("12,95 €"), QStringLiteral("15.03.2024"),
                   QStringLiteral("0001234567890"), QStringLiteral("15.03.2024 10:30:00")},
                  {QString(), QString(), QString(), QString(), QString()}};
    // The second row is empty in both text and value, so it writes no cells and the file reads
    // back with only the title row and one data row.
    cells.values = {
        {101.0, 12.95, QDate(2024, 3, 15), QVariant(), QDateTime(QDate(2024, 3, 15), QTime(10, 30))},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    // A Qt pattern such as "dd.MM.yyyy" is turned into the spreadsheet form "dd.mm.yyyy". The
    // date-time column joins the date and time formats with a blank, which gives "dd.mm.yyyy
    // hh:mm:ss".
    cells.dateFormat = sys::spreadsheetFormat(QStringLiteral("dd.MM.yyyy"));
    cells.timeFormat = sys::spreadsheetFormat(QStringLiteral("HH:mm:ss"));
    const QString file = tempPath(QStringLiteral("Zahlen.xlsx"));
    QString error;
    ASSERT_TRUE(sys::writeWorkbook(file, sys::gridSheetName(), cells, &error)) << error.toStdString();
    const std::optional<XlsxContent> content = readXlsx(file, &error);
    ASSERT_TRUE(content) << error.toStdString();
    ASSERT_EQ(content->rows.size(), 2) << "an empty row writes no cells";
    // 2024-03-15 is day 45366 of the spreadsheet's calendar; 10:30 is 0.4375 of a day.
    EXPECT_EQ(content->rows.value(1),
              (QStringList{QStringLiteral("101"), QStringLiteral("12.95"), QStringLiteral("45366"),
                           QStringLiteral("0001234567890"), QStringLiteral("45366.4375")}));
    EXPECT_EQ(content->kinds.value(1),
              (QStringList{QStringLiteral("number"), QStringLiteral("number"), QStringLiteral("number"),
                           QStringLiteral("text"), QStringLiteral("number")}));
    // Only the currency, date and date-time cells carry a number format; the number and text
    // columns have none.
    EXPECT_EQ(content->formats.value(1),
              (QStringList{QString(), QStringLiteral("#,##0.00 \"€\""), QStringLiteral("dd.mm.yyyy"),
                           QString(), QStringLiteral("dd.mm.yyyy hh:mm:ss")}));
    EXPECT_EQ(content->kinds.value(0), QStringList(5, QStringLiteral("text"))) << "the titles are texts";
    // An upper-case "MM" becomes "mm" wherever it stands in the pattern.
    EXPECT_EQ(sys::spreadsheetFormat(QStringLiteral("MM/dd/yyyy")), QStringLiteral("mm/dd/yyyy"));
}

TEST_F(GridHandOverTest, AWorkbookThatCannotBeWrittenLeavesNoFile) {
    // The folder "fehlt" does not exist, so the file cannot be created.
    const QString file = tempPath(QStringLiteral("fehlt/Tabelle.xlsx"));
    QString error;
    EXPECT_FALSE(sys::writeWorkbook(file, sys::gridSheetName(), sample(), &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed write gives an error text and leaves no partial file at the path.
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(GridHandOverTest, TheDesktopsSpreadsheetProgramOpensTheFileIfItHasOne) {
    // Each case sets whether the xdg-mime query starts and what it prints.
    struct Case {
        const char* what;
        bool queryStarts;
        QByteArray queryAnswer;
        bool expectOpened;
    } cases[] = {
        {"a program for .xlsx", true, "libreoffice-calc.desktop\n", true},
        {"no program for .xlsx", true, "\n", false},
        {"no xdg-mime to ask", false, {}, true},
    };
    // A blank answer means the desktop names no program, so the file is written but not opened.
    // When xdg-mime cannot run at all, opening is still tried.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fakes keep their records across iterations, so both are emptied before each case.
        env().processes().requests.clear();
        env().shell().opened.clear();
        sys::ProcessResult answer;
        answer.started = c.queryStarts;
        answer.finished = c.queryStarts;
        answer.exitCode = 0;
        answer.output = c.queryAnswer;
        // The queued answer goes to the xdg-mime query, which the size check below shows is the
        // only process run.
        env().processes().queueResult(answer);

        QString path;
        // In every case the file is written and its path returned, whether or not a program opens
        // it.
        EXPECT_EQ(sys::handOverToSpreadsheet(sample(), &path),
                  c.expectOpened ? sys::HandOver::Opened : sys::HandOver::NotOpened);
        ASSERT_EQ(env().processes().requests.size(), 1);
        const sys::ProcessRequest& query = env().processes().requests.first();
        EXPECT_EQ(query.program, QStringLiteral("xdg-mime"));
        EXPECT_EQ(query.arguments,
                  (QStringList{
                      QStringLiteral("query"), QStringLiteral("default"),
                      QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")}));
        // The file goes into the user's documents folder, where the user finds it again
        // also when no program opened it.
        EXPECT_TRUE(path.startsWith(qEnvironmentVariable("KOLVU_DOCUMENTS_DIR") + QLatin1Char('/')));
        // The path up to and including its last '/' must equal documentsFolder, so documentsFolder
        // ends with a slash.
        EXPECT_EQ(path.left(path.lastIndexOf(u'/') + 1), sys::documentsFolder());
        EXPECT_TRUE(path.endsWith(QStringLiteral(".xlsx")));
        EXPECT_TRUE(QFileInfo::exists(path));
        // The shell fake records each open request: it holds exactly the file when a program opens
        // it, and nothing otherwise.
        EXPECT_EQ(env().shell().opened, c.expectOpened ? QStringList{path} : QStringList{});
    }
}

TEST_F(GridHandOverTest, AFileStillOpenFromEarlierIsNotOverwritten) {
    sys::ProcessResult answer;
    answer.started = answer.finished = true;
    answer.output = "calc.desktop";
    // defaultResult answers every process run, so both hand-overs find a program.
    env().processes().defaultResult = answer;
    QString first;
    QString second;
    ASSERT_EQ(sys::handOverToSpreadsheet(sample(), &first), sys::HandOver::Opened);
    ASSERT_EQ(sys::handOverToSpreadsheet(textCells({QStringLiteral("zwei")}), &second),
              sys::HandOver::Opened);
    // The second hand-over picks a new file name instead of replacing the first, and the first
    // still holds the sample's rows.
    EXPECT_NE(first, second);
    EXPECT_EQ(readXlsx(first)->rows.value(1).value(0), QStringLiteral("Müller"));
    // A grid with only a title row reads back as a single row.
    EXPECT_EQ(readXlsx(second)->rows, (QList<QStringList>{{QStringLiteral("zwei")}}));
}

} // namespace
} // namespace kolvu::test
