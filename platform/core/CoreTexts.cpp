/*
 * Holds the core layer's built-in German text table and hands id listing, built-in lookup and
 * value filling to the shared layer helpers.
 */
#include "platform/core/CoreTexts.h"

#include "platform/core/TextSource.h"

namespace kolvu {

namespace {

// clang-format off
constexpr BuiltinText kTexts[] = {
    {61250, u"Die Datei #1# konnte nicht geschrieben werden: #2#"},
};
// clang-format on

} // namespace

QList<int> coreTextIds() {
    return layerTextIds(kTexts);
}

QString builtinCoreText(int id) {
    return builtinLayerText(kTexts, id);
}

QString coreText(int id, const QStringList& values) {
    return layerText(kTexts, id, values);
}

} // namespace kolvu
