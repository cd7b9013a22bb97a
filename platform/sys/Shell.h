#pragma once
// Opening a file or web address with the desktop's default program.

#include "platform/sys/ProcessRunner.h"

#include <QString>

namespace kolvu::sys {

// Hands a file or address to the desktop; the recording fake in SysFakes.h stands in for it in tests.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // True when the opener program could be started.
    virtual bool open(const QString& target) = 0;
};

// Opens through "xdg-open", started detached with the target as its one argument.
class XdgShellOpener final : public ShellOpener {
public:
    // runner nullptr: the process-wide runner at the time of each call.
    explicit XdgShellOpener(ProcessRunner* runner = nullptr) : m_runner(runner) {}
    bool open(const QString& target) override;
    // A web or mail address stays as it is; anything else becomes an absolute path,
    // so that a name beginning with "-" is never read as an option.
    static QString argumentFor(const QString& target);

private:
    ProcessRunner* m_runner;
};

// The process-wide opener; never null (an XdgShellOpener unless one is set).
ShellOpener& shell();
// Sets the opener (not owned); nullptr restores the default.
void setShell(ShellOpener* opener);

} // namespace kolvu::sys
