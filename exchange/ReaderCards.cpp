#include "exchange/ReaderCards.h"

#include "common/Isbn.h"
#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"

namespace kolvu {

QString nextReaderCardCode(TdmVudadov& dm) {
    // Only the program's own number codes count: a greatest text such as "ABC"
    // would hand the same code to every reader.
    const QString greatest =
        dm.Database1
            .selectValue(QStringLiteral("SELECT MAX(Barcode) FROM kind WHERE UPPER(aktiv) = 'T' AND "
                                        "LENGTH(Barcode) IN (12, 13) AND Barcode NOT GLOB '*[^0-9]*'"))
            .toString();
    qint64 number = 200000200000;
    if (greatest.size() >= 12) {
        number = greatest.left(12).toLongLong();
    }
    const QString code = QStringLiteral("%1").arg(number + 1, 12, 10, QLatin1Char('0'));
    return code + Ean13CheckDigit(code).value_or(QString());
}

int giveReadersWithoutCodeACard(TdmVudadov& dm, const std::function<QString()>& nextCode) {
    db::Table& kind = dm.tblKind;
    if (!kind.active()) {
        kind.open();
    }
    const db::SqlRows readers = dm.Database1.select(QStringLiteral(
        "SELECT Id FROM kind WHERE UPPER(aktiv) = 'T' AND (Barcode IS NULL OR TRIM(Barcode) = '') "
        "ORDER BY Name, Vorname, Id"));
    int given = 0;
    for (int row = 0; row < readers.size(); ++row) {
        // A reader a search of the readers form hides keeps his empty code until the check runs again.
        if (!kind.locate(QStringLiteral("Id"), readers.value(row, 0))) {
            continue;
        }
        kind.edit();
        kind.fieldByName(QStringLiteral("Barcode")).setAsString(nextCode());
        kind.fieldByName(QStringLiteral("Markiert")).setAsString(QStringLiteral("T"));
        kind.post();
        ++given;
    }
    if (given > 0) {
        showInfo(S(64685, QString::number(given)));
    } else {
        showInfo(S(64686));
    }
    return given;
}

} // namespace kolvu
