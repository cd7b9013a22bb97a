#pragma once
// Starting outside programs: always a program and an argument list, never a shell.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kolvu::sys {

struct ProcessRequest {
    QString program;
    QStringList arguments;
    QString workingDirectory; // empty: the current one
    QByteArray input;         // written to the program's standard input (waited runs only)
    bool wait = true;         // false: started detached, the result only says whether it started
    int timeoutMs = 30000;    // waited runs: after this the program is ended; -1 waits for ever
};

struct ProcessResult {
    bool started = false;
    bool finished = false; // ended by itself within the time allowed
    int exitCode = -1;
    QByteArray output;
    QByteArray errorOutput;
};

// Starts programs; the recording fake in SysFakes.h stands in for it in tests.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessResult run(const ProcessRequest& request) = 0;
};

// Runs programs through QProcess.
class QtProcessRunner final : public ProcessRunner {
public:
    ProcessResult run(const ProcessRequest& request) override;
};

// The process-wide runner; never null (a QtProcessRunner unless one is set).
ProcessRunner& processRunner();
// Sets the runner (not owned); nullptr restores the default.
void setProcessRunner(ProcessRunner* runner);

} // namespace kolvu::sys
