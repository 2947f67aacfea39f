/*
 * Drives idle calls from a system timer tied to no window, looking up the client by timer id in a
 * table that start fills and SystemTimer's destructor clears.
 */
#include <windows.h>

#include <utility>
#include <vector>

#include "ViewLoop.h"
#include "Vst3View.h"

namespace vst3plugin {

const char* const ViewLoop::kPlatformType = vst3::kPlatformTypeHWND;

namespace {

// The timers of the open views, by the id the system gave each; the user-interface thread's alone.
std::vector<std::pair<UINT_PTR, ViewLoop::Client*>> timers;

void CALLBACK onTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // An id without an entry is ignored, as with a tick still queued when its timer was killed.
    // Returning straight from idle means the vector is not touched again, even if that call
    // changed it.
    for (const auto& [timer, client] : timers)
        if (timer == id) return client->idle();
}

class SystemTimer final : public ViewLoop {
public:
    explicit SystemTimer(UINT_PTR id) : id_(id) {}
    ~SystemTimer() override {
        KillTimer(nullptr, id_);
        for (auto it = timers.begin(); it != timers.end(); ++it)
            if (it->first == id_) {
                timers.erase(it);
                break;
            }
    }

private:
    const UINT_PTR id_;
};

}  // namespace

std::unique_ptr<ViewLoop> ViewLoop::start(Client& client, vst3::FUnknown*, vst3::FUnknown*, int) {
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(kIntervalMs), &onTimer);
    if (!id) return nullptr;
    // Adding the entry after SetTimer misses no tick, since the callback runs from this same
    // thread's message loop.
    timers.emplace_back(id, &client);
    return std::make_unique<SystemTimer>(id);
}

}  // namespace vst3plugin
