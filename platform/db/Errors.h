#pragma once
// Errors of the database engine: a shown Error and the silent Abort.
//
// Every engine operation reports failure by throwing. Error carries a German
// text for the user; Abort is the silent refusal that rules throw (through
// kolvu::db::abort()) to stop an operation without a second message. Code at a
// Qt slot boundary runs its work through guarded(), so no exception escapes
// into the event loop.

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>

namespace kolvu::db {

// A real error: the operation failed and the user should see why.
class Error : public std::exception {
public:
    // code: the SQLite result code when the error came from SQLite, else 0.
    explicit Error(QString message, int code = 0);
    const QString& message() const noexcept { return m_message; }
    int code() const noexcept { return m_code; }
    // SQLite found the database busy or locked by another connection.
    bool isLocked() const noexcept;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    int m_code = 0;
};

// The silent refusal: stops the operation, shows nothing.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "kolvu::db::Abort"; }
};

// The message when a post or delete meets a row that another computer changed
// or deleted since it was read.
QString changedElsewhereMessage();

// Throws Abort; what a rule calls to refuse an operation silently.
[[noreturn]] void abort();

// Receives the errors that guarded() catches (the UI shows them).
using ErrorSink = std::function<void(const Error&)>;

// The sink guarded() uses when it is given none. Without one set, errors go to qWarning.
void setDefaultErrorSink(ErrorSink sink);
const ErrorSink& defaultErrorSink();

// Runs work; returns true when it ran to its end. Abort is swallowed silently,
// Error (and any other std::exception, wrapped) goes to the sink.
bool guarded(const std::function<void()>& work, const ErrorSink& sink = {});

} // namespace kolvu::db
