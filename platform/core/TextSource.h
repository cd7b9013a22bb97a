#pragma once
// Where the lower layers take the texts users see from: the program's string
// table, once it is there, so that a language file translates them. Each layer
// keeps its German texts built in for an id the source does not give.

#include <QString>
#include <functional>
#include <optional>

namespace kolvu {

using TextSource = std::function<std::optional<QString>(int id)>;
// nullptr: the layers' built-in texts.
void setTextSource(TextSource source);
// The source's text for the id; nullopt without a source or when it has none.
std::optional<QString> sourcedText(int id);

} // namespace kolvu
