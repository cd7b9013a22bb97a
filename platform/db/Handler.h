#pragma once
// Handler: the listeners of one event of a data set or a data source.
//
// The first listener is wired by assignment (`ds.events().beforePost = fn;`).
// Once one is wired, a further assignment is refused with an Error: a rights
// check wired by the data module must not be replaced silently by a later
// wiring. A second listener joins with add(); listeners run in the order they
// were wired. reset() unwires every listener (tests).
//
// Calling runs every listener; an exception (Abort, Error) stops the rest.
// For a handler that answers bool (onFilterRecord) every listener must accept:
// the first false ends the call with false.

#include "platform/db/Errors.h"

#include <deque>
#include <functional>
#include <type_traits>
#include <utility>

namespace kolvu::db {

template <typename Signature> class Handler;

template <typename R, typename... Args> class Handler<R(Args...)> {
    static_assert(std::is_void_v<R> || std::is_same_v<R, bool>, "a handler answers nothing or bool");

public:
    using Function = std::function<R(Args...)>;

    Handler() = default;
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    // Wires the first listener; Error when one is wired already. An empty
    // function wires nothing.
    template <typename F, typename = std::enable_if_t<std::is_constructible_v<Function, F&&>>>
    Handler& operator=(F&& function) {
        Function wrapped(std::forward<F>(function));
        if (!m_listeners.empty()) {
            throw Error(alreadyWiredMessage());
        }
        if (wrapped) {
            m_listeners.push_back(std::move(wrapped));
        }
        return *this;
    }

    // Adds a further listener, run after those wired before.
    void add(Function function) {
        if (function) {
            m_listeners.push_back(std::move(function));
        }
    }

    // Unwires every listener.
    void reset() { m_listeners.clear(); }

    explicit operator bool() const { return !m_listeners.empty(); }
    int count() const { return int(m_listeners.size()); }

    R operator()(Args... args) const {
        // A listener may add another one; the call goes to those wired when it began.
        const size_t count = m_listeners.size();
        if constexpr (std::is_void_v<R>) {
            for (size_t i = 0; i < count; ++i) {
                m_listeners[i](args...);
            }
        } else {
            for (size_t i = 0; i < count; ++i) {
                if (!m_listeners[i](args...)) {
                    return false;
                }
            }
            return true;
        }
    }

private:
    static QString alreadyWiredMessage() {
        return QStringLiteral("Das Ereignis hat schon einen Empfänger; ein weiterer kommt mit add() hinzu.");
    }

    std::deque<Function> m_listeners; // a deque: a listener added during a call moves none
};

} // namespace kolvu::db
