#pragma once
// The import itself without widgets: copies with their authors, publishers and
// media types, or readers, line by line from the file through the mapping,
// each line in a savepoint of the run's one transaction, with the protocol of
// every line written to a file as the run goes. The dataset rules run for
// every row added; their messages go into the protocol beside the line instead
// of a box per line.

#include "exchange/import/ImportModel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kolvu {

namespace sys {
class HeldTempFolder;
} // namespace sys

class TdmVudadov;

// How a run shows its progress and learns of a cancel.
class ImportProgress {
public:
    virtual ~ImportProgress() = default;
    // Before the first line: the file's lines.
    virtual void start(qint64 lines) {}
    // After a line (0-based among all lines of the file); false cancels the run.
    virtual bool lineDone(qint64 index, qint64 lines) { return true; }
};

struct ImportResult {
    enum class Outcome {
        Completed, // the lines that could be imported are in the database
        Cancelled, // by the user: nothing of the run stays
        BrokeOff,  // an error beyond a single line: nothing of the run stays
    };
    Outcome outcome = Outcome::Completed;
    // The protocol, written while the run went, in a file of the run's own
    // folder, which goes with the last copy of the result.
    QString protocolFile;
    std::shared_ptr<sys::HeldTempFolder> protocolFolder;
    qint64 lastLine = 0; // the number of the last line gone through
    QString reason;      // why it broke off
    int added = 0;       // copies or readers added
};

// The runs; the caller offers the protocol.
ImportResult runBookImport(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress);
ImportResult runReaderImport(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress);

// What the import buttons do: the run, its outcome said, the protocol offered
// for saving (presetFolder: where the save dialog starts). After readers the
// reader-barcode check runs when the run completed.
void importBooks(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress,
                 const QString& presetFolder);
void importReaders(TdmVudadov& dm, const ImportPlan& plan, ImportProgress& progress,
                   const QString& presetFolder, const std::function<void()>& readerBarcodeCheck);

// Copies a run's protocol to the path the user chose; false with the reason.
bool saveProtocol(const QString& protocolFile, const QString& path, QString* error);

} // namespace kolvu
