// One thread wakes another without a lock or an allocation (a counting semaphore): post may be
// called on the audio thread. One implementation per platform.
#pragma once

class WakeUp {
public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    bool isUsable() const { return handle != nullptr; }
    void post();  // wakes one wait, now or when it comes
    void wait();  // until a post

private:
    void* handle = nullptr;
};
