// The desk's writes: the loan, the return, the log row with the overdue fee,
// and the refresh of the log window.

#include "circulation/DeskLogic.h"
#include "circulation/DeskTexts.h"
#include "circulation/OverdueFee.h"
#include "common/StringTable.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace kolvu {

namespace {

const QString kCopyBorrowerSql = QStringLiteral("SELECT Kind_id FROM buch WHERE Id = :id");
const QString kFeeSettingsSql =
    QStringLiteral("SELECT Gebuehr, Geb_Betrag_Tag, Geb_Betrag_Woche FROM vorgaben LIMIT 1");

// A pending edit of a write that failed is dropped, so that no later move posts it.
void cancelPending(db::DataSet& dataSet) {
    if (dataSet.active() && dataSet.isEditing()) {
        db::guarded([&] { dataSet.cancel(); });
    }
}

// The borrower as the file holds it now, inside the caller's transaction; Error when the copy is gone.
qint64 borrowerNow(db::Database& database, int buchId) {
    const db::SqlRows rows = database.select(kCopyBorrowerSql, QVariantMap{{QStringLiteral("id"), buchId}});
    if (rows.isEmpty()) {
        throw db::Error(desk::copyGoneText());
    }
    return rows.value(0, 0).toLongLong();
}

// Stands the readers table on a borrower, who may be inactive, and afterwards
// puts its filter of active readers back on and, when asked, returns it to the
// reader it stood on: also when the return fails half-way.
class ReaderTablePlace {
public:
    ReaderTablePlace(db::Table& readers, bool keepPlace) : m_readers(readers) {
        if (m_readers.active() && keepPlace) {
            m_mark = m_readers.bookmark();
        }
    }
    ~ReaderTablePlace() {
        db::guarded([this] { restore(); });
    }
    ReaderTablePlace(const ReaderTablePlace&) = delete;
    ReaderTablePlace& operator=(const ReaderTablePlace&) = delete;

    void standOn(int readerId) {
        if (!m_readers.active()) {
            return;
        }
        m_readerId = readerId;
        if (!m_readers.locate(QStringLiteral("Id"), readerId)) {
            m_readers.setFiltered(false);
            m_readers.locate(QStringLiteral("Id"), readerId);
        }
    }

    void restore() {
        if (m_restored || !m_readers.active()) {
            return;
        }
        m_restored = true;
        m_readers.setFiltered(true);
        if (m_mark.valid) {
            m_readers.gotoBookmark(m_mark);
        } else if (m_readerId > 0) {
            m_readers.locate(QStringLiteral("Id"), m_readerId);
        }
    }

private:
    db::Table& m_readers;
    db::Bookmark m_mark;
    int m_readerId = 0;
    bool m_restored = false;
};

} // namespace

bool DeskLogic::locateCopy(int buchId, bool reread) {
    db::Table& books = m_dm.tblBuch;
    if (!books.active()) {
        books.open();
    }
    books.setFiltered(false);
    if (!books.locate(QStringLiteral("Id"), buchId)) {
        // Another computer may have added the copy since the table was read.
        books.refresh();
        if (!books.locate(QStringLiteral("Id"), buchId)) {
            return false;
        }
    }
    // The table holds the rows as they were read at start: the borrower and the
    // reservation that another computer wrote since are read now (edit re-reads the row).
    if (reread && !books.isEditing()) {
        try {
            books.edit();
            books.cancel();
        } catch (const db::Error&) {
            if (!books.locate(QStringLiteral("Id"), buchId)) {
                return false; // deleted meanwhile
            }
            throw;
        }
    }
    return true;
}

void DeskLogic::requireLendingRight() const {
    if (!m_dm.Ausleihrecht && !m_dm.AendernRecht) {
        throw db::Error(desk::noLendingRightText());
    }
}

// ---- Loan -------------------------------------------------------------------------

bool DeskLogic::btnAusleiheSpeichernClick() {
    // A loan is only ever written for the reader the desk shows.
    if (m_copyId <= 0 || m_readerId <= 0) {
        return false;
    }
    bool lent = false;
    runWrite(
        [&] {
            requireLendingRight();
            // The loan reads the copy afresh under the write lock; the checks have just read it too.
            if (!locateCopy(m_copyId, false)) {
                throw db::Error(desk::copyGoneText());
            }
            lent = lend();
            if (!lent) {
                showInfo(S(64776));
            }
        },
        desk::lendFailedText);
    return lent;
}

