#pragma once
// The log check: a loan of a copy that the copy's next log row follows with
// another loan was never returned, and is marked so.

#include "platform/db/Database.h"

#include <functional>

namespace kolvu {

// For every copy of buch, in id order, its log rows in log order (ascending
// Id): a row "Ausleihe" whose next row of the same copy is "Ausleihe" too
// becomes "Ohne_Rückgabe"; a copy's last row stays as it is. Only the fixed
// log words count, whatever the language. One transaction (a savepoint inside
// one). progress(done, total) hears how many copies are checked. Returns the
// rows changed.
int markLoansWithoutReturn(db::Database& database,
                           const std::function<void(int done, int total)>& progress = {});

} // namespace kolvu
