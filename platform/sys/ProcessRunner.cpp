/*
 * Runs outside programs through QProcess behind the ProcessRunner interface; current holds the
 * process-wide runner that setProcessRunner replaces. A detached run reports only whether the
 * program started, while a waited run feeds the input, closes standard input, waits up to the time
 * limit and collects the exit status and both outputs.
 */
#include "platform/sys/ProcessRunner.h"

#include "platform/core/Global.h"

#include <QProcess>

namespace kolvu::sys {

namespace {

ProcessWide<ProcessRunner, QtProcessRunner> current;

} // namespace

ProcessResult QtProcessRunner::run(const ProcessRequest& request) {
    ProcessResult result;
    // Detached runs ignore input and timeout.
    if (!request.wait) {
        qint64 pid = 0;
        result.started =
            QProcess::startDetached(request.program, request.arguments, request.workingDirectory, &pid);
        return result;
    }
    QProcess process;
    if (!request.workingDirectory.isEmpty()) {
        process.setWorkingDirectory(request.workingDirectory);
    }
    process.start(request.program, request.arguments);
    if (!process.waitForStarted()) {
        return result;
    }
    result.started = true;
    if (!request.input.isEmpty()) {
        process.write(request.input);
    }
    // Closing the write channel even with no input gives the program end of file, so one reading
    // standard input does not wait forever.
    process.closeWriteChannel();
    // On timeout the program is killed and its output so far kept, but finished stays false and
    // exitCode -1.
    if (!process.waitForFinished(request.timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = process.readAllStandardOutput();
        result.errorOutput = process.readAllStandardError();
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    return result;
}

ProcessRunner& processRunner() {
    return current.get();
}

void setProcessRunner(ProcessRunner* runner) {
    current.set(runner);
}

} // namespace kolvu::sys