bool DeskLogic::runWrite(const std::function<void()>& work, QString (*failedText)(const QString&)) {
    db::StatementGroup group(m_dm.Database1);
    for (;;) {
        try {
            work();
            return true;
        } catch (const db::Abort&) {
            cancelPending(m_dm.tblBuch);
            cancelPending(m_dm.tblProtokoll);
            return false;
        } catch (const db::Error& error) {
            // The transaction is rolled back whole: trying again does the whole write anew.
            cancelPending(m_dm.tblBuch);
            cancelPending(m_dm.tblProtokoll);
            if (askAgainWhileLocked(error)) {
                continue;
            }
            deskBox(desk::saveCaption(), failedText(error.message()));
            return false;
        }
    }
}

bool DeskLogic::lend() {
    db::Database& database = m_dm.Database1;
    db::Table& books = m_dm.tblBuch;
    // Another form may have set LeserId for its own log row meanwhile.
    LeserId = m_readerId;
    {
        // The write lock is taken first: between the look at the borrower and
        // the commit no other computer can lend the copy.
        db::Transaction transaction(database);
        // The edit reads the copy afresh, now under the write lock.
        try {
            books.edit();
        } catch (const db::Error&) {
            if (!books.locate(QStringLiteral("Id"), m_copyId)) {
                throw db::Error(desk::copyGoneText());
            }
            throw;
        }
        if (books.fieldByName(QStringLiteral("Kind_id")).asInteger() > 0) {
            books.cancel();
            throw db::Error(desk::lentElsewhereText());
        }
        if (isDelisted(books.fieldByName(QStringLiteral("ausgelistet")).asString())) {
            books.cancel();
            return false;
        }
        books.fieldByName(QStringLiteral("Kind_id")).setAsInteger(LeserId);
        books.fieldByName(QStringLiteral("Datum")).setAsDate(Clock::today());
        books.post();
        writeLogRow(LogAction::Ausleihe);
        transaction.commit();
    }
    afterLogRow(LogAction::Ausleihe, {}, 0);
    return true;
}

// ---- Return ------------------------------------------------------------------------

bool DeskLogic::btnRueckgabeSpeichernClick() {
    if (m_copyId <= 0) {
        return false;
    }
    bool ended = false;
    runWrite(
        [&] {
            requireLendingRight();
            if (!locateCopy(m_copyId)) {
                throw db::Error(desk::copyGoneText());
            }
            int borrower = m_dm.tblBuch.fieldByName(QStringLiteral("Kind_id")).asInteger();
            if (borrower <= 0) {
                deskBox(desk::returnErrorCaption(), desk::notLentText());
                borrower = 0;
            } else {
                if (!RueckgabeVorAusleihe) {
                    VerbergeUndLeereFelder(ReaderPart);
                }
                ReaderTablePlace place(m_dm.tblKind, RueckgabeVorAusleihe);
                place.standOn(borrower);
                RueckgabeLeserId = borrower;
                giveBack(m_copyId, borrower);
                ended = true;
                place.restore();
            }
            RueckgabeVorAusleihe = false;
            // Also for a copy that was not lent: a reserved copy brought back is set aside.
            m_dm.IstBuchReserviert(m_copyId, borrower, true);
        },
        desk::returnFailedText);
    RueckgabeVorAusleihe = false;
    update();
    return ended;
}

bool DeskLogic::returnCurrentCopy() {
    requireLendingRight();
    db::StatementGroup group(m_dm.Database1);
    db::Table& books = m_dm.tblBuch;
    const int buchId = books.fieldByName(QStringLiteral("Id")).asInteger();
    // The file's borrower: the row as read may be older than a return made elsewhere.
    const int borrower = int(borrowerNow(m_dm.Database1, buchId));
    if (borrower <= 0) {
        return false;
    }
    RueckgabeLeserId = borrower;
    try {
        giveBack(buchId, borrower);
    } catch (...) {
        cancelPending(books);
        cancelPending(m_dm.tblProtokoll);
        throw;
    }
    // As at the desk: a copy that another reader has reserved is set aside, and he is told.
    m_dm.IstBuchReserviert(buchId, borrower, true);
    return true;
}

