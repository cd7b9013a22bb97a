#pragma once
// The CSV exports of the menu "Datei": the copies with their authors,
// publishers and media types and the active readers ("Export"), and the loan
// log ("Protokollexport"). Each file has a header line and a line per row,
// every field in double quotes (inner quotes doubled), UTF-8 with a byte-order
// mark and CR LF (platform/core/Csv.h). Values are written as the program shows them:
// dates in the short date format, numbers with the current decimal separator.
//
// The rows come from a cursor of their own over all copies and all active
// readers: a search or a mark left in the books or readers form never shrinks
// an export. The copies and readers keep the order their tables were last
// sorted by.

#include <QString>
#include <QStringList>
#include <functional>

namespace kolvu {

class TdmVudadov;
class MaintenanceProgress;

// The file an export is written to, chosen by the user: the save dialog's
// title and the preset name in, the chosen path out (empty: cancelled).
using ExportFileChooser = std::function<QString(const QString& title, const QString& presetName)>;

// The files' lines, the header first.
QStringList copiesExportLines(TdmVudadov& dm, MaintenanceProgress& progress);
QStringList readersExportLines(TdmVudadov& dm, MaintenanceProgress& progress);
QStringList logExportLines(TdmVudadov& dm, MaintenanceProgress& progress);

// fremdExportClick: the copies' file, then the readers' file, each offered for
// saving; a cancelled dialog writes nothing of its file. Needs the right to
// write or to administer users.
void exportCatalogue(TdmVudadov& dm, MaintenanceProgress& progress, const ExportFileChooser& choose);
// Protokollexport1Click: the log rows up to today. Needs the right to lend, write or change.
void exportLog(TdmVudadov& dm, MaintenanceProgress& progress, const ExportFileChooser& choose);

} // namespace kolvu
