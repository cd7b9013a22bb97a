/*
 * Turns exceptions from database work into reports: guarded runs the work, stops silently on
 * Abort, and hands an Error, or any other std::exception wrapped as one, to the given sink, else
 * the default sink, else the log.
 */
#include "platform/db/Errors.h"

#include "platform/db/Messages.h"

#include <QDebug>
#include <sqlite3.h>

namespace kolvu::db {

Error::Error(QString message, int code)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_code(code) {}

bool Error::isLocked() const noexcept {
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
    // SQLITE_BUSY.
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

QString changedElsewhereMessage() {
    return message(msg::ChangedElsewhere);
}

void abort() {
    throw Abort();
}

namespace {
ErrorSink& sinkStorage() {
    static ErrorSink sink;
    return sink;
}
} // namespace

void setDefaultErrorSink(ErrorSink sink) {
    sinkStorage() = std::move(sink);
}

const ErrorSink& defaultErrorSink() {
    return sinkStorage();
}

bool guarded(const std::function<void()>& work, const ErrorSink& sink) {
    const auto report = [&sink](const Error& error) {
        const ErrorSink& target = sink ? sink : defaultErrorSink();
        if (target) {
            target(error);
        } else {
            qWarning().noquote() << "kolvu::db:" << error.message();
        }
    };
    try {
        work();
        return true;
    } catch (const Abort&) {
        return false;
    } catch (const Error& error) {
        report(error);
    } catch (const std::exception& other) {
        report(Error(QString::fromUtf8(other.what())));
    }
    return false;
}

} // namespace kolvu::db
