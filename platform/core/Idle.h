#pragma once
// The moments when the event loop has nothing left to do: work that may wait
// until the user sees the window (tables read ahead), and the benchmarks'
// "until it is idle".

#include <QObject>
#include <functional>

namespace kolvu {

// Runs work once, after the event loop has handled every event waiting now
// (the windows shown are painted) and was about to wait for more. Nothing
// runs when context is gone by then.
void whenIdle(QObject* context, std::function<void()> work);

// Handles events until the event loop has nothing left to do.
void waitUntilIdle();

} // namespace kolvu
