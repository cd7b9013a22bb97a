#pragma once
// The one source of "today" and "now"; tests set it to any day.

#include <QDate>
#include <QDateTime>
#include <optional>

namespace kolvu {

class Clock {
public:
    static QDate today();
    static QDateTime now();
    // Fixes the clock (tests); std::nullopt returns to the system clock.
    static void set(std::optional<QDateTime> fixed);
};

} // namespace kolvu
