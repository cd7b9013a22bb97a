#pragma once
// What the books form and the picture reload call of the online lookup. The
// lookup form fills these while it exists; while they are empty the lookup is
// not there and its buttons stay disabled.

#include <QString>
#include <functional>

namespace kolvu {

enum class PictureOutcome {
    Stored,    // the cover is in the picture cache
    NoPicture, // the service names no usable cover for the code
    Failed,    // download, picture data or file failed: the error says why
};

struct BookLookupHooks {
    // Shows the lookup form modally on the current copy of the data module's
    // tblBuch: it looks the copy up, shows the title and, on the user's word,
    // takes it over into the copy (which is posted) and stores the cover.
    std::function<void()> showLookup;
    // Looks the code up and stores its cover as <code>.jpg in the picture cache.
    // isbn: the copy's ISBN for the second try by ISBN when the service does not
    // know the code. silent: no "kein Bild verfügbar" box. Errors come back in
    // *error for the caller to show.
    std::function<PictureOutcome(int buchId, const QString& code, const QString& isbn, bool silent,
                                 QString* error)>
        BildSpeichern;
};

BookLookupHooks& bookLookupHooks();
// The lookup form exists.
bool bookLookupAvailable();

// Whether leaving the barcode or ISBN edit of the books form starts the lookup:
// lookup mode 0 ("automatisch"), a copy being inserted, a connection, a barcode
// text of 10 or 13 characters or an ISBN text of 10 or 13 characters, and no
// in-house barcode (beginning "20").
bool shouldLookUpAutomatically(int lookupMode, bool inserting, bool connected, const QString& barcodeText,
                               const QString& isbnText);

} // namespace kolvu
