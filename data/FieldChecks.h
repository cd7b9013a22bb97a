#pragma once
// Checks of typed text against the columns it goes into.

#include <QString>

namespace kolvu {

namespace db {
class Field;
}

// The text for a one-line column: a TAB, CR or LF (or a run of them) becomes
// one blank, and is dropped at either end; the text's own blanks stay.
QString singleLine(const QString& text);

// "Der Eintrag für „Klasse“ ist zu lang: höchstens 10 Zeichen."
QString tooLongMessage(const QString& label, int width);

// Throws db::Error with tooLongMessage when the text does not fit the text field.
void requireFits(const db::Field& field, const QString& text, const QString& label);

} // namespace kolvu
