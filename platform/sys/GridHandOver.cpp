#include "platform/sys/GridHandOver.h"

#include "platform/sys/ProcessRunner.h"
#include "platform/sys/Shell.h"
#include "platform/sys/TempFolder.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <xlsxwriter.h>

#include <utility>

namespace kolvu::sys {

namespace {

// The most characters a spreadsheet cell holds.
constexpr qsizetype kCellMax = 32767;

const QString kXlsxMimeType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// Closes a workbook that is given up half-way (its file is then removed).
class Workbook {
public:
    Workbook(const QString& path, const QString& tempDir) : m_path(path), m_utf8(QFile::encodeName(path)) {
        m_tmpdir = QFile::encodeName(tempDir);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to the file as they are written
        options.tmpdir = m_tmpdir.isEmpty() ? nullptr : m_tmpdir.data();
        m_book = workbook_new_opt(m_utf8.constData(), &options);
    }
    ~Workbook() {
        if (m_book) {
            workbook_close(m_book);
            QFile::remove(m_path);
        }
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return m_book; }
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

QString reason(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

bool writeRow(lxw_worksheet* sheet, lxw_row_t row, const QStringList& texts, QString* error) {
    for (qsizetype column = 0; column < texts.size(); ++column) {
        const QString text = cellText(texts.at(column));
        if (text.isEmpty()) {
            continue;
        }
        const QByteArray utf8 = text.left(kCellMax).toUtf8();
        const lxw_error result =
            worksheet_write_string(sheet, row, lxw_col_t(column), utf8.constData(), nullptr);
        if (result != LXW_NO_ERROR) {
            if (error) {
                *error = reason(result);
            }
            return false;
        }
    }
    return true;
}

} // namespace

QString cellText(const QString& text) {
    QString cell = text;
    for (QChar& c : cell) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    return cell;
}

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

void putOnClipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
}

bool writeWorkbook(const QString& path, const QString& sheetName, const GridCells& cells, QString* error) {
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
    if (cells.rows.size() + 1 > LXW_ROW_MAX) {
        if (error) {
            *error = QStringLiteral("Die Tabelle hat mehr Zeilen, als ein Tabellenblatt fasst.");
        }
        return false;
    }
    if (!writeRow(sheet, 0, cells.header, error)) {
        return false;
    }
    for (qsizetype row = 0; row < cells.rows.size(); ++row) {
        if (!writeRow(sheet, lxw_row_t(row + 1), cells.rows.at(row), error)) {
            return false;
        }
    }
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
    if (answer.started && answer.finished && answer.output.trimmed().isEmpty()) {
        return false;
    }
    return shell().open(path);
}

bool handOverToSpreadsheet(const GridCells& cells, QString* path) {
    const QString folder = privateTempDir();
    if (folder.isEmpty()) {
        return false;
    }
    // A file handed over earlier may still be open in the spreadsheet program.
    QString file = folder + gridSheetName() + QStringLiteral(".xlsx");
    for (int n = 2; QFile::exists(file); ++n) {
        file = folder + gridSheetName() + QStringLiteral(" %1.xlsx").arg(n);
    }
    if (path) {
        *path = file;
    }
    return writeWorkbook(file, gridSheetName(), cells) && openSpreadsheet(file);
}

} // namespace kolvu::sys
