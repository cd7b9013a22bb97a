/*
 * Fills the test database with one author and one reader before each stock-taking test, inserts
 * copies straight through SQL and reads copies and log rows back for assertions. SetUp must run
 * first: addShelfCopy always writes Autor_id 1, and tests lend to the reader id kept in m_anna.
 * start returns the started data module with only the two given rights.
 */
#include "tests/catalogue/StockFixture.h"

#include "platform/db/Database.h"

namespace kolvu::test {

void StockTest::SetUp() {
    DataModuleTest::SetUp();
    exec(QStringLiteral("INSERT INTO autor (Id, Name, Vorname) VALUES (1, 'Ende', 'Michael')"));
    exec(QStringLiteral("INSERT INTO kind (Name, Vorname, Ort, Strasse, aktiv) VALUES "
                        "('Adler', 'Anna', 'Ulm', 'Hauptstr. 1', 'T')"));
    m_anna = int(sql().lastInsertId());
}

int StockTest::addShelfCopy(const QString& titel, const QString& barcode, qint64 inventarnummer, int kindId,
                            const QDate& datum, qint64 flags) {
    // An empty barcode, kindId 0 and an invalid date each become NULL, so this helper cannot store
    // reader 0; a valid date is stored as ISO text such as 2024-03-01.
    exec(QStringLiteral("INSERT INTO buch (Titel, Barcode, Inventarnummer, Autor_id, Kind_id, Datum, flags) "
                        "VALUES (:t, :b, :i, 1, :k, :d, :f)"),
         {{QStringLiteral("t"), titel},
          {QStringLiteral("b"), barcode.isEmpty() ? QVariant() : QVariant(barcode)},
          {QStringLiteral("i"), inventarnummer},
          {QStringLiteral("k"), kindId == 0 ? QVariant() : QVariant(kindId)},
          {QStringLiteral("d"), datum.isValid() ? QVariant(datum.toString(Qt::ISODate)) : QVariant()},
          {QStringLiteral("f"), flags}});
    return int(sql().lastInsertId());
}

TdmVudadov& StockTest::start(bool ausleihe, bool aendern) {
    TdmVudadov& module = startedDataModule();
    // All rights are cleared first, so only the two set below are on.
    module.SetAllRights(false);
    module.Ausleihrecht = ausleihe;
    module.AendernRecht = aendern;
    return module;
}

CopyState StockTest::copy(int id) {
    const db::SqlRows rows =
        sql().select(QStringLiteral("SELECT Kind_id, COALESCE(flags, 0), InvDatum FROM buch "
                                    "WHERE Id = :id"),
                     QVariantMap{{QStringLiteral("id"), id}});
    // Reads row 0 only; a null flags column comes back as 0 through COALESCE and a null InvDatum
    // as an empty string, matching CopyState's defaults.
    return {rows.value(0, 0), rows.value(0, 1).toLongLong(),
            rows.value(0, 2).isNull() ? QString() : rows.value(0, 2).toString()};
}

QStringList StockTest::logRows() {
    QStringList lines;
    const db::SqlRows rows = sql().select(
        QStringLiteral("SELECT Datum, Aktion, Kind_id, Buch_id, Ausgabedatum FROM protokoll ORDER BY Id"));
    for (const QVariantList& row : rows.rows) {
        QStringList values;
        for (const QVariant& value : row) {
            values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
        }
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

} // namespace kolvu::test
