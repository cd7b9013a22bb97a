#pragma once
// How the lending desk and the main window reach the log window without its header.

#include "data/FormHooks.h"

#include <functional>

namespace kolvu {

// What the log window offers while it exists; it registers itself when created.
struct LogWindowHooks {
    // Shows it without blocking and brings it to the front.
    std::function<void()> show;
    // After a new log row: the rows written since appear, the newest is current.
    // Cheap: only the rows the window already holds and the new ones are read.
    std::function<void()> refresh;
    // Closes it (its position and grid layout are stored; it only hides).
    std::function<void()> close;
};

// The one registration of the program; empty while no log window exists.
FormHookSlot<LogWindowHooks>& logWindowHooks();

// Each does nothing while no log window exists.
void showLogWindow();
void refreshLogWindow();
void closeLogWindow();

} // namespace kolvu
