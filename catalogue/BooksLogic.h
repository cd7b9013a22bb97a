#pragma once
// The books form's work without its widgets: the sort choices, the cover file
// of a copy, the automatic lookup's conditions, the loan and reservation panel
// with the reservation itself, the copy mode's checks, the flag names, the
// grid's column titles and the loan history's query. TfrmVudadov calls it.

#include <QList>
#include <QString>
#include <QStringList>

namespace kolvu {

class TdmVudadov;

namespace books {

// ---- Sort order ------------------------------------------------------------------

// An entry of the sort choice and the index of tblBuch it selects.
struct SortChoice {
    QString entry;
    QString indexName;
};
// The eight choices in their order; "Autor" orders by the author's id.
const QList<SortChoice>& sortChoices();
// The index name of a choice; empty for a choice outside the list.
QString sortIndexName(int choice);
// The choice the form starts with: "Titel".
inline constexpr int kTitleSort = 6;

// ---- Cover picture ---------------------------------------------------------------

// The code that names a copy's cover: the barcode when it has at least 10
// characters and is no in-house label ("20..."), else the ISBN's digits and "X".
QString coverCode(const QString& barcode, const QString& isbn);
// The cover file of the copy in the picture folder (ending with "/"): by its
// code, else by the ISBN exactly as stored; empty when neither names a file
// there. A code that would reach outside the folder names none.
QString coverFile(const QString& folder, const QString& barcode, const QString& isbn);

// ---- Online lookup -----------------------------------------------------------------

// The lookup mode ("BuchabfrageTyp").
enum LookupMode { LookupAutomatic = 0, LookupByButton = 1 };

// What decides the automatic lookup when the barcode or ISBN edit is left.
struct LookupEntry {
    int mode = LookupAutomatic;
    bool connected = false;
    bool configured = false; // the web service is set up
    QString barcode;         // the text of the barcode edit
    QString isbn;            // the text of the ISBN edit
    bool inserting = false;
};
// A new copy with a product code of 10 or 13 characters is looked up at once.
bool automaticLookupWanted(const LookupEntry& entry);
// Everything asks for the automatic lookup but the web service, which is not set up.
bool lookupWantedButNotSetUp(const LookupEntry& entry);

// ---- Loan and reservation panel ----------------------------------------------------

struct LoanPanel {
    bool lend = false;              // btnAusleihe
    bool giveBack = false;          // btnRueckgabe
    bool reserve = false;           // btnReservieren
    bool cancelReservation = false; // btnReservierungLoeschen
    bool operator==(const LoanPanel& other) const = default;
};
// The buttons for a stored copy with its borrower and reserving reader (empty
// counts as 0); none without the right to lend (or to change data, as at the
// desk), and none for a copy that is not stored yet.
LoanPanel loanPanel(bool stored, qint64 kindId, qint64 reserviertId, bool mayLend);
// Lending, returning and reserving need Ausleihrecht or AendernRecht.
bool mayLend(const TdmVudadov& dm);

// Reserves the copy on which tblBuch stands for the reader, from today for the
// settings' reservation days (its mail not yet sent), and saves it. A pending
// edit of the copy is saved first. Errors reach the caller; the copy is left
// as it was then.
void reserve(TdmVudadov& dm, int readerId);
// Ends the reservation of the copy on which tblBuch stands and saves it.
void cancelReservation(TdmVudadov& dm);
// Saves a pending edit of tblBuch (a new copy too); a refusal reaches the caller.
void postPendingCopy(TdmVudadov& dm);

// ---- Copy mode -----------------------------------------------------------------------

// 0 when the copy mode may be switched on for a copy with this author and
// publisher (empty counts as 0), else the string id of the warning (64749, 64750).
int copyModeRefusal(qint64 autorId, qint64 verlagId);

// ---- Settings texts --------------------------------------------------------------------

// The names of the flags (vorgaben.FlagName1 .. FlagName8) as flag box captions.
struct FlagNames {
    quint16 possible = 0; // bit n - 1 for each named flag n
    QStringList captions; // 16 lines; line n - 1 is flag n's name
};
// A flag stays hidden when its name is empty or begins with "FREIES FELD" (64766), in any case.
FlagNames flagNames(const QStringList& names);
// vorgaben.FlagName1 .. FlagName8.
QStringList readFlagNames(TdmVudadov& dm);
// vorgaben.Freitext1Bez .. Freitext5Bez.
QStringList readFreeTextCaptions(TdmVudadov& dm);

// ---- Grid column titles -------------------------------------------------------------------

// The title of the books grid's column of a field (compared in upper case) in
// German (1031) or English (1033): the free texts carry their captions; empty
// for another language or a field without a title of its own.
QString columnTitle(const QString& fieldName, int language, const QStringList& freeTextCaptions);

// ---- Loan history ----------------------------------------------------------------------------

// The history of the copy (parameter "Id"): the distinct log rows with their
// readers, ordered by date and action; with former readers or the active only.
QString historySql(bool withFormer);

// ---- Status ---------------------------------------------------------------------------------

// " Satz #1# von #2#".
QString recordText(int recNo, int recordCount);

} // namespace books
} // namespace kolvu
