/*
 * Builds CSV lines in which every field is quoted and inner quotes are doubled, then turns the
 * lines into UTF-8 bytes with a byte-order mark and CRLF line ends. The bytes are written through
 * QSaveFile, so the target is only replaced on a successful commit. The shown variant reports a
 * failure in an error box.
 */
#include "platform/core/Csv.h"

#include "platform/core/CoreTexts.h"
#include "platform/core/DialogService.h"

#include <QDir>
#include <QSaveFile>
#include <QStringEncoder>

namespace kolvu {

void appendCsvField(QString& line, QStringView value) {
    line.append(u'"');
    qsizetype from = 0;
    // Each quote is copied along with the text before it and then written a second time, so a"b
    // becomes "a""b".
    for (qsizetype quote = value.indexOf(u'"'); quote >= 0; quote = value.indexOf(u'"', from)) {
        line.append(value.sliced(from, quote + 1 - from));
        line.append(u'"');
        from = quote + 1;
    }
    line.append(value.sliced(from));
    line.append(u'"');
}

QString csvField(const QString& value) {
    QString field;
    field.reserve(value.size() + 2);
    appendCsvField(field, value);
    return field;
}

QString csvLine(const QStringList& values, QChar separator) {
    qsizetype size = 0;
    for (const QString& value : values) {
        // Each field adds two quotes and at most one separator.
        size += value.size() + 3;
    }
    QString line;
    line.reserve(size);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            line.append(separator);
        }
        appendCsvField(line, values.at(i));
    }
    return line;
}

QByteArray csvFileBytes(const QStringList& lines) {
    // Three bytes for the byte-order mark, plus two per line for CRLF.
    qsizetype size = 3;
    for (const QString& line : lines) {
        size += line.size() + 2;
    }
    QByteArray bytes;
    // Umlauts take two bytes: a little more room saves most regrowing.
    bytes.reserve(size + size / 16);
    bytes.append("\xEF\xBB\xBF");
    QStringEncoder utf8(QStringEncoder::Utf8);
    for (const QString& line : lines) {
        bytes.append(utf8.encode(line));
        bytes.append("\r\n");
    }
    return bytes;
}

bool writeCsvFile(const QString& path, const QStringList& lines, QString* error) {
    QSaveFile file(path);
    const QByteArray bytes = csvFileBytes(lines);
    // An open failure, a short write or a failed commit all end here; the error text names the
    // native path and the file's error string.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) {
            *error = coreText(coretxt::CsvNotWritten, {QDir::toNativeSeparators(path), file.errorString()});
        }
        return false;
    }
    return true;
}

bool writeCsvFileShown(const QString& path, const QStringList& lines) {
    QString error;
    if (!writeCsvFile(path, lines, &error)) {
        showError(error);
        return false;
    }
    return true;
}

} // namespace kolvu
