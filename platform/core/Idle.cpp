/*
 * Schedules work for the moments when the current thread's event loop runs out of work, and
 * measures how long its turns take. whenIdle hooks the dispatcher's aboutToBlock signal for one
 * emission and defers the work through a zero timer. waitUntilIdle spins processEvents until a
 * pass reports that it did nothing. whenShown installs an application-wide event filter that waits
 * for the Show of a named widget and then posts itself a low-priority event. TurnWatch restarts an
 * elapsed timer at each beat and keeps the largest lateness seen.
 */
#include "platform/core/Idle.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace kolvu {

void whenIdle(QObject* context, std::function<void()> work) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    // With no dispatcher for this thread, the work is dropped and never runs.
    if (!dispatcher) {
        return;
    }
    // The connection lives in a shared pointer so the lambda can disconnect itself; a Connection
    // copied at capture time would still be empty.
    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<QObject> guard(context);
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context,
                                   [connection, guard, work = std::move(work)] {
                                       // Disconnecting first means later aboutToBlock emissions
                                       // never run the work a second time.
                                       QObject::disconnect(*connection);
                                       // Not inside the dispatcher's own signal: on the next turn of the
                                       // loop.
                                       QTimer::singleShot(0, guard.data(), [guard, work] {
                                           if (guard) {
                                               work();
                                           }
                                       });
                                   });
}

void waitUntilIdle() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher) {
        return;
    }
    // Until a turn of the loop finds nothing to do (zero timers, posted events and paints included).
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
}

namespace {

class ShownWatch : public QObject {
public:
    ShownWatch(QString name, std::function<void()> work) : m_name(std::move(name)), m_work(std::move(work)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->objectName() == m_name) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Behind the paint that the showing posted (at low priority too).
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
        // Returning false lets the Show and every other event reach its target unchanged.
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        m_work();
        // The watcher was created without a parent in whenShown, so it frees itself once the work
        // has run.
        deleteLater();
        return true;
    }

private:
    QString m_name;
    std::function<void()> m_work;
};

} // namespace

void whenShown(const QString& objectName, std::function<void()> work) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(new ShownWatch(objectName, std::move(work)));
    }
}

TurnWatch::TurnWatch(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kBeatMs);
    connect(&m_timer, &QTimer::timeout, this, &TurnWatch::beat);
}

void TurnWatch::start() {
    // Each start begins a fresh measurement, so a later start-stop pair does not inherit an
    // earlier maximum.
    m_longestMs = 0;
    m_since.start();
    m_timer.start();
}

void TurnWatch::stop() {
    if (m_timer.isActive()) {
        // A final beat records the lateness of the turn in progress when stopping; a stop with the
        // timer inactive leaves the maximum untouched.
        beat();
        m_timer.stop();
    }
}

void TurnWatch::beat() {
    // restart returns the time since the previous beat: with a 5 ms interval and 23 ms elapsed,
    // late is 18 ms. An early beat gives a negative value, which never raises the maximum above 0.
    const qint64 late = m_since.restart() - kBeatMs;
    m_longestMs = std::max(m_longestMs, late);
}

} // namespace kolvu
