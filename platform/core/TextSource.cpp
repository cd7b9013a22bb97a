/*
 * Holds one process-wide text source and answers the layers' text lookups from it. setTextSource
 * replaces the source; sourcedText asks it for an id. layerText falls back to the layer's own
 * table when there is no source or the source has no text for the id. It fills placeholders only
 * when values are given. The built-in tables are searched one entry at a time, and an id missing
 * from them gives an empty string.
 */
#include "platform/core/TextSource.h"

#include "platform/core/Global.h"
#include "platform/core/Placeholders.h"

#include <algorithm>

namespace kolvu {

namespace {
// Made on first use: the string table installs itself while statics are made.
Guarded<TextSource>& currentSource() {
    static Guarded<TextSource> source;
    return source;
}
} // namespace

void setTextSource(TextSource source) {
    currentSource().set(std::move(source));
}

std::optional<QString> sourcedText(int id) {
    // The function is copied here, so the call runs on that copy even if setTextSource replaces
    // the stored one meanwhile.
    const TextSource source = currentSource().get();
    return source ? source(id) : std::nullopt;
}

QString builtinLayerText(std::span<const BuiltinText> table, int id) {
    const auto it =
        std::find_if(table.begin(), table.end(), [id](const BuiltinText& e) { return e.id == id; });
    return it == table.end() ? QString() : QString::fromUtf16(it->text);
}

QList<int> layerTextIds(std::span<const BuiltinText> table) {
    QList<int> ids;
    for (const BuiltinText& entry : table) {
        ids << entry.id;
    }
    return ids;
}

QString layerText(std::span<const BuiltinText> table, int id, const QStringList& values) {
    // value_or takes its argument already computed, so the built-in table is searched even when
    // the source has the text.
    const QString text = sourcedText(id).value_or(builtinLayerText(table, id));
    return values.isEmpty() ? text : fillPlaceholders(text, values);
}

} // namespace kolvu
