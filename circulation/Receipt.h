#pragma once
// The desk's receipt: the day's loans and returns of one reader, as the receipt
// template reads them from the data module's qryDrucken.

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace kolvu {

class TdmVudadov;

// Fills and opens qryDrucken with today's log rows of the reader, each with its
// copy, its reader and the due date "Frist" (rows whose copy has no media-type
// row drop out), ordered by action and inventory number.
void fillReceiptQuery(TdmVudadov& dm, int kindId);
// The report variables: "Datum" (today as text, month first: "MM.DD.YYYY" in
// every language) and "Kind" (the reader id, a number).
QVariantMap receiptVariables(const QDate& today, int kindId);
// The receipt template's path (vorgaben.rpBeleg; "Beleg.vrx" when it is empty).
QString receiptTemplate(TdmVudadov& dm);

} // namespace kolvu
