/*
 * Holds the readers form's logic over the data module: reader-card codes, checks on the current
 * reader, returning and extending loans, and the reader search. nextCardCode counts upward from
 * the highest active code, appends the EAN-13 check digit, and skips any code a reader already
 * holds. Returns and extensions run inside runLoanWork. It holds back notices, cancels edits left
 * open in tblBuch and tblProtokoll, and shows any error. These operations write their log rows
 * through the desk's ProtokollEintrag, and DeskReadersKept restores the desk's reader ids
 * afterwards. runSearch builds its WHERE clause from the filled search entries.
 */
#include "circulation/ReaderLogic.h"

#include "circulation/DeskLogic.h"
#include "common/Isbn.h"
#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "data/TableGuards.h"
#include "platform/core/Clock.h"
#include "platform/core/DialogService.h"
#include "platform/core/MessageCollector.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QScopeGuard>
#include <QStringList>

namespace kolvu {

namespace {

// The largest twelve-digit number; nextCardCode gives up before it would go past it.
constexpr qint64 kLastTwelveDigits = 999999999999;

// The desk's readers stay what they were: a loan from the readers form is
// logged for its own reader, never for the reader the desk shows.
class DeskReadersKept {
public:
    // Both ids are captured here, and the destructor writes them back on every exit from the
    // scope, including one by exception.
    explicit DeskReadersKept(DeskLogic& desk)
        : m_desk(desk), m_leser(desk.LeserId), m_rueckgabe(desk.RueckgabeLeserId) {}
    ~DeskReadersKept() {
        m_desk.LeserId = m_leser;
        m_desk.RueckgabeLeserId = m_rueckgabe;
    }
    DeskReadersKept(const DeskReadersKept&) = delete;
    DeskReadersKept& operator=(const DeskReadersKept&) = delete;

private:
    DeskLogic& m_desk;
    int m_leser;
    int m_rueckgabe;
};

// Only an active set that is in edit state is cancelled, and the cancel itself runs under
// db::guarded.
void cancelPending(db::DataSet& set) {
    if (set.active() && set.isEditing()) {
        db::guarded([&] { set.cancel(); });
    }
}

QString notLentToReaderText() {
    return S(60890);
}

} // namespace

// ---- Reader cards --------------------------------------------------------------

QString ReaderLogic::BerechneBarCode(const QString& code) {
    QString digits = code;
    // Blanks are removed first, so a spaced-out twelve-digit code still gets its check digit. A
    // code of any other length, or one with no check digit computed, comes back stripped but
    // otherwise unchanged.
    digits.remove(u' ');
    const std::optional<QString> check = Ean13CheckDigit(digits);
    return digits.size() == 12 && check ? digits + *check : digits;
}

// The check matches the full code and also the bare twelve digits, so a card stored without its
// check digit still counts as held.
bool ReaderLogic::cardCodeHeld(const QString& twelveDigits, const QString& code) {
    // The NOCASE comparisons let the barcode index serve; the plain ones keep the match exact.
    return m_dm.Database1
               .selectValue(
                   QStringLiteral("SELECT COUNT(*) FROM kind WHERE "
                                  "(Barcode = :code COLLATE NOCASE AND Barcode = :code) OR "
                                  "(Barcode = :twelve COLLATE NOCASE AND Barcode = :twelve)"),
                   QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("twelve"), twelveDigits}})
               .toLongLong() > 0;
}

std::optional<QString> ReaderLogic::nextCardCode() {
    // MAX compares text, and left(12) drops the check digit. If a stored "9" is the highest by
    // text, it fails the twelve-digit test, so counting starts again from firstCardNumber.
    const QString highest =
        m_dm.Database1.selectValue(QStringLiteral("SELECT MAX(Barcode) FROM kind WHERE aktiv = 'T'"))
            .toString()
            .left(12);
    qint64 number = firstCardNumber();
    if (highest.size() == 12 && IsAllDigits(highest)) {
        number = highest.toLongLong();
    }
    // A card that any reader holds, active or not, is never issued twice.
    for (;;) {
        // The test comes before the increment, so the number never goes past twelve digits.
        if (number >= kLastTwelveDigits) {
            return std::nullopt;
        }
        ++number;
        // The number is padded with leading zeros to twelve digits before the check digit is
        // appended.
        const QString twelve = QString::number(number).rightJustified(12, u'0');
        const QString code = BerechneBarCode(twelve);
        if (!cardCodeHeld(twelve, code)) {
            return code;
        }
    }
}

bool ReaderLogic::Button1Click() {
    const std::optional<QString> code = nextCardCode();
    if (!code) {
        showError(S(60891));
        return false;
    }
    db::Table& readers = m_dm.tblKind;
    // The row is put into edit only when it is not already editing, so an insert in progress stays
    // an insert.
    if (!readers.isEditing()) {
        readers.edit();
    }
    readers.fieldByName(QStringLiteral("Barcode")).setAsString(*code);
    return true;
}

// ---- The current reader -----------------------------------------------------------

