#pragma once
// Waiting in GUI tests: on a condition, never on a time, and work for a modal window's loop.

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <functional>

namespace kolvu::test {

// Lets events run until the condition holds; false when it did not within five seconds.
inline bool waitFor(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
}

// Runs once the event loop runs again (inside the loop of a modal window shown next).
inline void later(std::function<void()> action) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(action));
}

// Lets the work queued by what just happened run (a zero timer, a queued call).
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

} // namespace kolvu::test
