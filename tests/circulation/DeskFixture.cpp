/*
 * Builds the desk tests' small library in a database and a desk over it. SetUp resets the media
 * types, adds the one author and publisher that every copy refers to, and fills the settings.
 * addReader and addCopy insert rows and return their new ids. start then builds a DeskLogic over
 * the started data module, so rows must be added before it is called. ScriptedPrompts answers the
 * desk's pickers and barcode prompt from queues, first in first out, and fails the test when a
 * prompt comes with its queue empty. borrowerOf, loanDateOf and logRows read the file back
 * afterwards.
 */
#include "tests/circulation/DeskFixture.h"

#include "platform/db/Query.h"

namespace kolvu::test {

namespace {

// Shared by both pickers: the front choice of the queue is consumed. An empty queue fails the test
// and returns false, as a cancelled picker does. A std::nullopt choice also returns false.
// Otherwise the query is positioned on the chosen row and true is returned.
bool choose(db::Query& query, std::deque<std::optional<int>>& choices, QList<int>& shown, const char* what) {
    // The count is recorded before the queue is checked, so `shown` gets one entry for every
    // picker the desk opened, including unexpected and cancelled ones.
    shown << query.recordCount();
    if (choices.empty()) {
        ADD_FAILURE() << "unexpected " << what << " picker with " << query.recordCount() << " rows";
        return false;
    }
    const std::optional<int> choice = choices.front();
    choices.pop_front();
    if (!choice) {
        return false;
    }
    // The choice is an offset from the first row: a choice of 1 lands on the second row in the
    // query's order.
    query.first();
    query.moveBy(*choice);
    return true;
}

// An empty string becomes a null QVariant, so the column gets NULL rather than an empty text.
QVariant orNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

bool ScriptedPrompts::selectReader(db::Query& readers) {
    return choose(readers, readerChoices, shownReaderCounts, "reader");
}

bool ScriptedPrompts::selectCopy(db::Query& copies) {
    return choose(copies, copyChoices, shownCopyCounts, "copy");
}

// An empty queue fails the test and answers with an empty string. Otherwise codes are handed out
// in the order they were queued.
QString ScriptedPrompts::askBarcode() {
    if (barcodes.empty()) {
        ADD_FAILURE() << "unexpected barcode prompt";
        return {};
    }
    const QString code = barcodes.front();
    barcodes.pop_front();
    return code;
}

void DeskTest::SetUp() {
    DataModuleTest::SetUp();
    // The media types are replaced with four fixed ids, so that tests and CopyRow's default of 2
    // can refer to them by number.
    exec(QStringLiteral("DELETE FROM medientyp"));
    exec(QStringLiteral(
        "INSERT INTO medientyp (ID, TypS, Bezeichnung, ausleihfrist, Zaehlen) VALUES "
        "(1, NULL, '-ohne-', 0, 'T'), (2, 'Buch', 'Buch', 14, 'T'), (3, 'CD', 'Compact Disc', 7, 'F'), "
        "(4, 'DVD', 'DVD', NULL, 'T')"));
    // A copy needs an author and a publisher to exist before it can be created.
    exec(QStringLiteral("INSERT INTO autor (Id, Name, Vorname) VALUES (1, 'Ende', 'Michael')"));
    // addCopy always writes Autor_id and Verlag_id 1, so these two rows must exist.
    exec(QStringLiteral("INSERT INTO verlag (Id, Name, Ort) VALUES (1, 'Thienemann', 'Stuttgart')"));
    // The UPDATE has no WHERE clause, so it sets these values on every row of vorgaben.
    exec(QStringLiteral("UPDATE vorgaben SET MaxVudadov = 3, Gebuehr = 'F', Geb_Betrag_Tag = 0.1, "
                        "Geb_Betrag_Woche = 0.5, reservierungszeit = 7, MailMitClient = '0', "
                        "ReservierungsMailText = 'das Buch %s liegt bis %s bereit.'"));
}

void DeskTest::TearDown() {
    // The desk is destroyed before the base fixture tears down the data module it was built over.
    m_desk.reset();
    DataModuleTest::TearDown();
}

// name, vorname and max are bound as given. Every other text field goes through orNull, so an
// empty string stores NULL.
int DeskTest::addReader(const ReaderRow& row) {
    exec(QStringLiteral(
             "INSERT INTO kind (Name, Vorname, Klasse, Barcode, aktiv, MaxVudadovInd, MaxVudadov, email, "
             "Anrede) VALUES (:n, :v, :k, :b, :a, :mi, :m, :e, :an)"),
         {{QStringLiteral("n"), row.name},
          {QStringLiteral("v"), row.vorname},
          {QStringLiteral("k"), orNull(row.klasse)},
          {QStringLiteral("b"), orNull(row.barcode)},
          {QStringLiteral("a"), orNull(row.aktiv)},
          {QStringLiteral("mi"), orNull(row.maxInd)},
          {QStringLiteral("m"), row.max},
          {QStringLiteral("e"), orNull(row.email)},
          {QStringLiteral("an"), orNull(row.anrede)}});
    // The id of the row just inserted, narrowed to int.
    return int(sql().lastInsertId());
}

int DeskTest::addCopy(const CopyRow& row) {
    // A positive number is kept as given. Otherwise the next number above the highest in buch is
    // used: 1 for an empty table, 778 if 777 is the highest.
    const qint64 inventory =
        row.inventarnummer > 0
            ? row.inventarnummer
            : value(QStringLiteral("SELECT COALESCE(MAX(Inventarnummer), 0) + 1 FROM buch")).toLongLong();
    // Medientyp 0, kindId 0 and an invalid date are each stored as NULL; a NULL Kind_id means the
    // copy is not lent. A valid date is stored as ISO text.
    exec(QStringLiteral(
             "INSERT INTO buch (Titel, Barcode, ISBN, Inventarnummer, Medientyp, IstSchulbuch, Kind_id, "
             "Datum, ausgelistet, Autor_id, Verlag_id) VALUES (:t, :b, :i, :inv, :m, :s, :k, :d, :a, 1, 1)"),
         {{QStringLiteral("t"), row.titel},
          {QStringLiteral("b"), orNull(row.barcode)},
          {QStringLiteral("i"), orNull(row.isbn)},
          {QStringLiteral("inv"), inventory},
          {QStringLiteral("m"), row.medientyp > 0 ? QVariant(row.medientyp) : QVariant()},
          {QStringLiteral("s"), orNull(row.schulbuch)},
          {QStringLiteral("k"), row.kindId > 0 ? QVariant(row.kindId) : QVariant()},
          {QStringLiteral("d"), row.datum.isValid() ? QVariant(iso(row.datum)) : QVariant()},
          {QStringLiteral("a"), orNull(row.ausgelistet)}});
    return int(sql().lastInsertId());
}

// Lending rights are set before the desk is built. The lending mode is set before FormShow and
// FormActivate, so the desk opens in lending mode. A second call replaces the previous desk.
DeskLogic& DeskTest::start() {
    TdmVudadov& module = startedDataModule();
    // No user management in these tests: everyone may lend.
    module.Ausleihrecht = true;
    m_desk = std::make_unique<DeskLogic>(module, m_prompts);
    module.LeihModus = TLeihModus::Ausleihe;
    m_desk->FormShow();
    m_desk->FormActivate();
    return *m_desk;
}

// COALESCE turns a NULL Kind_id into 0, so a copy that is not lent reads as borrower 0.
int DeskTest::borrowerOf(int buchId) {
    return value(QStringLiteral("SELECT COALESCE(Kind_id, 0) FROM buch WHERE Id = :id"),
                 {{QStringLiteral("id"), buchId}})
        .toInt();
}

// The stored Datum as text; a NULL date gives an empty string.
QString DeskTest::loanDateOf(int buchId) {
    return value(QStringLiteral("SELECT Datum FROM buch WHERE Id = :id"), {{QStringLiteral("id"), buchId}})
        .toString();
}

// Rows come back ordered by Id, that is, in the order they were written. Columns are read by
// position into the LogRow fields in declaration order.
QList<LogRow> DeskTest::logRows() {
    const db::SqlRows rows = sql().select(
        QStringLiteral("SELECT Datum, Aktion, Kind_id, Buch_id, Ausgabedatum FROM protokoll ORDER BY Id"));
    QList<LogRow> result;
    for (int i = 0; i < rows.size(); ++i) {
        result << LogRow{rows.value(i, 0).toString(), rows.value(i, 1).toString(), rows.value(i, 2).toInt(),
                         rows.value(i, 3).toInt(), rows.value(i, 4).toString()};
    }
    return result;
}

// The expectation is registered with the scripted dialogs before the box is raised. The text only
// has to contain `textPart`.
void DeskTest::expectBox(const QString& caption, const QString& textPart, Button answer) {
    BoxMatch match;
    match.caption = caption;
    match.contains = textPart;
    dialogs().expectMessage(match, answer);
}

} // namespace kolvu::test
