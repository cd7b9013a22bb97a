#pragma once
// Handing a table of texts over: TAB-separated on the clipboard, and as a
// spreadsheet file opened with the desktop's spreadsheet program.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kolvu::sys {

// What a column holds: texts (codes among them), or numbers, amounts of money,
// dates and times that a spreadsheet can reckon with.
enum class CellKind { Text, Number, Currency, Date, DateTime, Time };

// A table: the titles, then the rows (each as long as the titles) as they are shown.
// Columns of another kind than Text also carry the value behind each shown cell
// (a number, QDate, QDateTime or QTime; null for an empty cell), for the spreadsheet.
struct GridCells {
    QStringList header;
    QList<QStringList> rows;
    QList<CellKind> kinds;      // one per column; missing: Text
    QList<QVariantList> values; // one per row, as rows; missing: the texts only
    // The spreadsheet's number formats for dates and times, as the program shows them.
    QString dateFormat = QStringLiteral("dd.mm.yyyy");
    QString timeFormat = QStringLiteral("hh:mm:ss");
};

// A Qt date or time pattern ("dd.MM.yyyy", "MM/dd/yyyy", "HH:mm:ss") as a spreadsheet's format code.
QString spreadsheetFormat(const QString& qtPattern);

// The worksheet's name in a handed-over spreadsheet.
inline QString gridSheetName() {
    return QStringLiteral("Grid Data");
}

// The header line and one line per row, every cell followed by a TAB and the
// lines joined by CR LF. A TAB, CR or LF inside a cell becomes a blank, so
// that the cells stay where they belong.
QString tabSeparatedText(const GridCells& cells);
// The same cleaning for one cell.
QString cellText(const QString& text);

// Puts the text on the clipboard (as plain text).
void putOnClipboard(const QString& text);

// Writes an .xlsx workbook with one worksheet of that name: text columns as texts
// (a code stays a code, a text beginning with "=" stays a text), the other kinds
// as numbers and dates with their formats. False, with the reason in *error,
// when the file could not be written.
bool writeWorkbook(const QString& path, const QString& sheetName, const GridCells& cells,
                   QString* error = nullptr);

// Opens a spreadsheet file with the desktop's program for .xlsx files: false when
// the desktop has none or the opener could not be started.
bool openSpreadsheet(const QString& path);

// The user's documents folder (made when missing), with a final "/"; $KOLVU_DOCUMENTS_DIR
// when that is set (tests). Empty when there is none.
QString documentsFolder();

enum class HandOver {
    Opened,    // written and opened with the spreadsheet program
    NotOpened, // written, but no program opens it: the user finds it where it was saved
    NotWritten,
};
// Writes the cells as a new workbook (worksheet gridSheetName()) into the
// user's documents folder, where the user finds it again, and opens it.
// *path receives the file written.
HandOver handOverToSpreadsheet(const GridCells& cells, QString* path = nullptr);

} // namespace kolvu::sys
