// A value shared between the host's threads: every access is one relaxed 32-bit load or store,
// which is all the parameter values and the readouts need.
#pragma once

#include <atomic>

template <typename T>
class Relaxed {
    static_assert(std::atomic<T>::is_always_lock_free, "shared values must be lock-free");

public:
    Relaxed(T initial = T()) : value(initial) {}
    Relaxed(const Relaxed&) = delete;
    Relaxed& operator=(const Relaxed& other) { return *this = T(other); }

    operator T() const { return value.load(std::memory_order_relaxed); }
    Relaxed& operator=(T newValue) {
        value.store(newValue, std::memory_order_relaxed);
        return *this;
    }
    // Replaces the value only if it still equals expected.
    bool compareExchange(T expected, T desired) {
        return value.compare_exchange_strong(expected, desired, std::memory_order_relaxed,
                                             std::memory_order_relaxed);
    }

private:
    std::atomic<T> value;
};
