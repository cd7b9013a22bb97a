/*
 * Prepares the inputs of the day's receipt. fillReceiptQuery opens qryDrucken with the rows.
 * receiptTemplate picks the template file, and receiptVariables gives the template its values.
 */
#include "circulation/Receipt.h"

#include "data/TdmVudadov.h"
#include "platform/core/Clock.h"

namespace kolvu {

namespace {

// Frist is buch.Datum plus the media type's ausleihfrist in days, or NULL when either is missing.
// Because medientyp is inner-joined on buch.Medientyp, a log row with no copy also drops out.
const QString kReceiptSql = QStringLiteral(
    "SELECT protokoll.ID, protokoll.Datum, protokoll.Ausgabedatum, protokoll.Aktion, "
    "CASE WHEN buch.Datum IS NULL OR medientyp.ausleihfrist IS NULL THEN NULL "
    "ELSE date(buch.Datum, '+' || CAST(medientyp.ausleihfrist AS INTEGER) || ' days') END AS Frist, "
    "buch.*, kind.* "
    "FROM protokoll LEFT OUTER JOIN kind ON protokoll.Kind_id = kind.Id "
    "LEFT OUTER JOIN buch ON protokoll.Buch_id = buch.Id "
    "INNER JOIN medientyp ON medientyp.ID = buch.Medientyp "
    "WHERE protokoll.Datum = :heute AND protokoll.Kind_id = :kind "
    "ORDER BY protokoll.Aktion, buch.Inventarnummer");

} // namespace

void fillReceiptQuery(TdmVudadov& dm, int kindId) {
    db::Query& query = dm.qryDrucken;
    query.close();
    query.setSql(kReceiptSql);
    query.paramByName(QStringLiteral("heute")).setAsDate(Clock::today());
    query.paramByName(QStringLiteral("kind")).setAsInteger(kindId);
    query.open();
}

QVariantMap receiptVariables(const QDate& today, int kindId) {
    return {{QStringLiteral("Datum"), today.toString(QStringLiteral("MM.dd.yyyy"))},
            {QStringLiteral("Kind"), kindId}};
}

QString receiptTemplate(TdmVudadov& dm) {
    const QString path =
        dm.Database1.selectValue(QStringLiteral("SELECT rpBeleg FROM vorgaben LIMIT 1")).toString();
    // Only a blank or whitespace-only setting falls back to the default; a set path is returned
    // untrimmed.
    return path.trimmed().isEmpty() ? QStringLiteral("Beleg.vrx") : path;
}

} // namespace kolvu
