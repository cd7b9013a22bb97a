#pragma once
// How a printout is output: what the print forms and the desk's menus ask of
// the report runner.

#include <QString>

namespace kolvu {

// Print: on the default printer; Vorschau: the preview; Bearbeiten: the
// template in the editor; Export: the rows as CSV. None outputs nothing.
enum class OutputMode { None, Print, Vorschau, Bearbeiten, Export };

// The mode a text names ("Print", "Vorschau", "Bearbeiten", "Export"), compared
// exactly; None for any other text.
OutputMode outputModeOf(const QString& mode);

} // namespace kolvu
