// The desk's entries: the reader and copy look-ups, the counts and the loan checks.

#include "circulation/DeskLogic.h"

#include "circulation/DeskTexts.h"
#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "data/Schema.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/db/Query.h"

namespace kolvu {

namespace {

// The picker lists several readers in the German order of their names.
const QString kReaderOrder =
    QStringLiteral(" ORDER BY Name COLLATE GERMAN_NOCASE, Vorname COLLATE GERMAN_NOCASE, Id");
// Readers by card, or by a part of the surname or first name.
const QString kReaderSql =
    QStringLiteral("SELECT * FROM kind WHERE Barcode = :code OR UPPER(Name) LIKE :muster ESCAPE '\\' "
                   "OR UPPER(Vorname) LIKE :muster ESCAPE '\\'") +
    kReaderOrder;
// The same for an entry of digits only (a scanned card): the card through the
// barcode index, names through the index of the few names that hold a digit
// (digits have no case, so the plain text search finds the same names).
const QString kReaderByDigitsSql =
    QStringLiteral("SELECT * FROM kind WHERE Barcode = :code COLLATE NOCASE AND Barcode = :code "
                   "UNION SELECT * FROM kind WHERE ") +
    schema::namesWithDigits() + QStringLiteral(" AND (instr(Name, :code) > 0 OR instr(Vorname, :code) > 0)") +
    kReaderOrder;

// The copies with their author and publisher; the condition is added.
const QString kCopySql =
    QStringLiteral("SELECT buch.*, autor.Name AS Name, autor.Vorname AS Vorname, "
                   "COALESCE(verlag.Name, '') || ' ' || COALESCE(verlag.Ort, '') AS Verlag "
                   "FROM buch LEFT OUTER JOIN autor ON autor.Id = buch.Autor_id "
                   "LEFT OUTER JOIN verlag ON verlag.Id = buch.Verlag_id WHERE ");
// Inventory number first and Id second give the picker a stable order when several copies match;
// with a single match, PruefeBuch takes that one row.
const QString kCopyOrder = QStringLiteral(" ORDER BY buch.Inventarnummer, buch.Id");

// Exact comparisons; the NOCASE term lets the case-insensitive barcode index find the rows.
const QString kCopyByCode =
    QStringLiteral("buch.ISBN = :code OR (buch.Barcode = :code COLLATE NOCASE AND buch.Barcode = :code)");
// Appended without brackets after kCopyByCode, so any of the three comparisons selects a copy.
// PruefeBuch adds it only for an entry of digits, together with the "inv" parameter.
const QString kCopyByInventory = QStringLiteral(" OR buch.Inventarnummer = :inv");
const QString kCopyById = QStringLiteral("buch.Id = :id");

// Anzahl counts the reader's copies that are not school books and whose media type has Zaehlen =
// 'T'. A copy without a medientyp row has a NULL Zaehlen and is not counted. SUM over no rows is
// NULL, so COALESCE turns a reader without loans into 0 and 0. Example: two counted books, one
// uncounted medium and one school book give Anzahl 2, Schulbuecher 1.
const QString kCountSql = QStringLiteral(
    "SELECT COALESCE(SUM(CASE WHEN COALESCE(buch.IstSchulbuch, '') <> 'T' AND medientyp.Zaehlen = 'T' "
    "THEN 1 ELSE 0 END), 0) AS Anzahl, "
    "COALESCE(SUM(CASE WHEN buch.IstSchulbuch = 'T' THEN 1 ELSE 0 END), 0) AS Schulbuecher "
    "FROM buch LEFT OUTER JOIN medientyp ON medientyp.ID = buch.Medientyp WHERE buch.Kind_id = :id");

// Names the current borrower of a copy for the question in PruefeSchonVerliehen.
const QString kBorrowerSql = QStringLiteral("SELECT Name, Vorname, Klasse FROM kind WHERE Id = :id");

// Copies already lent to the reader with the given ISBN; PruefeGleicheISBN asks only when this is
// above zero.
const QString kSameIsbnSql =
    QStringLiteral("SELECT COUNT(*) AS Anzahl FROM buch WHERE Kind_id = :id AND ISBN = :isbn");

// Digits that an integer column can hold (a longer code matches no inventory number).
constexpr int kMaxInventoryDigits = 18;

// Closes first, so no result of an earlier use stays open. The text is replaced only when it
// differs. Parameters are bound by each caller after this call.
void setSql(db::Query& query, const QString& sql) {
    query.close();
    if (query.sql() != sql) {
        query.setSql(sql);
    }
}

} // namespace

// Only references are kept: the data module and the prompts must outlive this object.
DeskLogic::DeskLogic(TdmVudadov& dm, DeskPrompts& prompts, QObject* parent)
    : QObject(parent), m_dm(dm), m_prompts(prompts) {}

DeskLogic::~DeskLogic() = default;

// ---- View -------------------------------------------------------------------

void DeskLogic::update() {
    // The form re-reads view() on each emission, so several calls within one entry only repeat the
    // same redraw.
    emit changed();
}

// The counter lets the form apply a request for the field that already has the focus. bookEntry
// compares it to see whether a check asked for focus meanwhile.
void DeskLogic::setFocus(DeskField field) {
    m_view.focus = field;
    ++m_view.focusRequest;
}

// Clears and hides only the view; the current reader (m_readerId) and the open queries stay. A
// part value other than the three named ones changes nothing but still emits.
void DeskLogic::VerbergeUndLeereFelder(int part) {
    if (part == BothParts || part == ReaderPart) {
        m_view.readerEntry.clear();
        m_view.readerPartShown = false;
    }
    if (part == BothParts || part == BookPart) {
        m_view.bookEntry.clear();
        m_view.bookPartShown = false;
    }
    update();
}

// Only shows; entries and texts are left as they are.
void DeskLogic::ZeigeFelder(int part) {
    if (part == BothParts || part == ReaderPart) {
        m_view.readerPartShown = true;
    }
    if (part == BothParts || part == BookPart) {
        m_view.bookPartShown = true;
    }
    update();
}

// ---- Life cycle -------------------------------------------------------------

void DeskLogic::FormShow() {
    // Starts with no reader and both parts hidden; m_copyId is not reset here.
    VerbergeUndLeereFelder(BothParts);
    m_readerId = 0;
    LeserId = 0;
    m_readerKlasse.clear();
    update();
}

// The mode stored in the data module decides the mode the desk reopens in. keineFragen stays true
// while the desk is active and is set back to false in FormClose.
void DeskLogic::FormActivate() {
    if (m_dm.LeihModus == TLeihModus::Ausleihe) {
        btnAusleihmodusClick();
    } else {
        btnRueckgabemodusClick();
    }
    m_view.confirmLendEnabled = false;
    m_view.confirmReturnEnabled = false;
    RueckgabeVorAusleihe = false;
    m_dm.keineFragen = true;
    update();
}

void DeskLogic::FormClose() {
    // A copy handed over by the books form is for the reader at the desk now, not for whoever comes days
    // later.
    endHandOver();
    // Closing the reader query afterwards means a later reopen shows no reader from this visit.
    emit m_dm.deskClosed();
    m_dm.keineFragen = false;
    m_dm.qryAusleih_Leser.close();
}

// The shown caption follows only when it is one of the two mode captions. The initial combined
// caption stays until a mode button is pressed. Example: the caption reads m_lendCaption, so it
// becomes the new lend text.
void DeskLogic::setModeCaptions(const QString& lend, const QString& giveBack) {
    if (m_view.caption == m_lendCaption) {
        m_view.caption = lend;
    } else if (m_view.caption == m_returnCaption) {
        m_view.caption = giveBack;
    }
    m_lendCaption = lend;
    m_returnCaption = giveBack;
    update();
}

// The lend button is disabled because it is the mode now active. The focus goes to the reader,
// since a loan needs one first.
void DeskLogic::btnAusleihmodusClick() {
    m_view.lendModeEnabled = false;
    m_view.returnModeEnabled = true;
    m_view.confirmLendEnabled = false;
    m_view.confirmReturnEnabled = false;
    m_view.caption = m_lendCaption;
    m_view.readerEntryEnabled = true;
    m_dm.LeihModus = TLeihModus::Ausleihe;
    setFocus(DeskField::Reader);
    update();
}

// A waiting handed-over copy is dropped, because returns take no reader. The reader stays current
// (m_readerId is kept) but cannot be entered.
void DeskLogic::btnRueckgabemodusClick() {
    endHandOver();
    m_view.returnModeEnabled = false;
    m_view.lendModeEnabled = true;
    m_view.confirmLendEnabled = false;
    m_view.confirmReturnEnabled = false;
    m_view.caption = m_returnCaption;
    m_view.readerEntry.clear();
    m_view.readerEntryEnabled = false;
    m_dm.LeihModus = TLeihModus::Rueckgabe;
    setFocus(DeskField::Book);
    update();
}

void DeskLogic::endHandOver() {
    BuchNachLeser = false;
    BuchNachLeserCode.clear();
}

// ---- Reader entry -------------------------------------------------------------

QString DeskLogic::readerCodeFromEntry(const QString& entry) {
    // Example: the 12 characters "123456789012" become "20" + "12345678901" = "2012345678901", 13
    // characters, and the last character is dropped.
    const QString trimmed = entry.trimmed();
    if (trimmed.length() == 12) {
        return QStringLiteral("20") + trimmed.left(11);
    }
    return trimmed;
}

// The whole work is run again after a lock error the user wants to retry, so it must be able to
// start over from its beginning. Any other error is shown once and ends the entry.
void DeskLogic::runEntry(const std::function<void()>& work) {
    // A scan's reads and writes take the database's lock once or twice, not once a statement.
    db::StatementGroup group(m_dm.Database1);
    bool again = false;
    do {
        again = false;
        db::guarded(work, [&](const db::Error& error) {
            if (askAgainWhileLocked(error)) {
                again = true;
            } else {
                desk::showErrorSink()(error);
            }
        });
    } while (again);
}

// Only lock errors lead to a question; any other error answers false without asking.
bool DeskLogic::askAgainWhileLocked(const db::Error& error) {
    return error.isLocked() && m_dm.AskWhileLocked(error.message());
}

// An empty text skips the look-up. A handed-over copy is still lent when a reader is already
// current.
void DeskLogic::edBarcodeKindExit(const QString& text) {
    m_view.readerEntry = text;
    runEntry([&] {
        if (!text.trimmed().isEmpty()) {
            if (PruefeLeser(text)) {
                ZaehleAusleihen();
                // As the scanner's Enter moves on: the copies come next.
                setFocus(DeskField::Book);
            }
            // Done after every look-up, successful or not, so a copy found for the previous reader
            // is never lent to the new one.
            m_dm.qryAusleih_Buch.close();
            m_copyId = 0;
            m_view.returnDateText.clear();
        }
        // A copy handed over by the books form waits until there is a reader to lend it to.
        if (BuchNachLeser && m_readerId > 0) {
            BuchNachLeser = false;
            m_view.bookEntry = BuchNachLeserCode;
            edBarcodeBuchExit(BuchNachLeserCode);
        }
    });
    update();
}

// Besides hiding the parts, this drops the reader identity and the count and limit labels, so no
// check runs against a reader who was refused.
void DeskLogic::failReader() {
    VerbergeUndLeereFelder(BothParts);
    m_readerId = 0;
    LeserId = 0;
    m_readerKlasse.clear();
    // The reader part, shown again with the next copy, shows nobody rather than someone not lent to.
    m_dm.qryAusleih_Leser.close();
    m_view.countsText.clear();
    m_view.limitText.clear();
    setFocus(DeskField::Reader);
}

// Leaves qryAusleih_Leser open on the chosen reader; ZaehleAusleihen reads the limit columns from
// it and must follow while it stays open.
bool DeskLogic::PruefeLeser(const QString& entry) {
    const QString code = readerCodeFromEntry(entry);
    db::Query& readers = m_dm.qryAusleih_Leser;
    // The digits statement has no "muster" parameter, so the pattern is bound only for the text
    // statement; "code" is bound in both.
    if (IsAllDigits(code)) {
        setSql(readers, kReaderByDigitsSql);
    } else {
        setSql(readers, kReaderSql);
        readers.paramByName(QStringLiteral("muster")).setAsString(likeContainsPattern(code.toUpper()));
    }
    readers.paramByName(QStringLiteral("code")).setAsString(code);
    readers.open();

    bool chosen = false;
    if (readers.isEmpty()) {
        deskBox(desk::wrongEntryCaption(), desk::noReaderText());
    } else if (readers.recordCount() > 1) {
        chosen = m_prompts.selectReader(readers);
    } else {
        chosen = true;
    }
    // The inactive check runs after the picker too, so choosing an expired card from a list is
    // refused the same way.
    if (chosen && readers.fieldByName(QStringLiteral("aktiv")).asString() == QLatin1String("F")) {
        deskBox(desk::expiredCardCaption(),
                desk::inactiveReaderText(readers.fieldByName(QStringLiteral("Name")).asString(),
                                         readers.fieldByName(QStringLiteral("Vorname")).asString()));
        chosen = false;
    }
    if (!chosen) {
        failReader();
        return false;
    }
    m_readerId = readers.fieldByName(QStringLiteral("Id")).asInteger();
    LeserId = m_readerId;
    m_readerKlasse = readers.fieldByName(QStringLiteral("Klasse")).asString().trimmed();
    m_view.readerEntry.clear();
    ZeigeFelder(ReaderPart);
    return true;
}

// Reads fresh counts from the database for m_readerId; the labels are left to the callers.
void DeskLogic::countLoans() {
    db::Query& counts = m_dm.qryAnzahl;
    setSql(counts, kCountSql);
    counts.paramByName(QStringLiteral("id")).setAsInteger(m_readerId);
    counts.open();
    AnzahlVudadov = counts.fieldByName(QStringLiteral("Anzahl")).asInteger();
    AnzahlSchulvudadov = counts.fieldByName(QStringLiteral("Schulbuecher")).asInteger();
    counts.close();
}

// Example: 3 counted loans and 1 school book show "3 / 1". The reader's own MaxVudadov applies
// only when MaxVudadovInd is 'T'; otherwise the data module's default limit applies.
void DeskLogic::ZaehleAusleihen() {
    countLoans();
    m_view.countsText = QStringLiteral("%1 / %2").arg(AnzahlVudadov).arg(AnzahlSchulvudadov);
    const db::Query& reader = m_dm.qryAusleih_Leser;
    if (reader.fieldByName(QStringLiteral("MaxVudadovInd")).asString() == QLatin1String("T")) {
        MaxErlaubt = reader.fieldByName(QStringLiteral("MaxVudadov")).asInteger();
    } else {
        MaxErlaubt = m_dm.MaxVudadov;
    }
    m_view.limitText = QString::number(MaxErlaubt);
    update();
}

// ---- Book entry -----------------------------------------------------------------

bool DeskLogic::isReaderCard(const QString& code) {
    return code.startsWith(QLatin1String("20002")) || code.startsWith(QLatin1String("200002")) ||
           code.startsWith(QLatin1String("2000002"));
}

bool DeskLogic::isDelisted(const QString& ausgelistet) {
    return beginsWithYes(ausgelistet);
}

// Typing only enables the current mode's confirm button; clearing the text does not disable it.
// Exit and the mode switches do that.
void DeskLogic::edBarcodeBuchChange(const QString& text) {
    m_view.bookEntry = text;
    if (!text.isEmpty()) {
        if (m_dm.LeihModus == TLeihModus::Ausleihe) {
            m_view.confirmLendEnabled = true;
        } else {
            m_view.confirmReturnEnabled = true;
        }
    }
    update();
}

// A reader card scanned here keeps the handed-over copy waiting, so the reader entry that follows
// can still lend it.
void DeskLogic::edBarcodeBuchExit(const QString& text) {
    m_view.bookEntry = text;
    const QString code = text.trimmed();
    if (!code.isEmpty() && !isReaderCard(code)) {
        // The librarian went on with another copy: the handed-over one is no longer waiting.
        endHandOver();
    }
    if (!code.isEmpty()) {
        // A refused write of the barcode prompt or of a new copy ends the entry with its message.
        runEntry([&] { bookEntry(code); });
    }
    m_view.confirmLendEnabled = false;
    m_view.confirmReturnEnabled = false;
    update();
}

// In both modes the copy is located and a missing school-book barcode is asked for before the
// return or the checks and loan.
void DeskLogic::bookEntry(const QString& code) {
    if (!PruefeBuch(code)) {
        m_view.bookEntry.clear();
        VerbergeUndLeereFelder(BookPart);
        return;
    }
    // The due date is today plus the media type's loan period, for example 14 days for a period of
    // 14.
    const QDate due = Clock::today().addDays(m_dm.GetMedienFrist(copyInt("Medientyp")));
    m_view.returnDateText = Formats::formatDate(due);
    ZeigeFelder(BothParts);
    writeSchoolBookBarcode();

    // Recorded so the end can tell whether a check asked for the reader field during this entry.
    const int focusBefore = m_view.focusRequest;
    if (m_dm.LeihModus == TLeihModus::Rueckgabe) {
        btnRueckgabeSpeichernClick();
    } else if (m_readerId <= 0) {
        // No loan without a reader, and no check that would change the copy first.
        deskBox(desk::wrongEntryCaption(), desk::noCurrentReaderText());
        m_view.bookEntry.clear();
        setFocus(DeskField::Reader);
        return;
    } else {
        // Reset each entry; checksPass stops at the first failing check, and no loan is tried
        // after it.
        m_loansCounted = false;
        m_returnedFirst = false;
        const bool lent = checksPass() && btnAusleiheSpeichernClick();
        // Example: the limit check counted 2; a successful loan shows "3". After a return the
        // count is read again, because the returned copy may have been this reader's own.
        if (m_loansCounted && m_readerId > 0) {
            // The counted loans alone, as they now are: the copy just lent is among
            // them, a refused one is not. A copy brought back first may have been his own.
            if (m_returnedFirst) {
                countLoans();
            } else if (lent) {
                ++AnzahlVudadov;
            }
            m_view.countsText = QString::number(AnzahlVudadov);
        }
    }
    m_view.bookEntry.clear();
    // After the limit refusal the next scan belongs to a reader card.
    if (m_view.focus != DeskField::Reader || m_view.focusRequest == focusBefore) {
        setFocus(DeskField::Book);
    }
}

QString DeskLogic::copyText(const char* field) const {
    return m_dm.qryAusleih_Buch.fieldByName(QString::fromLatin1(field)).asString();
}

int DeskLogic::copyInt(const char* field) const {
    return m_dm.qryAusleih_Buch.fieldByName(QString::fromLatin1(field)).asInteger();
}

// Each key of params must name a parameter in where; values are bound by name after the statement
// is set.
void DeskLogic::runCopyQuery(const QString& where, const QVariantMap& params) {
    db::Query& copies = m_dm.qryAusleih_Buch;
    setSql(copies, kCopySql + where + kCopyOrder);
    for (auto it = params.begin(); it != params.end(); ++it) {
        copies.paramByName(it.key()).setValue(it.value());
    }
    copies.open();
}

// m_copyId becomes the id only when the row was found, otherwise 0.
bool DeskLogic::selectCopyById(int buchId) {
    runCopyQuery(kCopyById, {{QStringLiteral("id"), buchId}});
    m_copyId = m_dm.qryAusleih_Buch.isEmpty() ? 0 : buchId;
    return m_copyId > 0;
}

bool DeskLogic::PruefeBuch(const QString& code) {
    m_copyId = 0;
    // A reader card in the book field switches to lending, runs the reader entry and returns
    // false, so bookEntry hides the book part for the next copy.
    if (isReaderCard(code)) {
        if (m_dm.LeihModus == TLeihModus::Rueckgabe) {
            btnAusleihmodusClick();
        }
        m_view.bookEntry.clear();
        edBarcodeKindExit(code);
        setFocus(DeskField::Book);
        return false;
    }

    QString where = kCopyByCode;
    QVariantMap params{{QStringLiteral("code"), code}};
    // 18 digits stay below the 19-digit maximum of a 64-bit integer, so toLongLong cannot overflow
    // here.
    if (IsAllDigits(code) && code.length() <= kMaxInventoryDigits) {
        where += kCopyByInventory;
        params.insert(QStringLiteral("inv"), code.toLongLong());
    }
    runCopyQuery(where, params);
    db::Query& copies = m_dm.qryAusleih_Buch;

    if (copies.isEmpty()) {
        if (deskBox(desk::wrongEntryCaption(), desk::noCopyText(), Yes | No) == Yes) {
            return NeuesBuchAnlegen(code);
        }
        setFocus(DeskField::Book);
        return false;
    }
    // Cancelling the picker refuses the entry; with one row its values are read directly.
    if (copies.recordCount() > 1 && !m_prompts.selectCopy(copies)) {
        return false;
    }
    m_copyId = copies.fieldByName(QStringLiteral("Id")).asInteger();
    return true;
}

// A 13-character entry is stored as the barcode whatever it contains. Any other entry must be at
// most 10 digits and between 1 and 2147483647. Example: "3000000000" has 10 digits but is too
// large and is refused.
bool DeskLogic::NeuesBuchAnlegen(const QString& code) {
    const bool asBarcode = code.length() == 13;
    qint64 inventory = 0;
    if (!asBarcode) {
        bool ok = IsAllDigits(code) && code.length() <= 10;
        inventory = ok ? code.toLongLong() : 0;
        if (inventory <= 0 || inventory > 2147483647LL) {
            deskBox(desk::wrongEntryCaption(), desk::notAnInventoryNumberText(code));
            setFocus(DeskField::Book);
            return false;
        }
    }
    db::Table& books = m_dm.tblBuch;
    // Refreshed or opened before append so the new row is added to a current table.
    if (books.active()) {
        books.refresh();
    } else {
        books.open();
    }
    books.append();
    try {
        if (asBarcode) {
            books.fieldByName(QStringLiteral("Barcode")).setAsString(code);
        } else {
            books.fieldByName(QStringLiteral("Inventarnummer")).setAsLargeInt(inventory);
        }
        books.post();
    } catch (...) {
        // Nothing half-made stays behind for a later post.
        if (books.isEditing()) {
            books.cancel();
        }
        throw;
    }
    const int id = books.fieldByName(QStringLiteral("Id")).asInteger();
    m_prompts.editNewCopy(id);
    // The copy is looked up again after the books form closes; false when the row no longer exists
    // by then.
    return selectCopyById(id);
}

void DeskLogic::writeSchoolBookBarcode() {
    // Only a school book without a barcode is asked for one.
    if (!copyText("Barcode").trimmed().isEmpty() || copyText("IstSchulbuch") != QLatin1String("T")) {
        return;
    }
    const QString entered = m_prompts.askBarcode().trimmed();
    // Any answer that is not 13 characters long, an empty one included, leaves the copy as it was
    // without a message.
    if (entered.length() != 13) {
        return;
    }
    if (!locateCopy(m_copyId)) {
        throw db::Error(desk::copyGoneText());
    }
    db::Table& books = m_dm.tblBuch;
    try {
        books.edit();
        books.fieldByName(QStringLiteral("Barcode")).setAsString(entered);
        books.post();
    } catch (...) {
        if (books.isEditing()) {
            books.cancel();
        }
        throw;
    }
    // Re-reads the copy so copyText sees the barcode just written.
    selectCopyById(m_copyId);
}

// ---- Checks ---------------------------------------------------------------------

bool DeskLogic::checksPass() {
    // The reservation check works on tblBuch, which must stand on the copy.
    if (!locateCopy(m_copyId)) {
        throw db::Error(desk::copyGoneText());
    }
    // Checks that only refuse run first. The still-lent check may write a return, so it comes
    // after them, and a refusal by reservation or limit leaves the copy lent as it was.
    if (m_dm.IstBuchReserviert(m_copyId, m_readerId, false)) {
        return false;
    }
    if (!PruefeMaxVudadov()) {
        return false;
    }
    if (!PruefeSchonVerliehen()) {
        return false;
    }
    // Readers of class "L" may borrow several copies of one ISBN without being asked.
    if (m_readerKlasse != QLatin1String("L") && !PruefeGleicheISBN(copyText("ISBN"))) {
        return false;
    }
    return true;
}

bool DeskLogic::PruefeMaxVudadov() {
    // School books and media types that are not counted never reach the limit.
    if (copyText("IstSchulbuch") == QLatin1String("T")) {
        return true;
    }
    if (!m_dm.GetMedienZaehlen(copyInt("Medientyp"))) {
        return true;
    }
    countLoans();
    m_loansCounted = true;
    // Example: with MaxErlaubt 3, a reader holding 2 gets the copy and a reader holding 3 is
    // refused. A MaxErlaubt of 0 refuses every counted copy.
    if (AnzahlVudadov < MaxErlaubt) {
        return true;
    }
    deskBox(desk::severalLoansCaption(), desk::limitText(AnzahlVudadov));
    // The reader stays current (m_readerId is kept), but both parts are cleared for the next card.
    VerbergeUndLeereFelder(BothParts);
    setFocus(DeskField::Reader);
    return false;
}

bool DeskLogic::PruefeSchonVerliehen() {
    const int borrower = copyInt("Kind_id");
    // A Kind_id of 0 or below means the copy is not lent.
    if (borrower <= 0) {
        return true;
    }
    db::Query& who = m_dm.qryWelchesKind;
    setSql(who, kBorrowerSql);
    who.paramByName(QStringLiteral("id")).setAsInteger(borrower);
    who.open();
    const QString text = desk::stillLentText(who.fieldByName(QStringLiteral("Vorname")).asString(),
                                             who.fieldByName(QStringLiteral("Name")).asString(),
                                             who.fieldByName(QStringLiteral("Klasse")).asString());
    who.close();
    // Answering No refuses the loan with the copy still lent to its borrower.
    if (deskBox(desk::returnMissingCaption(), text, Yes | No) != Yes) {
        return false;
    }
    RueckgabeVorAusleihe = true;
    m_returnedFirst = true;
    // A return that failed has said why; the copy is then not lent either.
    return btnRueckgabeSpeichernClick();
}

bool DeskLogic::PruefeGleicheISBN(const QString& isbn) {
    // A blank ISBN cannot match, so nothing is asked.
    if (isbn.trimmed().isEmpty()) {
        return true;
    }
    db::Query& same = m_dm.genericQuery;
    setSql(same, kSameIsbnSql);
    same.paramByName(QStringLiteral("id")).setAsInteger(m_readerId);
    same.paramByName(QStringLiteral("isbn")).setAsString(isbn);
    same.open();
    const int count = same.fieldByName(QStringLiteral("Anzahl")).asInteger();
    same.close();
    if (count == 0) {
        return true;
    }
    return ask(desk::sameIsbnText(), Yes | No, MsgType::Confirmation) == Yes;
}

} // namespace kolvu
