#pragma once
// Card codes for the readers an import brought without one. The reader import
// runs the reader-barcode check afterwards; until that maintenance command is
// registered, the import's registration points the check at this routine.

#include <QString>
#include <functional>

namespace kolvu {

class TdmVudadov;

// The next reader-card code: the greatest code of the active readers (their
// own 12 or 13 digit codes, compared as text), its first 12 digits plus 1,
// with the EAN-13 check digit; "2000002000013" after 200000200000 when there is none.
QString nextReaderCardCode(TdmVudadov& dm);

// Gives every active reader without a card code the next code and marks him
// for the card printing, then says how many got one (64685, or 64686).
// Returns that number.
int giveReadersWithoutCodeACard(TdmVudadov& dm, const std::function<QString()>& nextCode);

} // namespace kolvu
