#include "platform/core/Idle.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace kolvu {

void whenIdle(QObject* context, std::function<void()> work) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher) {
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<QObject> guard(context);
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context,
                                   [connection, guard, work = std::move(work)] {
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

} // namespace kolvu
