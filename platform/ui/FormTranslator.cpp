/*
 * Keeps one translator for the whole program in a function-local static; translateForm forwards to
 * it only while one is installed.
 */
#include "platform/ui/FormTranslator.h"

#include <utility>

namespace kolvu::ui {

namespace {

FormTranslator& installed() {
    static FormTranslator translator;
    return translator;
}

} // namespace

void setFormTranslator(FormTranslator translator) {
    installed() = std::move(translator);
}

void translateForm(QWidget& form) {
    if (installed()) {
        installed()(form);
    }
}

} // namespace kolvu::ui