int ReaderLogic::currentReaderId() const {
    const db::Table& readers = m_dm.tblKind;
    // With no open table or no row, the id is 0, and the callers go on to use 0 as the reader id.
    if (!readers.active() || readers.isEmpty()) {
        return 0;
    }
    return int(readers.fieldByName(QStringLiteral("Id")).asLargeInt());
}

int ReaderLogic::CheckVudadov() {
    const int reader = currentReaderId();
    if (!m_dm.SQLSelectChecked(QStringLiteral("SELECT COUNT(*) FROM buch WHERE Kind_id = :id"),
                               {{QStringLiteral("id"), reader}})) {
        MessageRequest box;
        box.caption = S(64752);
        box.text = S(64783);
        dialogs().message(box);
        return 0;
    }
    // An empty result counts as 0. Query1 is closed after the read because it is the data module's
    // shared query.
    const int count = m_dm.Query1.isEmpty() ? 0 : m_dm.Query1.field(0).asInteger();
    m_dm.Query1.close();
    return count;
}

bool ReaderLogic::classAccepted(const QString& klasse) {
    if (klasse.isEmpty()) {
        return true;
    }
    const QChar first = klasse.at(0);
    // Example: "5a" is accepted because it starts with a digit. Otherwise only a first character
    // equal to table string 64762 is accepted.
    return (first >= u'0' && first <= u'9') || QString(first) == S(64762);
}

bool ReaderLogic::barcodeTaken(const QString& barcode) {
    if (barcode.isEmpty()) {
        return false;
    }
    // Another reader is told by his id: a namesake holding the same card is another reader too.
    const db::SqlRows others = m_dm.Database1.select(
        QStringLiteral("SELECT Name, Vorname, aktiv FROM kind WHERE Barcode = :code COLLATE NOCASE AND "
                       "Barcode = :code AND Id <> :id ORDER BY Id"),
        QVariantMap{{QStringLiteral("code"), barcode}, {QStringLiteral("id"), currentReaderId()}});
    if (others.isEmpty()) {
        return false;
    }
    // The "former" text is added only when the other reader is inactive ('F'). When several
    // readers match, the one with the lowest Id is named.
    const QString former = others.value(0, 2).toString() == QStringLiteral("F") ? S(64760) : QString();
    // The name is written as "Name,Vorname", with no blank after the comma.
    const QString who = others.value(0, 0).toString() + u',' + others.value(0, 1).toString();
    showWarning(fillPlaceholders(S(64759), QStringList{barcode, former, who}));
    return true;
}

QString ReaderLogic::salutation(const QString& sex, bool formal, const QString& name,
                                const QString& vorname) {
    // Any value other than "W" gets the male forms.
    const bool woman = sex == QStringLiteral("W");
    if (formal) {
        return (woman ? QStringLiteral("Sehr geehrte Frau ") : QStringLiteral("Sehr geehrter Herr ")) + name;
    }
    return (woman ? QStringLiteral(" Liebe ") : QStringLiteral(" Lieber ")) + vorname;
}

bool ReaderLogic::lastSettingsRight(qint64 groupId) {
    const bool grants =
        m_dm.Database1
            .selectValue(QStringLiteral("SELECT Vorgaben FROM benutzergruppen WHERE Id = :id"),
                         QVariantMap{{QStringLiteral("id"), groupId}})
            .toString() == QStringLiteral("T");
    // If the chosen group grants the right, the current reader keeps it, so nothing is lost.
    if (grants) {
        return false;
    }
    // Otherwise the answer is true only when no other reader is in a granting group. Example: the
    // current reader is the only one with the right, so the count is 0 and the answer is true.
    return m_dm.Database1
               .selectValue(QStringLiteral("SELECT COUNT(*) FROM kind INNER JOIN benutzergruppen "
                                           "ON benutzergruppen.Id = kind.usergruppe "
                                           "WHERE kind.Id <> :id AND benutzergruppen.Vorgaben = 'T'"),
                            QVariantMap{{QStringLiteral("id"), currentReaderId()}})
               .toLongLong() == 0;
}

// ---- Loans -----------------------------------------------------------------------

bool ReaderLogic::standOnCopy(int copyId) {
    db::Table& copies = m_dm.tblBuch;
    if (!copies.active()) {
        copies.open();
    }
    // The filter is dropped so that locate can reach any copy, not just the rows the filter shows.
    if (copies.filtered()) {
        copies.setFiltered(false);
    }
    if (!copies.locate(QStringLiteral("Id"), copyId)) {
        // Another computer may have added the copy since the table was read.
        copies.refresh();
        if (!copies.locate(QStringLiteral("Id"), copyId)) {
            return false;
        }
    }
    return true;
}

bool ReaderLogic::runLoanWork(const std::function<void()>& work) {
    bool done = false;
    std::optional<QString> failure;
    {
        // The log routine's notices (the overdue fee) wait until the work has committed.
        MessageCollector notices;
        try {
            work();
            done = true;
        } catch (const db::Abort&) {
        } catch (const db::Error& error) {
            failure = error.message();
        }
        // Cancelling here means a failed work never leaves tblBuch or tblProtokoll in edit state.
        cancelPending(m_dm.tblBuch);
        cancelPending(m_dm.tblProtokoll);
        notices.replay();
    }
    if (failure) {
        MessageRequest box;
        box.caption = S(64778);
        box.text = S(64777) + QStringLiteral("\r\n") + *failure;
        dialogs().message(box);
    }
    return done;
}

