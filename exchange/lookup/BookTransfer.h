#pragma once
// Taking a found title over into the current copy of the data module's tblBuch.

#include "exchange/lookup/ProductService.h"

namespace kolvu {

class TdmVudadov;

// Which values are taken over (the lookup form's check boxes).
struct TransferChoice {
    bool titel = false;
    bool autor = false;
    bool erschienen = false;
    bool verlag = false;
    bool isbn = false;
    bool ean = false;
    bool preis = false;
};

// Puts the current copy into edit state, writes the chosen non-empty values and
// posts it. An in-house barcode ("2000001…") is never replaced; the price is read
// without the locale (the amount in cents first). An empty author or publisher
// that was chosen is said in an information box; the other values still go over.
// False when the post failed: its error was shown and the copy stays in edit state.
bool transferToCopy(TdmVudadov& dm, const ItemInfo& info, const TransferChoice& choice);

} // namespace kolvu
