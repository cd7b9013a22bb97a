/*
 * Maps a mode text to its OutputMode by exact, case-sensitive comparison. Any other text,
 * including an empty one, gives None.
 */
#include "common/OutputMode.h"

namespace kolvu {

OutputMode outputModeOf(const QString& mode) {
    if (mode == QLatin1String("Print")) {
        return OutputMode::Print;
    }
    if (mode == QLatin1String("Vorschau")) {
        return OutputMode::Vorschau;
    }
    if (mode == QLatin1String("Bearbeiten")) {
        return OutputMode::Bearbeiten;
    }
    if (mode == QLatin1String("Export")) {
        return OutputMode::Export;
    }
    return OutputMode::None;
}

} // namespace kolvu
