#pragma once
// Reads a spreadsheet file back for the tests: its worksheet names and the
// texts of its first worksheet's cells, straight from the zip's XML parts.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kolvu::test {

struct XlsxContent {
    QStringList sheetNames;
    // Rows of the first worksheet; each row as long as its last filled cell. A
    // number is its value as stored ("12.95"; a date is its day number).
    QList<QStringList> rows;
    // The same cells' kinds: "text" or "number".
    QList<QStringList> kinds;
    // The same cells' number formats: the format code, empty for none.
    QList<QStringList> formats;
};

// std::nullopt (with the reason in *error) when the file is no readable workbook.
std::optional<XlsxContent> readXlsx(const QString& path, QString* error = nullptr);

} // namespace kolvu::test
