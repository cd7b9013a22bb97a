#pragma once
// Whether a value typed into a row of the search dialog fits its field type.

#include "platform/db/Values.h"

#include <QString>
#include <optional>

namespace kolvu {

// std::nullopt when the text is acceptable (an empty text always is), else the
// message to show. With "in" or "not in" every comma-separated element counts.
// Numbers are read as the condition's reader reads them: a whole number, or a
// decimal number with the program's decimal separator and no grouping.
std::optional<QString> entryError(const QString& text, db::FieldType type, const QString& operatorText);

} // namespace kolvu
