#pragma once
// Process-wide values that tests replace, in two shapes used all over the layers.

#include <atomic>
#include <mutex>

namespace kolvu {

// A value read and replaced under a lock (hooks, a fixed time).
template <class T> class Guarded {
public:
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

// A service: the one set (not owned), else a built-in Default made on first use.
template <class Interface, class Default> class ProcessWide {
public:
    Interface& get() {
        Interface* service = current_.load();
        return service ? *service : fallback();
    }
    // nullptr restores the default.
    void set(Interface* service) { current_.store(service); }

private:
    static Default& fallback() {
        static Default instance;
        return instance;
    }
    std::atomic<Interface*> current_{nullptr};
};

} // namespace kolvu
