#pragma once
// Starting the program anew once it has ended (after a restore its data are new).

namespace kolvu::sys {

// Asks for a new start once the program's main loop has ended.
void requestRestart();
bool restartRequested();
// Forgets the request (tests).
void clearRestartRequest();
// Starts the program's own file again, detached and without arguments, through
// the process runner. The caller has released the single-instance lock first.
bool startAgain();

} // namespace kolvu::sys
