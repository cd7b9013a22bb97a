#include "platform/core/Clock.h"

#include "platform/core/Global.h"

namespace kolvu {

namespace {

Guarded<std::optional<QDateTime>> fixedTime;

} // namespace

QDate Clock::today() {
    return now().date();
}

QDateTime Clock::now() {
    // Not value_or: the clock of the machine is only asked when no time is set.
    if (const std::optional<QDateTime> fixed = fixedTime.get()) {
        return *fixed;
    }
    return QDateTime::currentDateTime();
}

void Clock::set(std::optional<QDateTime> fixed) {
    fixedTime.set(std::move(fixed));
}

} // namespace kolvu
