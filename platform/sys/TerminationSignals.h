#pragma once
// A request to end the program from outside (SIGTERM at shutdown, SIGINT,
// SIGHUP when the session ends) ends it as closing its main window does: the
// event loops are left and every destructor runs, so the database is closed
// and the program's row in the session registry goes with it.

namespace kolvu::sys {

// Installs the handlers (once; later calls do nothing). A second signal of
// the same kind ends the program at once, as without the handler.
void handleTerminationSignals();
// A request has come (also one before the event loop ran).
bool terminationRequested();

} // namespace kolvu::sys