void DeskLogic::giveBack(int buchId, int expectedBorrower) {
    db::Database& database = m_dm.Database1;
    db::Table& books = m_dm.tblBuch;
    QDate loanDate;
    int medientyp = 0;
    {
        db::Transaction transaction(database);
        if (borrowerNow(database, buchId) != expectedBorrower) {
            throw db::Error(desk::returnedElsewhereText());
        }
        books.edit();
        loanDate = books.fieldByName(QStringLiteral("Datum")).asDate();
        medientyp = books.fieldByName(QStringLiteral("Medientyp")).asInteger();
        // The loan date stays: the log row and the statistics read it.
        books.fieldByName(QStringLiteral("Kind_id")).clear();
        books.post();
        writeLogRow(LogAction::Rueckgabe);
        transaction.commit();
    }
    afterLogRow(LogAction::Rueckgabe, loanDate, medientyp);
}

// ---- Log row ------------------------------------------------------------------------

LogAction DeskLogic::actionOfWord(const QString& word) const {
    auto is = [&word](const QString& candidate) { return !candidate.isEmpty() && word == candidate; };
    if (is(m_dm.AusleiheText) || is(LogWords::ausleihe())) {
        return LogAction::Ausleihe;
    }
    if (is(m_dm.RueckgabeText) || is(LogWords::rueckgabe())) {
        return LogAction::Rueckgabe;
    }
    throw db::Error(QStringLiteral("Unbekannte Aktion für das Ausleihprotokoll: \"%1\"").arg(word));
}

void DeskLogic::ProtokollEintrag(const QString& word) {
    ProtokollEintrag(actionOfWord(word));
}

void DeskLogic::ProtokollEintrag(LogAction action) {
    requireLendingRight();
    const db::Table& books = m_dm.tblBuch;
    const QDate loanDate = books.fieldByName(QStringLiteral("Datum")).asDate();
    const int medientyp = books.fieldByName(QStringLiteral("Medientyp")).asInteger();
    writeLogRow(action);
    afterLogRow(action, loanDate, medientyp);
}

void DeskLogic::writeLogRow(LogAction action) {
    db::Table& log = m_dm.tblProtokoll;
    const db::Table& books = m_dm.tblBuch;
    if (!log.active()) {
        log.open();
    }
    const int buchId = books.fieldByName(QStringLiteral("Id")).asInteger();
    const QDate loanDate = books.fieldByName(QStringLiteral("Datum")).asDate();
    log.append();
    try {
        log.fieldByName(QStringLiteral("Datum")).setAsDate(Clock::today());
        // The stored word is the same in every language.
        log.fieldByName(QStringLiteral("Aktion")).setAsString(LogWords::of(action));
        log.fieldByName(QStringLiteral("Kind_id"))
            .setAsInteger(action == LogAction::Ausleihe ? LeserId : RueckgabeLeserId);
        log.fieldByName(QStringLiteral("Buch_id")).setAsInteger(buchId);
        if (action == LogAction::Rueckgabe && loanDate.isValid()) {
            log.fieldByName(QStringLiteral("Ausgabedatum")).setAsDate(loanDate);
        }
        log.post();
    } catch (...) {
        if (log.isEditing()) {
            log.cancel();
        }
        throw;
    }
}

void DeskLogic::afterLogRow(LogAction action, const QDate& loanDate, int medientyp) {
    refreshLog();
    if (action == LogAction::Rueckgabe) {
        showOverdueFee(loanDate, medientyp);
    }
}

void DeskLogic::refreshLog() {
    // The log window reads only the rows written since (nothing while it is
    // hidden), so a loan costs the same however long the log has grown.
    emit m_dm.logWritten();
}

void DeskLogic::showOverdueFee(const QDate& loanDate, int medientyp) {
    // Without a loan date the overdue days are unknown: nothing to show.
    if (!loanDate.isValid()) {
        return;
    }
    const db::SqlRows settings = m_dm.Database1.select(kFeeSettingsSql);
    if (settings.isEmpty()) {
        return;
    }
    FeeSettings fees;
    fees.on = settings.value(0, 0).toString() == QLatin1String("T");
    fees.centsPerDay = toCents(settings.value(0, 1).toDouble());
    fees.centsPerWeek = toCents(settings.value(0, 2).toDouble());
    const auto fee = computeOverdueFee(loanDate, m_dm.GetMedienFrist(medientyp), Clock::today(), fees);
    if (fee) {
        showInfo(overdueFeeMessage(loanDate, *fee));
    }
}

} // namespace kolvu
