#include "shell/LogWindowHooks.h"

namespace kolvu {

namespace {

void call(std::function<void()> LogWindowHooks::*hook) {
    if (const LogWindowHooks* hooks = logWindowHooks().get(); hooks && hooks->*hook) {
        // A copy: the call may close the window, which clears the registration.
        const std::function<void()> run = hooks->*hook;
        run();
    }
}

} // namespace

FormHookSlot<LogWindowHooks>& logWindowHooks() {
    static FormHookSlot<LogWindowHooks> slot;
    return slot;
}

void showLogWindow() {
    call(&LogWindowHooks::show);
}

void refreshLogWindow() {
    call(&LogWindowHooks::refresh);
}

void closeLogWindow() {
    call(&LogWindowHooks::close);
}

} // namespace kolvu
