/*
 * Holds the one shared set of lookup hooks and reports whether the lookup form has filled them. It
 * also decides whether leaving a barcode or ISBN edit starts an automatic lookup.
 */
#include "exchange/BookLookupHooks.h"

namespace kolvu {

BookLookupHooks& bookLookupHooks() {
    static BookLookupHooks hooks;
    return hooks;
}

bool bookLookupAvailable() {
    return bool(bookLookupHooks().showLookup);
}

bool shouldLookUpAutomatically(int lookupMode, bool inserting, bool connected, const QString& barcodeText,
                               const QString& isbnText) {
    // Only one of the four length tests has to pass. A 10-character ISBN with an empty barcode is
    // enough.
    const bool codeLength = barcodeText.size() == 13 || barcodeText.size() == 10 || isbnText.size() == 10 ||
                            isbnText.size() == 13;
    // Example: barcode "2001234567890" has 13 characters and begins "20", so the result is false
    // even in mode 0 while inserting and connected.
    return lookupMode == 0 && inserting && connected && codeLength &&
           !barcodeText.startsWith(QLatin1String("20"));
}

} // namespace kolvu
