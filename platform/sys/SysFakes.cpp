#include "platform/sys/SysFakes.h"

namespace kolvu::sys {

FakeProcessRunner::FakeProcessRunner() {
    defaultResult.started = true;
    defaultResult.finished = true;
    defaultResult.exitCode = 0;
}

ProcessResult FakeProcessRunner::run(const ProcessRequest& request) {
    requests << request;
    if (results.empty()) {
        return defaultResult;
    }
    ProcessResult next = results.front();
    results.pop_front();
    return next;
}

bool FakeShellOpener::open(const QString& target) {
    opened << target;
    return result;
}

MailResult FakeMailTransport::compose(const MailMessage& message) {
    calls << Call{true, message};
    return result;
}

MailResult FakeMailTransport::send(const MailMessage& message) {
    calls << Call{false, message};
    return result;
}

bool FakeInstanceLock::tryAcquire() {
    ++attempts;
    m_held = !heldElsewhere;
    return m_held;
}

} // namespace kolvu::sys
