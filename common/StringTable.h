#pragma once
// The program's message texts, keyed by their ids, German built in.
// A loaded language file overrides single ids.

#include <QString>
#include <functional>
#include <optional>

namespace kolvu {

// Text of a string-table id: the language file's text when one is loaded and
// holds the id, else the built-in German text; an unknown id gives an empty string.
QString S(int id);
// The built-in German text alone.
QString builtinText(int id);
bool hasBuiltinText(int id);

// Fills "#1#" and "#2#" (every occurrence). Never a printf format.
QString fillPlaceholders(const QString& text, const QString& p1, const QString& p2 = {});
inline QString S(int id, const QString& p1, const QString& p2 = {}) {
    return fillPlaceholders(S(id), p1, p2);
}

// Installed by the translation engine while a language file is loaded; nullptr removes it.
using StringOverride = std::function<std::optional<QString>(int id)>;
void setStringOverride(StringOverride override);

}  // namespace kolvu
