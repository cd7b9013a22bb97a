#pragma once
// The statistics file "Ausleihstatistik.csv" as the statistics-export wizard
// shows it: one row per line, fields by the comma-text rule.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kolvu {

// The columns the wizard shows; further fields of a line are not shown.
QStringList statisticsHeader();

// The rows of the file (UTF-8 or Windows-1252; lines end with CR LF, LF or CR;
// an empty file has none); nullopt when it is missing or cannot be read.
std::optional<QList<QStringList>> readStatisticsFile(const QString& fileName);

} // namespace kolvu
