#pragma once
// What the desk calls on windows it does not know: the log window registers
// its refresh and close while it exists, the books form its modal edit of a copy.

#include <functional>

namespace kolvu {

// The log window TfrmProtokoll's part; an unset function is skipped.
struct LogWindowHooks {
    // The window is shown (the desk then re-reads the log query for it).
    std::function<bool()> isShown;
    // Repaints the window after the log query was re-read (the newest row current).
    std::function<void()> refresh;
    // Closes (hides) the window.
    std::function<void()> close;
};

// The books form TfrmVudadov's part.
struct BooksFormDeskHooks {
    // Shows the books form modally on the copy with this id, so that the
    // librarian completes a copy the desk has just created.
    std::function<void(int buchId)> editCopy;
};

LogWindowHooks& logWindowHooks();
BooksFormDeskHooks& booksFormDeskHooks();

// The calls the desk makes; each does nothing while no window registered.
bool logWindowShown();
void refreshLogWindow();
void closeLogWindow();

}  // namespace kolvu
