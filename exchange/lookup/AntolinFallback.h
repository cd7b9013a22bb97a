#pragma once
// The title list as the lookup's second source: a code the service does not know
// is looked for in the table Antolin by its ISBN-10 or ISBN-13.

#include "exchange/lookup/ProductService.h"

#include <QString>
#include <optional>

namespace kolvu {

class TdmVudadov;

// The list's first row for the code (10 characters: the ISBN-10, 13: the ISBN-13;
// the other number is computed); std::nullopt for any other length, no row or an error.
std::optional<ItemInfo> AntolinLookup(TdmVudadov& dm, const QString& code);

// The list's author "Name, Vorname" as surname and first names; without a comma
// the last word is the surname.
AuthorName antolinAuthorName(const QString& author);

} // namespace kolvu
