/*
 * Turns report data into CSV bytes and writes them to disk. csvBytes builds a header line from the
 * column names and then one line per row, passing every cell through appendQuoted. writeCsv saves
 * those bytes through QSaveFile, so the target file is only replaced when open, write and commit
 * all succeed; otherwise *error gets the path and the file's error text.
 */
#include "platform/report/Csv.h"

#include "platform/report/Expression.h"

#include <QSaveFile>

namespace kolvu::report {

namespace {

void appendQuoted(QString* line, const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    *line += QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QByteArray csvBytes(const ReportData& data) {
    QByteArray out("\xEF\xBB\xBF");
    QString line;
    for (int c = 0; c < data.columns().size(); ++c) {
        if (c > 0) {
            line += QLatin1Char(',');
        }
        appendQuoted(&line, data.columns()[c]);
    }
    out += line.toUtf8() + "\r\n";
    for (int r = 0; r < data.rowCount(); ++r) {
        line.clear();
        const auto& row = data.row(r);
        // Cells are taken from the row itself, so a row with more or fewer values than there are
        // columns gives a line of that length.
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0) {
                line += QLatin1Char(',');
            }
            appendQuoted(&line, valueToText(row[c]));
        }
        out += line.toUtf8() + "\r\n";
    }
    return out;
}

bool writeCsv(const ReportData& data, const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csvBytes(data)) < 0 || !file.commit()) {
        if (error) {
            *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                         .arg(path, file.errorString());
        }
        return false;
    }
    return true;
}

} // namespace kolvu::report
