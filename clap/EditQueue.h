// The editor's edits on their way from the host's main thread to the thread that owns the effect
// the user hears (the audio thread while the plug-in is active), which applies them and tells the
// host of them in the order they were made. One producer, one consumer; neither waits, and a
// full queue refuses the edit.
#pragma once

#include <atomic>
#include <cstdint>

namespace clapplugin {

struct Edit {
    enum Kind : uint8_t { kBegin, kValue, kEnd };
    Kind kind = kValue;
    int32_t index = 0;
    float value = 0.0f;  // the effect's, for kValue
    double plain = 0.0;  // the host's
};

class EditQueue {
public:
    // The main thread.
    bool push(const Edit& edit) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == kRoom) return false;
        slots_[tail % kRoom] = edit;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // The owner of the effect.
    bool pop(Edit* edit) {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        *edit = slots_[head % kRoom];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Either thread.
    bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

private:
    // A drag of the editor's between two of the host's flushes or blocks, with room to spare.
    static constexpr uint32_t kRoom = 1024;
    Edit slots_[kRoom];
    std::atomic<uint32_t> head_{0}, tail_{0};
};

}  // namespace clapplugin
