#pragma once
// Process-wide values that tests replace, in two shapes used all over the layers.

#include <atomic>
#include <mutex>

namespace kolvu {

// A value read and replaced under a lock (hooks, a fixed time).
template <class T> class Guarded {
public:
    T get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

// A service: the one set (not owned), else a built-in Default made on first use.
template <class Interface, class Default> class ProcessWide {
public:
    Interface& get() {
        Interface* service = m_current.load();
        return service ? *service : fallback();
    }
    // nullptr restores the default.
    void set(Interface* service) { m_current.store(service); }

private:
    static Default& fallback() {
        static Default instance;
        return instance;
    }
    std::atomic<Interface*> m_current{nullptr};
};

} // namespace kolvu
