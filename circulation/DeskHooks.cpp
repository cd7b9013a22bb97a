/*
 * Each accessor returns one function-local static hook set, created on first call.
 */
#include "circulation/DeskHooks.h"

namespace kolvu {

BooksFormDeskHooks& booksFormDeskHooks() {
    static BooksFormDeskHooks hooks;
    return hooks;
}

DeskPrintHooks& deskPrintHooks() {
    static DeskPrintHooks hooks;
    return hooks;
}

} // namespace kolvu
