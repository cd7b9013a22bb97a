#pragma once
// CSV files as the program writes them: every field in double quotes, a quote
// inside a field doubled (RFC 4180), UTF-8 with a byte-order mark so that
// spreadsheets show umlauts, lines ended by CR LF.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace kolvu {

// The value in double quotes, its quotes doubled.
QString csvField(const QString& value);
// The values as quoted fields between separators.
QString csvLine(const QStringList& values, QChar separator = QLatin1Char(','));
// The lines as the file's bytes.
QByteArray csvFileBytes(const QStringList& lines);
// Writes the lines into the file, replacing an existing one only once all is
// written; false with the reason in *error.
bool writeCsvFile(const QString& path, const QStringList& lines, QString* error);

} // namespace kolvu
