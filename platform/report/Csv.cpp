#include "platform/report/Csv.h"

#include "platform/core/Csv.h"
#include "platform/report/Expression.h"

namespace kolvu::report {

namespace {

QStringList csvLines(const ReportData& data) {
    QStringList lines;
    lines.reserve(data.rowCount() + 1);
    lines.append(csvLine(data.columns()));
    QStringList values;
    for (int r = 0; r < data.rowCount(); ++r) {
        values.clear();
        for (const auto& value : data.row(r)) {
            values.append(valueToText(value));
        }
        lines.append(csvLine(values));
    }
    return lines;
}

} // namespace

QByteArray csvBytes(const ReportData& data) {
    return csvFileBytes(csvLines(data));
}

bool writeCsv(const ReportData& data, const QString& path, QString* error) {
    return writeCsvFile(path, csvLines(data), error);
}

} // namespace kolvu::report
