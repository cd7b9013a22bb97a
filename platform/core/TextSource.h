#pragma once
// Where the lower layers take the texts users see from: the program's string
// table, once it is there, so that a language file translates them. Each layer
// keeps its German texts built in for an id the source does not give.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

namespace kolvu {

using TextSource = std::function<std::optional<QString>(int id)>;
// nullptr: the layers' built-in texts.
void setTextSource(TextSource source);
// The source's text for the id; nullopt without a source or when it has none.
std::optional<QString> sourcedText(int id);

// A layer's German text of an id.
struct BuiltinText {
    int id;
    const char16_t* text;
};
// The text of the id as users read it: the source's, else the layer's own;
// the values fill "#1#", "#2#", ... literally.
QString layerText(std::span<const BuiltinText> table, int id, const QStringList& values = {});
// The layer's own German text (empty for an id it does not have).
QString builtinLayerText(std::span<const BuiltinText> table, int id);
// The ids the layer has texts for.
QList<int> layerTextIds(std::span<const BuiltinText> table);

} // namespace kolvu
