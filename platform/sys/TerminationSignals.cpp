#include "platform/sys/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace kolvu::sys {

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only what a signal handler may do: the event loop reads the byte.
void onSignal(int number) {
    g_requested = true;
    std::signal(number, SIG_DFL);
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

void handleTerminationSignals() {
    if (g_pipe[0] >= 0 || !QCoreApplication::instance()) {
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(g_pipe[0], &byte, 1);
        // Every loop ends, the modal ones too: the work in hand is abandoned as a closed box is.
        QCoreApplication::exit(128 + int(byte));
    });
    for (const int number : kSignals) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
}

bool terminationRequested() {
    return g_requested.load();
}

} // namespace kolvu::sys
