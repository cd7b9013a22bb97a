#pragma once
// Card codes for the readers an import brought without one. The reader import
// runs the reader-barcode check afterwards; until that maintenance command is
// registered, the import's registration points the check at this routine.

namespace kolvu {

class TdmVudadov;

// Gives every active reader without a card code the next code of the readers
// form's card routine and marks him for the card printing, then says how many
// got one (64685, or 64686). Returns that number.
int giveReadersWithoutCodeACard(TdmVudadov& dm);

} // namespace kolvu
