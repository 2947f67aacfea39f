// What an effect tells its host about edits: automation and the begin and end of each gesture,
// in the order they came. The editor sends them from its own thread, hence the lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "aeffectx.h"

namespace vsthost {

struct HostMessage {
    int32_t opcode;  // audioMasterAutomate, audioMasterBeginEdit or audioMasterEndEdit
    int32_t index;
    float value;  // the automated value; 0 for begin and end of an edit
};

class MessageLog {
public:
    // Keeps the request if it is one of the three; false for any other.
    bool record(int32_t opcode, int32_t index, float opt) {
        if (opcode != audioMasterAutomate && opcode != audioMasterBeginEdit &&
            opcode != audioMasterEndEdit)
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back({opcode, index, opcode == audioMasterAutomate ? opt : 0.0f});
        return true;
    }
    std::vector<HostMessage> messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<HostMessage> messages_;
};

}  // namespace vsthost
