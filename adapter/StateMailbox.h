// A state that the host restores on its user-interface thread while the effect it plays is active,
// handed to the audio thread, which applies it at the start of its next block: neither thread
// waits for the other. The user-interface thread posts; a post that the audio thread catches
// half written is taken at the block after.
#pragma once

#include <atomic>
#include <cstdint>

#include "Shared.h"
#include "StateRecord.h"

namespace adapter {

class StateMailbox {
public:
    // The user-interface thread: the newest state wins.
    void post(const state_record::State& state) {
        const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        sequence_.store(sequence + 1, std::memory_order_relaxed);  // odd while it is written
        std::atomic_thread_fence(std::memory_order_release);
        slot_ = state;
        sequence_.store(sequence + 2, std::memory_order_release);
    }
    // The user-interface thread: the state posted last if the audio thread has not applied it.
    bool waiting(state_record::State* state) const {
        const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
        if (applied_.load(std::memory_order_acquire) == sequence) return false;
        *state = slot_;
        return true;
    }

    // The audio thread, or the user-interface thread while the audio thread is still: the state
    // posted since the last one applied; its number for applied().
    bool take(state_record::State* state, uint32_t* number) const {
        const uint32_t sequence = sequence_.load(std::memory_order_acquire);
        if ((sequence & 1) || sequence == applied_.load(std::memory_order_relaxed)) return false;
        const state_record::State copy = slot_;
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) != sequence) return false;
        *state = copy;
        *number = sequence;
        return true;
    }
    // After the state is applied: from here on the user-interface thread reads the effect.
    void applied(uint32_t number) { applied_.store(number, std::memory_order_release); }

private:
    Shared<state_record::State> slot_;
    std::atomic<uint32_t> sequence_{0};
    std::atomic<uint32_t> applied_{0};
};

}  // namespace adapter
