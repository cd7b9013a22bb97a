#pragma once
// The lending and return desk without its widgets: reader and copy entry, the
// loan checks, the loan and the return with their log rows, and the desk state
// that other forms set. TfrmAusleihen drives it and shows its DeskView.
//
// Files: DeskLogic.cpp (entries, look-ups, checks), DeskLoan.cpp (loan,
// return, log row, fee, log refresh).

#include "data/LogWords.h"
#include "data/TdmVudadov.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

namespace kolvu {

namespace db {
class Query;
}

// The desk's prompts that need windows of their own: the form answers them with
// its pickers and prompt, tests script them.
class DeskPrompts {
public:
    virtual ~DeskPrompts() = default;
    // The reader picker TfrmSelectKind over the readers found. True when it was
    // closed with "OK": the query then stands on the chosen reader.
    virtual bool selectReader(db::Query& readers) = 0;
    // The copy picker TfrmSelectBuch over the copies found, the same way.
    virtual bool selectCopy(db::Query& copies) = 0;
    // The barcode prompt TfrmBarcode for a school book without barcode: what was entered.
    virtual QString askBarcode() = 0;
    // The books form, modally, on a copy the desk has just created.
    virtual void editNewCopy(int buchId) = 0;
};

enum class DeskField { None, Reader, Book };

// Which parts VerbergeUndLeereFelder and ZeigeFelder act on.
enum DeskPart : int { BothParts = 0, ReaderPart = 1, BookPart = 2 };

// What the desk shows. The form applies it whenever DeskLogic::changed() is emitted.
struct DeskView {
    QString caption = QStringLiteral("Ein Buch ausleihen / zurückgeben");
    bool readerPartShown = false;
    bool bookPartShown = false;
    QString readerEntry; // edBarcodeKind
    QString bookEntry;   // edBarcodeBuch
    bool readerEntryEnabled = true;
    bool lendModeEnabled = true;       // btnAusleihmodus
    bool returnModeEnabled = true;     // btnRueckgabemodus
    bool confirmLendEnabled = false;   // btnAusleiheSpeichern
    bool confirmReturnEnabled = false; // btnRueckgabeSpeichern
    QString countsText;                // Label16: counted loans / school books; after a loan the count alone
    QString limitText;                 // Label17
    QString returnDateText;            // lblReturnDate
    DeskField focus = DeskField::None;
    int focusRequest = 0; // raised with every request, so a repeated one is applied again
};

// The desk's decisions. Every question and message goes through the dialog service.
class DeskLogic : public QObject {
    Q_OBJECT

public:
    DeskLogic(TdmVudadov& dm, DeskPrompts& prompts, QObject* parent = nullptr);
    ~DeskLogic() override;

    // ---- State that other forms set -----------------------------------------
    int LeserId = 0;          // the current reader (set by a reader entry; the readers form sets it too)
    int RueckgabeLeserId = 0; // the borrower of the copy returned last
    bool RueckgabeVorAusleihe = false; // the running return was asked for by the still-lent check
    int MaxErlaubt = 0;
    int AnzahlVudadov = 0;      // counted loans of the current reader
    int AnzahlSchulvudadov = 0; // school books lent to the current reader
    // BuchNachLeserCode waits for the next reader entry while the desk stays open
    // in lending mode and no other copy is scanned first.
    bool BuchNachLeser = false;
    QString BuchNachLeserCode;
    // No copy waits any more for the next reader.
    void endHandOver();

    const DeskView& view() const { return m_view; }
    TdmVudadov& dm() const { return m_dm; }

    // ---- The form's events ---------------------------------------------------
    void FormShow();
    void FormActivate();
    void FormClose();
    void btnAusleihmodusClick();
    void btnRueckgabemodusClick();
    // The window captions of the two modes (in the language the form shows).
    void setModeCaptions(const QString& lend, const QString& giveBack);
    // The reader field was left (or Enter pressed) with this text.
    void edBarcodeKindExit(const QString& text);
    // The book field was left with this text: the copy is looked up, checked and lent or returned.
    void edBarcodeBuchExit(const QString& text);
    void edBarcodeBuchChange(const QString& text);
    // Lends the copy found last to the current reader; true when it was lent.
    bool btnAusleiheSpeichernClick();
    // Returns the copy found last; true when a loan was ended.
    bool btnRueckgabeSpeichernClick();

