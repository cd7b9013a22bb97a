#include "exchange/import/ReaderCards.h"

#include "circulation/ReaderLogic.h"
#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"

namespace kolvu {

int giveReadersWithoutCodeACard(TdmVudadov& dm) {
    db::Table& kind = dm.tblKind;
    if (!kind.active()) {
        kind.open();
    }
    const db::SqlRows readers = dm.Database1.select(QStringLiteral(
        "SELECT Id FROM kind WHERE UPPER(aktiv) = 'T' AND (Barcode IS NULL OR TRIM(Barcode) = '') "
        "ORDER BY Name COLLATE GERMAN_NOCASE, Vorname COLLATE GERMAN_NOCASE, Id"));
    ReaderLogic cards(dm);
    int given = 0;
    for (int row = 0; row < readers.size(); ++row) {
        // A reader a search of the readers form hides keeps his empty code until the check runs again.
        if (!kind.locate(QStringLiteral("Id"), readers.value(row, 0))) {
            continue;
        }
        if (!cards.Button1Click()) {
            break; // no code left: said so
        }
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