bool ReaderLogic::giveBack(DeskLogic& desk, int copyId) {
    // The reader is read before anything changes, because the desk's reader ids are swapped below.
    const int reader = currentReaderId();
    DeskReadersKept deskReaders(desk);
    AllRowsOf copies(m_dm.tblBuch);
    const bool returned = runLoanWork([&] {
        // The copy update and its log row share one transaction, which is committed only after
        // both have been written.
        db::Transaction transaction(m_dm.Database1);
        if (!standOnCopy(copyId)) {
            throw db::Error(S(60892));
        }
        db::Table& books = m_dm.tblBuch;
        books.edit(); // reads the row as the file holds it now
        // The check runs after edit() has re-read the row, so a copy returned elsewhere in the
        // meantime is refused.
        if (books.fieldByName(QStringLiteral("Kind_id")).asLargeInt() != reader) {
            throw db::Error(notLentToReaderText());
        }
        // The loan date stays: the log row carries it.
        books.fieldByName(QStringLiteral("Kind_id")).clear();
        books.post();
        // The log row is written for this reader, and DeskReadersKept restores the desk's own
        // reader when the function leaves.
        desk.RueckgabeLeserId = reader;
        desk.ProtokollEintrag(LogAction::Rueckgabe);
        transaction.commit();
    });
    if (returned) {
        // As at the desk: a copy another reader has reserved is set aside, and he is told.
        db::guarded([&] { m_dm.IstBuchReserviert(copyId, reader, true); },
                    [](const db::Error& error) { showError(error.message()); });
    }
    return returned;
}

bool ReaderLogic::extend(DeskLogic& desk, int copyId) {
    const int reader = currentReaderId();
    // keineFragen is set to true for the whole extension, and the scope guard restores the earlier
    // value on every exit.
    const bool askedBefore = std::exchange(m_dm.keineFragen, true);
    const auto questionsBack = qScopeGuard([&] { m_dm.keineFragen = askedBefore; });
    DeskReadersKept deskReaders(desk);
    AllRowsOf copies(m_dm.tblBuch);
    bool reserved = false;
    const bool checked = runLoanWork([&] {
        if (!standOnCopy(copyId)) {
            throw db::Error(S(60892));
        }
        // This first pass only looks for a reservation and runs outside any transaction; if one is
        // found, the extension is refused.
        reserved = m_dm.IstBuchReserviert(copyId, reader, false);
    });
    if (!checked || reserved) {
        return false;
    }
    return runLoanWork([&] {
        db::Transaction transaction(m_dm.Database1);
        if (!standOnCopy(copyId)) {
            throw db::Error(S(60892));
        }
        db::Table& books = m_dm.tblBuch;
        books.edit();
        if (books.fieldByName(QStringLiteral("Kind_id")).asLargeInt() != reader) {
            throw db::Error(notLentToReaderText());
        }
        desk.LeserId = reader;
        desk.RueckgabeLeserId = reader;
        // The new loan date first: the return row carries it, and no fee is due for an extension.
        books.fieldByName(QStringLiteral("Datum")).setAsDate(Clock::today());
        books.post();
        // The return row is written first, then the loan row.
        desk.ProtokollEintrag(LogAction::Rueckgabe);
        desk.ProtokollEintrag(LogAction::Ausleihe);
        transaction.commit();
    });
}

// ---- Reader search ------------------------------------------------------------------

bool ReaderLogic::runSearch(db::Query& query, const ReaderSearch& search) {
    QStringList where;
    QVariantMap params;
    // Entries are trimmed, and an entry that is empty after trimming adds neither a condition nor
    // a parameter.
    auto add = [&](const QString& value, const char* condition, const char* name) {
        const QString text = value.trimmed();
        if (!text.isEmpty()) {
            where << QString::fromUtf8(condition);
            params.insert(QString::fromUtf8(name), text);
        }
    };
    add(search.barcode, "Barcode = :barcode", "barcode");
    add(search.name, "UPPER(Name) = UPPER(:name)", "name");
    add(search.vorname, "UPPER(Vorname) = UPPER(:vorname)", "vorname");
    add(search.email, "email = :email", "email");
    query.close();
    // Nothing asked for chooses nobody.
    if (where.isEmpty()) {
        return false;
    }
    query.setSql(
        QStringLiteral("SELECT Id AS id, Barcode, Name, Vorname, email AS Email, Strasse, plz, Ort AS ort, "
                       "Klasse, Geschlecht, GebJahr, Markiert AS markiert FROM kind WHERE ") +
        where.join(QStringLiteral(" AND ")) +
        QStringLiteral(" ORDER BY Name COLLATE GERMAN, Vorname COLLATE GERMAN, Id"));
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // The values are bound by name as strings and never put into the SQL text.
        query.paramByName(it.key()).setAsString(it.value().toString());
    }
    query.open();
    return true;
}

} // namespace kolvu
