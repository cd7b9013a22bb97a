/*
 * Gives the screen word for a stored one: the loan or return word becomes its given non-empty
 * text, and anything else stays.
 */
#include "data/LogWords.h"

namespace kolvu {

QString LogWords::display(const QString& stored, const QString& ausleiheText, const QString& rueckgabeText) {
    if (stored == ausleihe() && !ausleiheText.isEmpty()) {
        return ausleiheText;
    }
    if (stored == rueckgabe() && !rueckgabeText.isEmpty()) {
        return rueckgabeText;
    }
    return stored;
}

} // namespace kolvu
