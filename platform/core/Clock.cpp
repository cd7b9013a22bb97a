#include "platform/core/Clock.h"

#include <mutex>

namespace kolvu {

namespace {

std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}

std::optional<QDateTime>& fixedTime() {
    static std::optional<QDateTime> fixed;
    return fixed;
}

}  // namespace

QDate Clock::today() {
    return now().date();
}

QDateTime Clock::now() {
    std::lock_guard lock(clockMutex());
    if (fixedTime()) {
        return *fixedTime();
    }
    return QDateTime::currentDateTime();
}

void Clock::set(std::optional<QDateTime> fixed) {
    std::lock_guard lock(clockMutex());
    fixedTime() = std::move(fixed);
}

}  // namespace kolvu