    // ---- The desk's routines -------------------------------------------------
    // Reader lookup: true when a reader was chosen (he is the current reader).
    bool PruefeLeser(const QString& entry);
    // The counts and the limit of the current reader, and their labels.
    void ZaehleAusleihen();
    // Copy lookup: true when a copy was found or created (the copy found last).
    bool PruefeBuch(const QString& code);
    bool NeuesBuchAnlegen(const QString& code);
    bool PruefeMaxVudadov();
    bool PruefeSchonVerliehen();
    bool PruefeGleicheISBN(const QString& isbn);
    void VerbergeUndLeereFelder(int part);
    void ZeigeFelder(int part);

    // Writes the log row of a loan (reader LeserId) or a return (reader
    // RueckgabeLeserId, with the loan date) for the copy on which tblBuch
    // stands, refreshes the log and, for a return, shows the overdue fee.
    // The word is the translated or the stored action word. Errors reach the caller.
    void ProtokollEintrag(const QString& word);
    void ProtokollEintrag(LogAction action);

    // A return asked for by another form (the books form) for the copy on which
    // tblBuch stands: its borrower is cleared and the log row written in one
    // transaction, the overdue fee shown after it; then, as at the desk, another
    // reader's valid reservation sets the copy aside. False when the copy is not
    // lent. Errors (no right, the copy returned elsewhere meanwhile, a refused
    // post) reach the caller, and then nothing is written.
    bool returnCurrentCopy();

    // The reader the desk lends to; 0 when none.
    int currentReader() const { return m_readerId; }
    // The copy found last; 0 when none.
    int currentCopy() const { return m_copyId; }

    // A reader entry of exactly 12 characters (blanks at the ends removed)
    // becomes "20" and its first 11; any other entry stays as it is, trimmed.
    static QString readerCodeFromEntry(const QString& entry);
    // Codes beginning "20002", "200002" or "2000002" are reader cards.
    static bool isReaderCard(const QString& code);
    // The delisted column reads as yes when its first character is T, t, Y or y.
    static bool isDelisted(const QString& ausgelistet);

signals:
    void changed();

private:
    // DeskLogic.cpp
    void setFocus(DeskField field);
    void update();
    void failReader();
    void countLoans();
    void bookEntry(const QString& code);
    // Runs a reader's or a copy's entry in one statement group; an error is
    // shown, and while another computer holds the database the entry is tried
    // again as the user wishes.
    void runEntry(const std::function<void()>& work);
    // Another computer holds the database: the user chooses to try again (true) or not.
    bool askAgainWhileLocked(const db::Error& error);
    QString copyText(const char* field) const;
    int copyInt(const char* field) const;
    bool selectCopyById(int buchId);
    void runCopyQuery(const QString& where, const QVariantMap& params);
    void writeSchoolBookBarcode();
    bool checksPass();

    // DeskLoan.cpp
    // tblBuch unfiltered and on the copy; re-reads the table once when another
    // computer added the copy meanwhile, and with reread the copy's row. False
    // when the copy is gone.
    bool locateCopy(int buchId, bool reread = true);
    void requireLendingRight() const;
    // Runs a loan's or a return's work: a rule's silent refusal ends it, an error
    // shows the desk's "Speichern" box; no half-edited row stays behind. While
    // another computer holds the database the whole work is tried again as the
    // user wishes. True when it ran through.
    bool runWrite(const std::function<void()>& work, QString (*failedText)(const QString&));
    // The loan; false (nothing written) for a delisted copy.
    bool lend();
    void giveBack(int buchId, int expectedBorrower);
    // Step 1 of the log entry: the row for the copy on which tblBuch stands
    // (inside the caller's transaction, when there is one).
    void writeLogRow(LogAction action);
    // Steps 2 and 3, after the commit.
    void afterLogRow(LogAction action, const QDate& loanDate, int medientyp);
    void refreshLog();
    void showOverdueFee(const QDate& loanDate, int medientyp);
    LogAction actionOfWord(const QString& word) const;

    TdmVudadov& m_dm;
    DeskPrompts& m_prompts;
    DeskView m_view;
    int m_readerId = 0;
    QString m_readerKlasse;
    int m_copyId = 0;
    QString m_lendCaption = QStringLiteral("Ein Buch ausleihen");
    QString m_returnCaption = QStringLiteral("Ein Buch zurückgeben");
    // The running book entry's limit check counted the reader's loans.
    bool m_loansCounted = false;
    bool m_returnedFirst = false; // the still-lent check brought the copy back before the loan
};

} // namespace kolvu
