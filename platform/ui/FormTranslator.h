#pragma once
// The hook through which forms translate themselves into the current language.

#include <functional>

class QWidget;

namespace kolvu::ui {

// The program installs the translation engine here: load the language file for
// the data module's language and, when that succeeds, translate the window.
using FormTranslator = std::function<void(QWidget& form)>;
void setFormTranslator(FormTranslator translator);
// Translates the form; does nothing while no translator is installed (German stays).
void translateForm(QWidget& form);

} // namespace kolvu::ui
