/*
 * Keeps a restart request in a process-global flag set by requestRestart and read after the main
 * loop; startAgain then launches the program's own file detached through the process runner and
 * reports only whether it started.
 */
#include "platform/sys/ProgramRestart.h"

#include "platform/sys/ProcessRunner.h"

#include <QCoreApplication>

namespace kolvu::sys {

namespace {
bool g_restart = false;
}

void requestRestart() {
    g_restart = true;
}

bool restartRequested() {
    return g_restart;
}

void clearRestartRequest() {
    g_restart = false;
}

bool startAgain() {
    ProcessRequest request;
    request.program = QCoreApplication::applicationFilePath();
    request.wait = false;
    return processRunner().run(request).started;
}

} // namespace kolvu::sys
