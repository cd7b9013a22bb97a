/*
 * Turns a GridCells table into TAB-separated clipboard text, or into an .xlsx file written with
 * libxlsxwriter and opened on the desktop. writeWorkbook drives the file. A Workbook guard owns
 * the library handle, and NumberFormats adds one shared format per typed kind. writeRow then
 * writes each row, trying writeValue for typed columns and falling back to the cleaned shown text.
 * handOverToSpreadsheet picks a free name in the documents folder, writes the workbook there and
 * asks openSpreadsheet to open it; a write that fails part-way leaves no file behind.
 */
#include "platform/sys/GridHandOver.h"

#include "platform/sys/ProcessRunner.h"
#include "platform/sys/Shell.h"
#include "platform/sys/TempFolder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <xlsxwriter.h>

#include <optional>
#include <utility>

namespace kolvu::sys {

namespace {

// The most characters a spreadsheet cell holds.
constexpr qsizetype kCellMax = 32767;

// The MIME type asked of xdg-mime when looking for the desktop's default spreadsheet program.
const QString kXlsxMimeType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// Closes a workbook that is given up half-way (its file is then removed).
class Workbook {
public:
    // The encoded path and tmpdir are members so their buffers stay alive past workbook_new_opt;
    // an empty tempDir passes a null tmpdir, leaving the library's default, and a failed creation
    // leaves m_book null for the caller to check through get().
    Workbook(const QString& path, const QString& tempDir) : m_path(path), m_utf8(QFile::encodeName(path)) {
        m_tmpdir = QFile::encodeName(tempDir);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to the file as they are written
        options.tmpdir = m_tmpdir.isEmpty() ? nullptr : m_tmpdir.data();
        m_book = workbook_new_opt(m_utf8.constData(), &options);
    }
    // Only reached with a handle when close() was never called, i.e. when writing was given up:
    // the library finishes its work, then the half-written file is removed.
    ~Workbook() {
        if (m_book) {
            workbook_close(m_book);
            QFile::remove(m_path);
        }
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return m_book; }
    // m_book is cleared before closing, so the destructor neither closes twice nor removes the
    // file, whatever the result; the caller deals with a failed close.
    lxw_error close() {
        lxw_workbook* book = std::exchange(m_book, nullptr);
        return workbook_close(book);
    }

private:
    QString m_path;
    QByteArray m_utf8;
    QByteArray m_tmpdir;
    lxw_workbook* m_book = nullptr;
};

// The library's error code as readable text for *error.
QString reason(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

// The workbook's number formats, one per kind of cell.
struct NumberFormats {
    lxw_format* currency = nullptr;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;
    lxw_format* time = nullptr;

    // Made once per workbook and shared by every typed cell; dateTime joins the two codes with a
    // blank, e.g. "dd.mm.yyyy" and "hh:mm:ss" give "dd.mm.yyyy hh:mm:ss".
    NumberFormats(lxw_workbook* book, const GridCells& cells) {
        auto make = [book](const QString& code) {
            lxw_format* format = workbook_add_format(book);
            const QByteArray utf8 = code.toUtf8();
            format_set_num_format(format, utf8.constData());
            return format;
        };
        currency = make(QStringLiteral("#,##0.00 \"\u20AC\""));
        date = make(cells.dateFormat);
        dateTime = make(cells.dateFormat + u' ' + cells.timeFormat);
        time = make(cells.timeFormat);
    }
};

// An invalid date or time leaves its fields zero, so a Time cell carries only hour, minute and
// second; milliseconds become a fraction of the second, e.g. 12:30:05.250 gives sec 5.25.
lxw_datetime spreadsheetDateTime(const QDate& date, const QTime& time) {
    lxw_datetime at{};
    if (date.isValid()) {
        at.year = date.year();
        at.month = date.month();
        at.day = date.day();
    }
    if (time.isValid()) {
        at.hour = time.hour();
        at.min = time.minute();
        at.sec = time.second() + time.msec() / 1000.0;
    }
    return at;
}

// A typed cell written as its kind; false when it is none (the text is written then).
std::optional<lxw_error> writeValue(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, CellKind kind,
                                    const QVariant& value, const NumberFormats& formats) {
    // std::nullopt means nothing was written and the caller writes the shown text instead, as it
    // does here for an empty (null or invalid) value.
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    switch (kind) {
    case CellKind::Number:
    case CellKind::Currency: {
        bool ok = false;
        // A value that does not convert to a number, such as a text, falls back to the shown text.
        const double number = value.toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
        return worksheet_write_number(sheet, row, column, number,
                                      kind == CellKind::Currency ? formats.currency : nullptr);
    }
    case CellKind::Date:
    case CellKind::DateTime:
    case CellKind::Time: {
        QDate date;
        QTime time;
        // A QDateTime supplies both parts, a QDate only the date, a QTime only the time; a
        // DateTime column holding a QDate is thus written at midnight.
        if (value.typeId() == QMetaType::QDateTime) {
            date = value.toDateTime().date();
            time = value.toDateTime().time();
        } else if (value.typeId() == QMetaType::QDate) {
            date = value.toDate();
        } else if (value.typeId() == QMetaType::QTime) {
            time = value.toTime();
        }
        // Date and DateTime cells need a valid date, Time cells a valid time; anything else falls
        // back to the text.
        if ((kind != CellKind::Time && !date.isValid()) || (kind == CellKind::Time && !time.isValid())) {
            return std::nullopt;
        }
        // Date cells drop the time so the value has no fraction of a day.
        lxw_datetime at = spreadsheetDateTime(date, kind == CellKind::Date ? QTime() : time);
        lxw_format* format = kind == CellKind::Date
                                 ? formats.date
                                 : (kind == CellKind::Time ? formats.time : formats.dateTime);
        return worksheet_write_datetime(sheet, row, column, &at, format);
    }
    case CellKind::Text:
        break;
    }
    return std::nullopt;
}

bool writeRow(lxw_worksheet* sheet, lxw_row_t row, const QStringList& texts, const GridCells& cells,
              const QVariantList* values, const NumberFormats& formats, QString* error) {
    for (qsizetype column = 0; column < texts.size(); ++column) {
        // The header is passed without values, so all its cells are texts; a column without a kind
        // counts as Text.
        const CellKind kind = values ? cells.kinds.value(column, CellKind::Text) : CellKind::Text;
        std::optional<lxw_error> result;
        if (kind != CellKind::Text) {
            result = writeValue(sheet, row, lxw_col_t(column), kind, values->value(column), formats);
        }
        // Reached for text columns and for typed cells writeValue declined; a cell whose cleaned
        // text is empty is skipped and stays blank.
        if (!result) {
            const QString text = cellText(texts.at(column));
            if (text.isEmpty()) {
                continue;
            }
            const QByteArray utf8 = text.left(kCellMax).toUtf8();
            result = worksheet_write_string(sheet, row, lxw_col_t(column), utf8.constData(), nullptr);
        }
        // The first failing cell stops the row and with it the whole workbook.
        if (*result != LXW_NO_ERROR) {
            if (error) {
                *error = reason(*result);
            }
            return false;
        }
    }
    return true;
}

} // namespace

// Example: "dd.MM.yyyy" becomes "dd.mm.yyyy" and "HH:mm:ss" becomes "hh:mm:ss"; only M, H, D and Y
// are lowered.
QString spreadsheetFormat(const QString& qtPattern) {
    // Day, month, year, hour, minute and second letters are the same, only in small
    // letters ("m" after an hour stands for minutes there).
    QString code = qtPattern;
    for (QChar& c : code) {
        if (c == u'M' || c == u'H' || c == u'D' || c == u'Y') {
            c = c.toLower();
        }
    }
    return code;
}

QString cellText(const QString& text) {
    QString cell = text;
    for (QChar& c : cell) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    return cell;
}

// Every cell, the last one included, is followed by a TAB: a header {"A","B"} gives "A\tB\t". The
// header line is there even when there are no rows.
QString tabSeparatedText(const GridCells& cells) {
    QStringList lines;
    auto line = [](const QStringList& texts) {
        QString result;
        for (const QString& text : texts) {
            result += cellText(text);
            result += u'\t';
        }
        return result;
    };
    lines.append(line(cells.header));
    for (const QStringList& row : cells.rows) {
        lines.append(line(row));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Does nothing when the application has no clipboard.
void putOnClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

bool writeWorkbook(const QString& path, const QString& sheetName, const GridCells& cells, QString* error) {
    // From here on every early return lets the guard close and remove the file.
    Workbook book(path, privateTempDir());
    if (!book.get()) {
        if (error) {
            *error = QStringLiteral("Die Datei \"%1\" konnte nicht angelegt werden.")
                         .arg(QDir::toNativeSeparators(path));
        }
        return false;
    }
    const QByteArray name = sheetName.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), name.constData());
    if (!sheet) {
        if (error) {
            *error = QStringLiteral("Das Tabellenblatt \"%1\" konnte nicht angelegt werden.").arg(sheetName);
        }
        return false;
    }
    // One row more for the header; checked before any row is written.
    if (cells.rows.size() + 1 > LXW_ROW_MAX) {
        if (error) {
            *error = QStringLiteral("Die Tabelle hat mehr Zeilen, als ein Tabellenblatt fasst.");
        }
        return false;
    }
    const NumberFormats formats(book.get(), cells);
    if (!writeRow(sheet, 0, cells.header, cells, nullptr, formats, error)) {
        return false;
    }
    for (qsizetype row = 0; row < cells.rows.size(); ++row) {
        // Rows beyond cells.values are written as texts only.
        const QVariantList* values = row < cells.values.size() ? &cells.values.at(row) : nullptr;
        if (!writeRow(sheet, lxw_row_t(row + 1), cells.rows.at(row), cells, values, formats, error)) {
            return false;
        }
    }
    // Closing writes the file; since the guard no longer owns it, a failed close removes the file
    // here.
    const lxw_error closed = book.close();
    if (closed != LXW_NO_ERROR) {
        QFile::remove(path);
        if (error) {
            *error = reason(closed);
        }
        return false;
    }
    return true;
}

bool openSpreadsheet(const QString& path) {
    // xdg-open itself cannot tell whether a program took the file, so the
    // desktop is asked first which program opens such files.
    ProcessRequest query;
    query.program = QStringLiteral("xdg-mime");
    query.arguments = {QStringLiteral("query"), QStringLiteral("default"), kXlsxMimeType};
    query.timeoutMs = 10000;
    const ProcessResult answer = processRunner().run(query);
    // Only a query that ran to its end and named no program counts as "none"; when xdg-mime did
    // not start or timed out, opening is tried anyway.
    if (answer.started && answer.finished && answer.output.trimmed().isEmpty()) {
        return false;
    }
    return shell().open(path);
}

QString documentsFolder() {
    QString folder = qEnvironmentVariable("KOLVU_DOCUMENTS_DIR");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    // A folder that cannot be made gives the same empty result as none at all; otherwise the
    // absolute path ends in "/" so that file names can be appended.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return {};
    }
    return QDir(folder).absolutePath() + u'/';
}

HandOver handOverToSpreadsheet(const GridCells& cells, QString* path) {
    const QString folder = documentsFolder();
    if (folder.isEmpty()) {
        return HandOver::NotWritten;
    }
    // A file handed over earlier may still be open in the spreadsheet program.
    QString file = folder + gridSheetName() + QStringLiteral(".xlsx");
    // Tries "Grid Data.xlsx", then "Grid Data 2.xlsx", "Grid Data 3.xlsx" and so on, until a name
    // is not yet taken.
    for (int n = 2; QFile::exists(file); ++n) {
        file = folder + gridSheetName() + QStringLiteral(" %1.xlsx").arg(n);
    }
    // Set before writing, so the caller learns the name also for NotWritten and NotOpened.
    if (path) {
        *path = file;
    }
    // The reason writeWorkbook gives is not asked for; the caller only learns NotWritten.
    if (!writeWorkbook(file, gridSheetName(), cells)) {
        return HandOver::NotWritten;
    }
    return openSpreadsheet(file) ? HandOver::Opened : HandOver::NotOpened;
}

} // namespace kolvu::sys
