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
    return fixedTime.get().value_or(QDateTime::currentDateTime());
}

void Clock::set(std::optional<QDateTime> fixed) {
    fixedTime.set(std::move(fixed));
}

} // namespace kolvu
