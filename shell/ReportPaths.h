#pragma once
// The report templates of the settings row: which setting names which list,
// and how a stored path is pointed at the report folder.

#include <QList>
#include <QString>

namespace kolvu {

// One report setting as the settings form shows it.
struct ReportSetting {
    const char* label;  // "Mahnungen"
    const char* edit;   // "FileNameMahnungen"
    const char* column; // "rpMahnungen"
};

// The 13 report settings in the order of the form.
const QList<ReportSetting>& reportSettings();

// The file name of a stored template path: what follows its last "\", "/" or ":".
QString reportFileName(const QString& storedPath);

// The stored path pointed at the report folder (ending with a separator): the
// folder followed by the path's file name. A path that names no file stays
// empty, so that the printing falls back to its list's own template.
QString rewriteReportPath(const QString& storedPath, const QString& reportFolder);

} // namespace kolvu
