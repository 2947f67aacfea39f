// What gives the view its idle calls, the one platform seam of the VST 3 plug-in. On Linux it is
// the host's run loop (IRunLoop, asked of the view's frame or else of the host's context): a
// timer, and a handler of the editor's X connection, which the loop calls when events wait there;
// the plug-in runs no thread of its own. On Windows it is a timer of the system's, which the
// user-interface thread's message loop runs.
#pragma once

#include <cstdint>
#include <memory>

#include "Vst3Base.h"

namespace vst3plugin {

class ViewLoop {
public:
    class Client {
    public:
        virtual void idle() = 0;

    protected:
        ~Client() = default;
    };

    // The parent window type of the platform's views (IPlugView::attached).
    static const char* const kPlatformType;
    // About a screen's refresh.
    static constexpr uint64_t kIntervalMs = 16;

    // Idle calls for client until the loop goes; null where the platform's loop cannot be had.
    // connection is the editor's window system connection, -1 for none.
    static std::unique_ptr<ViewLoop> start(Client& client, vst3::FUnknown* frame,
                                           vst3::FUnknown* context, int connection);
    virtual ~ViewLoop() = default;
};

}  // namespace vst3plugin
