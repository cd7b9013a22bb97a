#pragma once
// The readers form's work without its widgets: reader-card codes, the checks
// on leaving an edit, the return and the extension of a loan from the loan
// list, and the reader search. TfrmKinder and TfrmSucheLeser call it.

#include "data/TdmVudadov.h"

#include <QString>
#include <optional>

namespace kolvu {

class DeskLogic;

namespace db {
class Query;
}

// What the reader search looks for; every filled entry must match.
struct ReaderSearch {
    QString barcode;
    QString name;
    QString vorname;
    QString email;
};

class ReaderLogic {
public:
    explicit ReaderLogic(TdmVudadov& dm) : m_dm(dm) {}

    // ---- Reader cards --------------------------------------------------------
    // The 12-digit number the codes start after when nothing usable is stored.
    static qint64 firstCardNumber() { return 200000200000; }
    // The code with blanks removed and its EAN-13 check digit appended; the
    // code as it is when it is not twelve digits.
    static QString BerechneBarCode(const QString& code);
    // The next reader-card code: after the highest code of the active readers
    // (compared as text), one that no reader holds, active or not; std::nullopt
    // when the twelve-digit numbers have run out.
    std::optional<QString> nextCardCode();
    // Button1Click: the next code into the current reader's Barcode (edit state
    // unless inserting). False, with a message, when no code is left.
    bool Button1Click();

    // ---- The current reader (the readers table's current row) -----------------
    int currentReaderId() const;
    // CheckVudadov: copies lent to the current reader; on an error 64783 is shown and 0 returned.
    int CheckVudadov();
    // DBEdit8Exit: a class is accepted when it is empty or begins with a digit or with 64762 ("L").
    static bool classAccepted(const QString& klasse);
    // DBEdit9Exit: warns with 64759 when another reader holds the code; true when one does.
    bool barcodeTaken(const QString& barcode);
    // DBRadioGroup1Click: the salutation for "W" or "M" (the informal ones begin with a blank).
    static QString salutation(const QString& sex, bool formal, const QString& name, const QString& vorname);
    // DBLookupComboBox1Change: true when, with the current reader in that group,
    // no other reader would keep the right to edit the settings.
    bool lastSettingsRight(qint64 groupId);

    // ---- Loans of the current reader (through the desk's log routine) ----------
    // Buchzurckgeben1Click: returns the copy and writes its log row in one
    // transaction; afterwards a reservation of the copy sets it aside. The desk's
    // own reader stays. False when nothing was returned (the reason has been shown).
    bool giveBack(DeskLogic& desk, int copyId);
    // Buchverlngern1Click after its question: a return row and a loan row, both
    // for today, in one transaction; another reader's reservation refuses it (64710).
    bool extend(DeskLogic& desk, int copyId);

    // ---- Reader search ---------------------------------------------------------
    // Opens the query on the readers (active or not) matching every filled entry:
    // Barcode and Email exactly, Name and Vorname in any case. False, and the
    // query closed, when no entry is filled.
    static bool runSearch(db::Query& query, const ReaderSearch& search);

private:
    bool cardCodeHeld(const QString& twelveDigits, const QString& code);
    // Runs the loan work; an error shows 64777 (caption 64778) with its reason.
    bool runLoanWork(const std::function<void()>& work);
    // tblBuch unfiltered and on the copy (re-read); false when the copy is gone.
    bool standOnCopy(int copyId);

    TdmVudadov& m_dm;
};

} // namespace kolvu
