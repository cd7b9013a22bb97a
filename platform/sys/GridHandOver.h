#pragma once
// Handing a table of texts over: TAB-separated on the clipboard, and as a
// spreadsheet file opened with the desktop's spreadsheet program.

#include <QList>
#include <QString>
#include <QStringList>

namespace kolvu::sys {

// A table of texts: the titles, then the rows (each as long as the titles).
struct GridCells {
    QStringList header;
    QList<QStringList> rows;
};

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

// Writes an .xlsx workbook with one worksheet of that name holding the cells as
// texts (a code stays a code, a text beginning with "=" stays a text). False,
// with the reason in *error, when the file could not be written.
bool writeWorkbook(const QString& path, const QString& sheetName, const GridCells& cells,
                   QString* error = nullptr);

// Opens a spreadsheet file with the desktop's program for .xlsx files: false when
// the desktop has none or the opener could not be started.
bool openSpreadsheet(const QString& path);

// Writes the cells as a new workbook (worksheet gridSheetName()) into the
// private temporary folder and opens it; false when it could not be written or
// no program opens it. *path receives the file written.
bool handOverToSpreadsheet(const GridCells& cells, QString* path = nullptr);

} // namespace kolvu::sys
