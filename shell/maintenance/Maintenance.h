#pragma once
// The maintenance commands of the menu "Extras" without windows: the
// reader-barcode check, the school-year change, the book-barcode and ISBN
// check, the duplicate check, the picture reload, the loan repair and running
// SQL from a file. The main window's commands (MaintenanceCommands.h) call
// them with its progress bar; the reader import and the schema upgrade call
// the same routines (or run the commands by their ids).
//
// Every command that writes checks the user's right first, runs without the
// save question, writes in one transaction and leaves nothing half-done: a
// row that the rules refuse is left as it was and named in the protocol
// (ProtokollListe), which is written to protocolFile() and opened.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kolvu {

class TdmVudadov;

// Where a command shows how far it is (the main window's bar and status line).
class MaintenanceProgress {
public:
    virtual ~MaintenanceProgress() = default;
    // The bar from 0 to maximum, at 0.
    virtual void start(int maximum) {}
    virtual void setPosition(int position) {}
    // Back to 0 at the end.
    virtual void finish() {}
    virtual void setStatus(const QString& text) {}
    // Asked between two rows of work that may be cancelled; true once the user cancelled.
    virtual bool cancelled() { return false; }
};

// ---- The protocol ----------------------------------------------------------------

// The one protocol file of the maintenance commands: "Protokoll.txt" in the
// user's own data folder (…/Kolvu/), which is always writable.
QString protocolFile();
// Writes ProtokollListe (UTF-8) and opens it with the desktop's program, after
// the warning when one is given; an error is shown. False when it could not be written.
bool showProtocol(TdmVudadov& dm, const QString& warningBefore = {});

// ---- The commands ----------------------------------------------------------------

// Barcodesprfen1Click: every active reader gets a valid 13-digit card code. A
// 12-digit code gets its check digit, an empty one the next free card code;
// both are marked for the card printing. Asks 64684 first when readers are
// marked. Returns the readers changed, or nullopt when it did not run.
std::optional<int> checkReaderBarcodes(TdmVudadov& dm, MaintenanceProgress& progress);

// Asks for the settings password; nullopt when the user cancelled.
using PasswordPrompt = std::function<std::optional<QString>()>;

// What the school-year change did.
struct SchoolYearResult {
    int readers = 0;   // active readers walked
    int withClass = 0; // of them with a class
    int leaving = 0;   // past the highest class level: now inactive
};

// Schuljahreswechsel1Click: every active reader one class level up; those past
// the highest level (vorgaben.MaxKlasse) become inactive. All readers change
// together or none does. nullopt when it did not run (refused, cancelled or
// failed; the reason has been shown).
std::optional<SchoolYearResult> changeSchoolYear(TdmVudadov& dm, MaintenanceProgress& progress,
                                                 const PasswordPrompt& askPassword);

// BuchBarcodesundISBNprfen1Click: a copy with a "978" EAN and no ISBN gets the
// ISBN-10, a copy with an ISBN-10 and no barcode gets the EAN-13.
// Returns the copies changed, or nullopt when it did not run.
std::optional<int> checkCopyBarcodes(TdmVudadov& dm, MaintenanceProgress& progress);

// Dublettenprfen1Click: the copies' duplicate marking run again over every
// copy that shares its inventory number or its barcode with another.
// Returns the copies checked, or nullopt when it did not run.
std::optional<int> checkDuplicates(TdmVudadov& dm, MaintenanceProgress& progress);

// What the picture reload did.
struct PictureReloadResult {
    int total = 0;    // copies with a code that the online lookup knows
    int searched = 0; // looked up (no picture file yet)
    int found = 0;    // with a picture file afterwards
    int failed = 0;   // lookups that failed
    int skipped = 0;  // codes that cannot name a picture file
    bool cancelled = false;
    QString firstFailure; // why the first lookup failed
};

// Bildernachladen1Click: the cover pictures missing in the picture cache,
// through the online lookup (formHooks.bookLookup). A failed lookup is counted
// and the next copy follows; progress.cancelled() ends the run.
std::optional<PictureReloadResult> reloadPictures(TdmVudadov& dm, MaintenanceProgress& progress);

// Wieder1Click: the loan state of every copy rebuilt from the loan log, in one
// transaction. False when it did not run or changed nothing.
bool repairLoans(TdmVudadov& dm, MaintenanceProgress& progress);

// SQLausfhren1Click after the file was chosen: every statement of the file in
// one transaction (nothing stays when one fails), shown and confirmed first.
// Returns the statements run, or nullopt when nothing was run.
std::optional<int> runSqlFile(TdmVudadov& dm, const QString& fileName);

} // namespace kolvu
