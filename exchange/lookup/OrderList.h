#pragma once
// The order list of the ordering form without its grid: the rows, their sum and
// the items of the remote shopping cart.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace kolvu {

struct OrderRow {
    QString autor;
    QString titel;
    QString verlag;
    QString isbn;
    QString ean;
    QString bestellbar;          // "Ja", "Nein" or empty when not checked
    QString preis;               // the offer's price as the service formats it
    std::optional<qint64> cents; // the offer's price in cents, when known

    // The grid's seven cells in column order.
    QStringList cells() const { return {autor, titel, verlag, isbn, ean, bestellbar, preis}; }
};

// A row of the title list or of the copies: an empty ISBN becomes the ISBN-10 of the EAN.
OrderRow orderRow(const QString& autor, const QString& titel, const QString& verlag, const QString& isbn,
                  const QString& ean);

class OrderList {
public:
    const QList<OrderRow>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    void add(const OrderRow& row) { m_rows.append(row); }
    // index counts from 0; outside the list nothing happens.
    void remove(int index);
    void clear() { m_rows.clear(); }

    // The prices of all rows, in cents: the amount when the service sent one, else
    // the formatted price read without the locale; rows without a price count 0.
    qint64 sumCents() const;
    // "Summe: " and the sum with two decimals, a point, right-aligned in six, then "€".
    QString sumText() const;
    // (item number, ASIN) for every row with an ISBN; the number is the row's place
    // in the list, from 1, so rows without ISBN leave gaps.
    QList<std::pair<int, QString>> cartItems() const;

    // The grid's column titles.
    static QStringList headerTexts();

private:
    QList<OrderRow> m_rows;
};

} // namespace kolvu
