#pragma once
// Handler: the listeners of one event of a data set or a data source.
//
// The first listener is wired by assignment (`ds.events().beforePost = fn;`).
// Once one is wired, a further assignment is refused with an Error: a rights
// check wired by the data module must not be replaced silently by a later
// wiring. A second listener joins with add(); listeners run in the order they
// were wired. A listener that lives shorter than the data set (a form's) leaves
// again by remove() with the token add() gave. reset() unwires every listener (tests).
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
    using Token = unsigned long long; // names one added listener; 0 names none

    Handler() = default;
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;

    // Wires the first listener; Error when one is wired already. An empty
    // function wires nothing.
    template <typename F, typename = std::enable_if_t<std::is_constructible_v<Function, F&&>>>
    Handler& operator=(F&& function) {
        Function wrapped(std::forward<F>(function));
        if (count() > 0) {
            throw Error(alreadyWiredMessage());
        }
        if (wrapped) {
            m_listeners.push_back({++m_lastToken, std::move(wrapped)});
        }
        return *this;
    }

    // Adds a further listener, run after those wired before.
    Token add(Function function) {
        if (!function) {
            return 0;
        }
        if (m_calls == 0) {
            std::erase_if(m_listeners, [](const Listener& listener) { return !listener.function; });
        }
        m_listeners.push_back({++m_lastToken, std::move(function)});
        return m_lastToken;
    }

    // Unwires the listener that add() named by the token; an unknown token changes nothing.
    // During a call the entry is only emptied, so that the running call keeps its places.
    void remove(Token token) {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
            if (token != 0 && it->token == token) {
                if (m_calls > 0) {
                    it->function = nullptr;
                } else {
                    m_listeners.erase(it);
                }
                return;
            }
        }
    }

    // Unwires every listener.
    void reset() { m_listeners.clear(); }

    explicit operator bool() const { return count() > 0; }
    int count() const {
        int wired = 0;
        for (const Listener& listener : m_listeners) {
            wired += listener.function ? 1 : 0;
        }
        return wired;
    }

    R operator()(Args... args) const {
        struct Calling {
            int& calls;
            explicit Calling(int& c) : calls(c) { ++calls; }
            ~Calling() { --calls; }
        } calling(m_calls);
        // A listener may add another one; the call goes to those wired when it began.
        const size_t count = m_listeners.size();
        if constexpr (std::is_void_v<R>) {
            for (size_t i = 0; i < count; ++i) {
                if (m_listeners[i].function) {
                    m_listeners[i].function(args...);
                }
            }
        } else {
            for (size_t i = 0; i < count; ++i) {
                if (m_listeners[i].function && !m_listeners[i].function(args...)) {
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

    struct Listener {
        Token token;
        Function function; // empty: removed during a call
    };
    std::deque<Listener> m_listeners; // a deque: a listener added during a call moves none
    Token m_lastToken = 0;
    mutable int m_calls = 0; // calls under way
};

} // namespace kolvu::db
