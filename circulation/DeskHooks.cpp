#include "circulation/DeskHooks.h"

namespace kolvu {

LogWindowHooks& logWindowHooks() {
    static LogWindowHooks hooks;
    return hooks;
}

BooksFormDeskHooks& booksFormDeskHooks() {
    static BooksFormDeskHooks hooks;
    return hooks;
}

DeskPrintHooks& deskPrintHooks() {
    static DeskPrintHooks hooks;
    return hooks;
}

bool logWindowShown() {
    const LogWindowHooks& hooks = logWindowHooks();
    return hooks.isShown && hooks.isShown();
}

void refreshLogWindow() {
    if (logWindowHooks().refresh) {
        logWindowHooks().refresh();
    }
}

void closeLogWindow() {
    if (logWindowHooks().close) {
        logWindowHooks().close();
    }
}

} // namespace kolvu
