#pragma once
// The report's rows as a CSV file: every name and value in double quotes,
// inner quotes doubled, "," between, CR LF after each line, UTF-8 with a
// byte-order mark so that spreadsheets show umlauts.

#include "platform/report/ReportData.h"

#include <QByteArray>
#include <QString>

namespace kolvu::report {

QByteArray csvBytes(const ReportData& data);
// Writes atomically (beside, then renamed). False with a German message in *error.
bool writeCsv(const ReportData& data, const QString& path, QString* error = nullptr);

} // namespace kolvu::report
