/*
 * Writes the values chosen in a TransferChoice from a looked-up ItemInfo into the data module's
 * current tblBuch record and posts it, turning author and publisher names into ids through the
 * data module's lookups.
 */
#include "exchange/lookup/BookTransfer.h"

#include "common/StringTable.h"
#include "data/TdmVudadov.h"
#include "platform/core/DialogService.h"

#include <functional>

namespace kolvu {

bool transferToCopy(TdmVudadov& dm, const ItemInfo& info, const TransferChoice& choice) {
    db::Table& buch = dm.tblBuch;
    bool posted = false;
    // Nothing is done when the table is closed, or when it is not being edited and has no record
    // to edit.
    if (!buch.active() || (!buch.isEditing() && buch.isEmpty())) {
        return false;
    }
    // posted becomes true only when execution gets past post(), so a failure in any write or in
    // the post returns false.
    db::guarded([&] {
        if (!buch.isEditing()) {
            buch.edit();
        }
        auto set = [&buch](const char* field, const QString& value) {
            buch.fieldByName(QLatin1String(field)).setAsString(value);
        };
        if (choice.titel && !info.title.isEmpty()) {
            set("Titel", info.title);
        }
        // The check reads the record's current barcode, so a copy whose barcode starts with
        // "2000001" keeps it.
        if (choice.ean && !info.ean.isEmpty() &&
            !buch.fieldByName(QStringLiteral("Barcode")).asString().startsWith(QLatin1String("2000001"))) {
            set("Barcode", info.ean);
        }
        if (choice.isbn && !info.isbn.isEmpty()) {
            set("ISBN", info.isbn);
        }
        if (choice.erschienen && !info.publicationDate.isEmpty()) {
            set("Jahr", info.publicationDate);
        }
        // The author's or publisher's id by name; an empty name is said and leaves the id alone.
        auto setId = [&buch](const char* field, bool empty, const std::function<int()>& findOrCreate,
                             const QString& emptyText) {
            if (empty) {
                showInfo(emptyText);
                return;
            }
            // Only an id above 0 is written; any other result leaves the record's previous id.
            if (const int id = findOrCreate(); id > 0) {
                buch.fieldByName(QLatin1String(field)).setAsInteger(id);
            }
        };
        // The author is looked up by surname and first names; an empty surname shows the
        // information box instead.
        if (choice.autor) {
            setId(
                "Autor_id", info.authorName.surname.isEmpty(),
                [&] { return dm.GetAutorByName(info.authorName.surname, info.authorName.firstNames); },
                S(60933));
        }
        if (choice.verlag) {
            setId(
                "Verlag_id", info.publisher.isEmpty(), [&] { return dm.GetVerlagByName(info.publisher); },
                S(60934));
        }
        if (choice.preis && !info.unformattedPrice().isEmpty()) {
            // A parsed price of 1299 cents is stored as 12.99; a price that cannot be parsed is
            // shown with its text, and the field keeps its value.
            if (const std::optional<qint64> cents = info.priceCents()) {
                buch.fieldByName(QStringLiteral("Preis")).setAsFloat(double(*cents) / 100.0);
            } else {
                showInfo(S(60935, info.unformattedPrice()));
            }
        }
        // Posted even after an information box about an empty author, publisher or unreadable
        // price.
        buch.post();
        posted = true;
    });
    return posted;
}

} // namespace kolvu
