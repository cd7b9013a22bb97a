/*
 * Writes CSV text. Each value is quoted, values are joined by the separator, and the lines become
 * UTF-8 bytes after a byte-order mark, each ended by CR LF. The file is written through QSaveFile.
 */
#include "common/Csv.h"

#include <QDir>
#include <QSaveFile>

namespace kolvu {

QString csvField(const QString& value) {
    QString quoted = value;
    // The value a"b becomes "a""b", outer quotes included.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvLine(const QStringList& values, QChar separator) {
    QStringList fields;
    fields.reserve(values.size());
    for (const QString& value : values) {
        fields.append(csvField(value));
    }
    return fields.join(separator);
}

QByteArray csvFileBytes(const QStringList& lines) {
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

bool writeCsvFile(const QString& path, const QStringList& lines, QString* error) {
    QSaveFile file(path);
    const QByteArray bytes = csvFileBytes(lines);
    // QSaveFile replaces the target only on commit, so a failed open, short write or commit leaves
    // an existing file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) {
            *error = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        }
        return false;
    }
    return true;
}

} // namespace kolvu
