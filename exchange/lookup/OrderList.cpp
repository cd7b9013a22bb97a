/*
 * Builds order rows from title data and keeps them in a list that gives their price sum in cents,
 * its display text and the numbered items for the shopping cart, all in row order.
 */
#include "exchange/lookup/OrderList.h"

#include "common/Isbn.h"
#include "common/StringTable.h"
#include "exchange/lookup/ProductService.h"

namespace kolvu {

OrderRow orderRow(const QString& autor, const QString& titel, const QString& verlag, const QString& isbn,
                  const QString& ean) {
    OrderRow row;
    row.autor = autor;
    row.titel = titel;
    row.verlag = verlag;
    row.isbn = isbn;
    row.ean = ean;
    // When the EAN cannot be converted, the ISBN stays empty and cartItems() leaves the row out.
    if (row.isbn.isEmpty()) {
        row.isbn = Isbn13ToIsbn10(ean).value_or(QString());
    }
    return row;
}

void OrderList::remove(int index) {
    if (index >= 0 && index < m_rows.size()) {
        m_rows.removeAt(index);
    }
}

qint64 OrderList::sumCents() const {
    qint64 sum = 0;
    for (const OrderRow& row : m_rows) {
        // Known cents win over parsing the text; e.g. one row with 1299 cents and one whose price
        // parses to 850 give 2149.
        if (row.cents) {
            sum += *row.cents;
        } else if (const std::optional<qint64> cents = parsePriceCents(row.preis)) {
            sum += *cents;
        }
    }
    return sum;
}

QString OrderList::sumText() const {
    // 2149 cents gives " 21.49" (width 6), so the text is "Summe:  21.49€".
    return QStringLiteral("Summe: ") + QStringLiteral("%1").arg(double(sumCents()) / 100.0, 6, 'f', 2) +
           QStringLiteral("€");
}

QList<std::pair<int, QString>> OrderList::cartItems() const {
    QList<std::pair<int, QString>> items;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].isbn.isEmpty()) {
            // The number is i + 1, so if only rows 1 and 3 have an ISBN the items are numbered 1
            // and 3.
            items.append({i + 1, m_rows[i].isbn});
        }
    }
    return items;
}

QStringList OrderList::headerTexts() {
    // Seven titles; ISBN and EAN stand fourth and fifth, as in OrderRow::cells().
    return {S(64696), S(64699), S(64697), QStringLiteral("ISBN"), QStringLiteral("EAN"), S(64700), S(64698)};
}

} // namespace kolvu
