#include "platform/core/TextSource.h"

#include "platform/core/Global.h"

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
    const TextSource source = currentSource().get();
    return source ? source(id) : std::nullopt;
}

} // namespace kolvu
