#pragma once
// The moments when the event loop has nothing left to do: work that may wait
// until the user sees the window (tables read ahead), and the benchmarks'
// "until it is idle".

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace kolvu {

// Runs work once, after the event loop has handled every event waiting now
// (the windows shown are painted) and was about to wait for more. Nothing
// runs when context is gone by then.
void whenIdle(QObject* context, std::function<void()> work);

// Handles events until the event loop has nothing left to do.
void waitUntilIdle();

// Runs work once, after a window of that object name is first shown from now
// on and what its showing asked for (its first paint) is done: when a click on it would be served.
void whenShown(const QString& objectName, std::function<void()> work);

// The longest turn of the event loop while it is watched: a timer due every
// few milliseconds notes how late it comes (what a click would have waited).
class TurnWatch : public QObject {
public:
    explicit TurnWatch(QObject* parent = nullptr);
    void start();
    void stop();
    qint64 longestMs() const { return m_longestMs; }

private:
    void beat();
    static constexpr int kBeatMs = 5;
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longestMs = 0;
};

} // namespace kolvu
