/*
 * Records stock-taking scans in the shared database and answers the questions about the
 * stock-taking that the form asks. A scan looks the code up as a barcode or inventory number,
 * shows the borrower of a lent copy, then in one transaction checks that the copy is unchanged,
 * returns it if lent, and stamps today's date into buch.InvDatum. counters() caches the summary
 * together with a snapshot of the database's change counters. A scan adjusts that cache in place
 * when nothing else had changed, so the summary is not recounted after every copy. startNew()
 * clears all records and markers, and the export writes three groups of copies.
 */
#include "catalogue/StockTaking.h"

#include "common/StringTable.h"
#include "common/TextRoutines.h"
#include "data/LogWords.h"
#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"
#include "platform/core/Csv.h"
#include "platform/core/DialogService.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"

namespace kolvu {

namespace {

// Longer codes cannot be inventory numbers (and would not fit 64 bits).
constexpr int kMaxInventoryDigits = 18;

// COUNT(InvDatum) skips NULLs and so counts the recorded copies. Each SUM over a comparison counts
// the rows where it is true, and the outer COALESCE turns the NULL that SUM gives on an empty
// table into 0. Lent means Kind_id above 0, the same rule that scan() applies.
const QString kCounters =
    QStringLiteral("SELECT COUNT(*), COUNT(InvDatum), COALESCE(SUM(COALESCE(Kind_id, 0) > 0), 0), "
                   "COALESCE(SUM((COALESCE(flags, 0) & 256) <> 0), 0) FROM buch");

// The columns are read by position in scan(): 0 id, 1 title, 2 borrower (0 when NULL), 3 author's
// name, 4 author's first name. The condition is appended after WHERE.
const QString kFind =
    QStringLiteral("SELECT buch.Id, buch.Titel, COALESCE(buch.Kind_id, 0), autor.Name, autor.Vorname "
                   "FROM buch LEFT OUTER JOIN autor ON autor.Id = buch.Autor_id WHERE ");
// The NOCASE term lets the case-insensitive barcode index find the rows; the plain one keeps it exact.
const QString kByBarcode = QStringLiteral("(buch.Barcode = :code COLLATE NOCASE AND buch.Barcode = :code)");
// It starts with OR, so appending it to kByBarcode matches either the barcode or the inventory
// number.
const QString kByInventory = QStringLiteral(" OR buch.Inventarnummer = :inv");

const QString kBorrower = QStringLiteral("SELECT Name, Vorname, Ort, Strasse FROM kind WHERE Id = :id");
// The columns are borrower, lending date (later logged as Ausgabedatum), flags and InvDatum, read
// by position inside the scan's transaction.
const QString kCopyNow = QStringLiteral(
    "SELECT COALESCE(Kind_id, 0), Datum, COALESCE(flags, 0), InvDatum FROM buch WHERE Id = :id");
const QString kSnapshot = QStringLiteral("SELECT data_version, total_changes() FROM pragma_data_version");
// The OR sets the marker bit and leaves every other bit of flags as it was.
const QString kReturn =
    QStringLiteral("UPDATE buch SET Kind_id = NULL, flags = COALESCE(flags, 0) | 256 WHERE Id = :id");
const QString kLogRow =
    QStringLiteral("INSERT INTO protokoll (Datum, Aktion, Kind_id, Buch_id, Ausgabedatum) "
                   "VALUES (:heute, :aktion, :kind, :id, :ausgabe)");
const QString kRecord = QStringLiteral("UPDATE buch SET InvDatum = :heute WHERE Id = :id");

// The WHERE clauses of this and the next statement limit the update to rows that actually hold
// something to clear.
const QString kClearRecords = QStringLiteral("UPDATE buch SET InvDatum = NULL WHERE InvDatum IS NOT NULL");
const QString kClearMarkers =
    QStringLiteral("UPDATE buch SET flags = flags & ~256 WHERE (COALESCE(flags, 0) & 256) <> 0");

const QString kRecorded =
    QStringLiteral("SELECT Titel, COALESCE(flags, 0) FROM buch WHERE InvDatum IS NOT NULL ORDER BY Id");

const QString kExport = QStringLiteral(
    "SELECT buch.Inventarnummer, buch.Barcode, buch.Datum, kind.Vorname, kind.Name, buch.InvDatum, "
    "autor.Vorname, autor.Name, buch.Titel FROM buch "
    "LEFT OUTER JOIN autor ON autor.Id = buch.Autor_id LEFT OUTER JOIN kind ON kind.Id = buch.Kind_id "
    "WHERE %1 ORDER BY buch.Inventarnummer, buch.Id");
// The export's row order: recorded copies first, then unrecorded copies with a lending date, then
// unrecorded copies without one. Each group is sorted by inventory number, then Id.
const char* const kExportGroups[] = {
    "buch.InvDatum IS NOT NULL",
    "buch.InvDatum IS NULL AND buch.Datum IS NOT NULL",
    "buch.InvDatum IS NULL AND buch.Datum IS NULL",
};

QString noScanRightText() {
    return S(60900);
}

QString noNewRightText() {
    return S(60901);
}

QString scanFailedText(const QString& reason) {
    return S(60902, reason);
}

// A NULL column becomes an empty string, so the joined names and addresses never show a null text.
QString text(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

QString isoToday() {
    return Clock::today().toString(Qt::ISODate);
}

// Only the first ten characters, the date part of an ISO date or date-time text, are parsed. A
// NULL or empty value gives an empty cell.
QString shortDate(const QVariant& iso) {
    const QString value = text(iso);
    return value.isEmpty() ? QString() : Formats::formatDate(QDate::fromString(value.left(10), Qt::ISODate));
}

} // namespace

// For example, the title line "Titel, Vorname Name" and status "aufgenommen" give "Titel, Vorname
// Name ### aufgenommen".
QString StockScan::memoLine() const {
    return titel + QStringLiteral(" ### ") + status;
}

StockTaking::StockTaking(TdmVudadov& dm) : m_dm(dm) {}

bool StockTaking::mayScan() const {
    return m_dm.Ausleihrecht || m_dm.AendernRecht;
}

bool StockTaking::mayStartNew() const {
    return m_dm.AendernRecht;
}

StockTaking::Snapshot StockTaking::snapshot() {
    const db::SqlRows rows = m_dm.Database1.select(kSnapshot);
    return {rows.value(0, 0).toLongLong(), rows.value(0, 1).toLongLong()};
}

// The cached summary is returned only while the snapshot equals the one stored with it. Otherwise
// all four counts are queried again and stored with the snapshot taken before the query.
StockCounters StockTaking::counters() {
    const Snapshot now = snapshot();
    if (m_counted && now == m_countedAt) {
        return *m_counted;
    }
    const db::SqlRows rows = m_dm.Database1.select(kCounters);
    StockCounters counters;
    counters.gesamt = rows.value(0, 0).toLongLong();
    counters.geprueft = rows.value(0, 1).toLongLong();
    counters.verliehen = rows.value(0, 2).toLongLong();
    counters.rueckgabe = rows.value(0, 3).toLongLong();
    m_counted = counters;
    m_countedAt = now;
    return counters;
}

StockScan StockTaking::scan(const QString& entry) {
    StockScan result;
    const QString code = entry.trimmed();
    if (code.isEmpty()) {
        return result;
    }
    if (!mayScan()) {
        showWarning(noScanRightText());
        result.outcome = StockScan::Refused;
        return result;
    }
    db::Database& database = m_dm.Database1;

    // Codes are compared as text; an inventory number only with a code of digits, as a 64-bit number.
    QString where = kByBarcode;
    QVariantMap params{{QStringLiteral("code"), code}};
    // At most 18 digits stays below the 64-bit limit, so toLongLong cannot overflow. For example,
    // "00123" matches the barcode "00123" or inventory number 123, while "12A" is tried as a
    // barcode only.
    if (IsAllDigits(code) && code.length() <= kMaxInventoryDigits) {
        where += kByInventory;
        params.insert(QStringLiteral("inv"), code.toLongLong());
    }
    // Two rows are enough to tell one match from several.
    const db::SqlRows copies = database.select(kFind + where + QStringLiteral(" LIMIT 2"), params);
    if (copies.isEmpty()) {
        showInfo(S(64673));
        result.outcome = StockScan::NotFound;
        return result;
    }
    if (copies.size() > 1) {
        showInfo(S(64674));
        result.outcome = StockScan::Several;
        return result;
    }
    const qint64 id = copies.value(0, 0).toLongLong();
    const qint64 borrower = copies.value(0, 2).toLongLong();
    // Column 4 comes before column 3, giving "Titel, Vorname Name".
    result.titel = text(copies.value(0, 1)).trimmed() + QStringLiteral(", ") +
                   text(copies.value(0, 4)).trimmed() + QLatin1Char(' ') + text(copies.value(0, 3)).trimmed();

    // Lent means a borrower above 0: a 0 from old data is no reader.
    if (borrower > 0) {
        // The reader's columns are Name, Vorname, Ort, Strasse; the status shows first name, name,
        // place and street.
        const db::SqlRows reader = database.select(kBorrower, QVariantMap{{QStringLiteral("id"), borrower}});
        result.status = S(64677) + text(reader.value(0, 1)) + QLatin1Char(' ') + text(reader.value(0, 0)) +
                        QStringLiteral(", ") + text(reader.value(0, 2)) + QStringLiteral(", ") +
                        text(reader.value(0, 3));
        QString notice = S(64675);
        // Only the first "%s" of the text is replaced by the title line. A text without it is
        // shown unchanged.
        const qsizetype at = notice.indexOf(QStringLiteral("%s"));
        if (at >= 0) {
            notice.replace(at, 2, result.titel);
        }
        showInfo(notice + QStringLiteral("\r\n") + result.status + QStringLiteral("\r\n") + S(64676));
    } else {
        result.status = S(64679);
    }

    // These three are read inside the transaction and are used only after the commit, to adjust
    // the cached summary.
    bool countHolds = false;
    bool wasRecorded = false;
    bool hadMarker = false;
    try {
        db::Transaction transaction(database);
        const db::SqlRows now = database.select(kCopyNow, QVariantMap{{QStringLiteral("id"), id}});
        // Under the write lock nobody else changes the copies: the last count holds when nothing changed
        // before.
        countHolds = m_counted && snapshot() == m_countedAt;
        // A copy already recorded, for example scanned on another computer, must not raise the
        // count of recorded copies a second time.
        wasRecorded = !now.value(0, 3).isNull();
        hadMarker = (now.value(0, 2).toLongLong() & kMarker) != 0;
        // What was shown is what is written: a copy lent or returned elsewhere meanwhile is scanned again.
        if (now.isEmpty() || now.value(0, 0).toLongLong() != borrower) {
            // Throwing skips the commit; the catch below reports the error and returns Failed.
            throw db::Error(db::changedElsewhereMessage());
        }
        const QVariantMap copy{{QStringLiteral("id"), id}, {QStringLiteral("heute"), isoToday()}};
        if (borrower > 0) {
            // Any result other than 1 means the copy vanished or changed between the check and the
            // update.
            if (database.exec(kReturn, copy) != 1) {
                throw db::Error(db::changedElsewhereMessage());
            }
            // The log row carries the lending date read under the lock, so the return is logged
            // against the lending it ends.
            database.exec(kLogRow, QVariantMap{{QStringLiteral("heute"), isoToday()},
                                               {QStringLiteral("aktion"), LogWords::rueckgabe()},
                                               {QStringLiteral("kind"), borrower},
                                               {QStringLiteral("id"), id},
                                               {QStringLiteral("ausgabe"), now.value(0, 1)}});
        }
        if (database.exec(kRecord, copy) != 1) {
            throw db::Error(db::changedElsewhereMessage());
        }
        transaction.commit();
    } catch (const db::Error& error) {
        showError(scanFailedText(error.message()));
        result.outcome = StockScan::Failed;
        return result;
    }
    // wrote() now tells the caller to refresh what it shows of the copies.
    m_wrote = true;
    result.outcome = StockScan::Recorded;
    result.returned = borrower > 0;
    // For example, a cached 40 recorded and 5 lent, with a lent, unrecorded, unmarked copy
    // scanned, becomes 41 recorded, 4 lent and one more returned, so offen() stays the same.
    // Taking the snapshot after the write lets the next counters() call reuse this adjusted value.
    if (countHolds) {
        m_counted->geprueft += wasRecorded ? 0 : 1;
        if (result.returned) {
            m_counted->verliehen -= 1;
            m_counted->rueckgabe += hadMarker ? 0 : 1;
        }
        m_countedAt = snapshot();
    } else {
        // Something else had changed before the write, so the next counters() call counts afresh.
        m_counted.reset();
    }
    // The signal is sent only when a return row was added to the log.
    if (result.returned) {
        emit m_dm.logWritten();
    }
    return result;
}

// It checks the right, then asks; both updates share one transaction, so records and markers are
// cleared together or not at all. The reset forces a fresh count.
bool StockTaking::startNew() {
    if (!mayStartNew()) {
        showWarning(noNewRightText());
        return false;
    }
    if (ask(S(64680), Yes | No) != Yes) {
        return false;
    }
    try {
        db::Transaction transaction(m_dm.Database1);
        m_dm.Database1.exec(kClearRecords);
        m_dm.Database1.exec(kClearMarkers);
        transaction.commit();
    } catch (const db::Error& error) {
        showError(S(60903, error.message()));
        return false;
    }
    m_wrote = true;
    m_counted.reset();
    return true;
}

// Recorded copies in Id order; the marker bit picks the "returned" text, otherwise the "recorded"
// one.
QStringList StockTaking::recordedLines() {
    QStringList lines;
    const db::SqlRows rows = m_dm.Database1.select(kRecorded);
    for (const QVariantList& row : rows.rows) {
        const bool returned = (row.value(1).toLongLong() & kMarker) != 0;
        lines << text(row.value(0)) + QStringLiteral("\t ### ") + S(returned ? 64678 : 64679);
    }
    return lines;
}

// The header, then the rows of each group in kExportGroups' order. "vorhanden" is "X" for a
// recorded copy; borrower and author are first name and name joined by a space.
QStringList StockTaking::exportLines() {
    QStringList lines{
        csvLine({QStringLiteral("Inventarnr"), QStringLiteral("Barcode"), QStringLiteral("verl. seit"),
                 QStringLiteral("verl. an"), QStringLiteral("vorhanden"), QStringLiteral("Autor"),
                 QStringLiteral("Titel")})};
    for (const char* group : kExportGroups) {
        const db::SqlRows rows = m_dm.Database1.select(kExport.arg(QString::fromLatin1(group)));
        for (const QVariantList& row : rows.rows) {
            lines << csvLine({
                text(row.value(0)),
                text(row.value(1)),
                shortDate(row.value(2)),
                text(row.value(3)) + QLatin1Char(' ') + text(row.value(4)),
                row.value(5).isNull() ? QString() : QStringLiteral("X"),
                text(row.value(6)) + QLatin1Char(' ') + text(row.value(7)),
                text(row.value(8)),
            });
        }
    }
    return lines;
}

bool StockTaking::exportCsv() {
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.caption = S(64681);
    request.fileName = QStringLiteral("InvExp.csv");
    request.defaultSuffix = QStringLiteral("CSV");
    request.filter = QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)");
    // The lines are read first, so that a failing read leaves an existing file alone.
    const QStringList lines = exportLines();
    const QString file = dialogs().file(request);
    // A cancelled dialog gives an empty name, so nothing is written.
    if (file.isEmpty()) {
        return false;
    }
    return writeCsvFileShown(file, lines);
}

} // namespace kolvu
