// The editor (adapter/Editor.h) in the window the host gives, 422 x 318 and of that size only,
// embedded; no floating window. Its idle calls come from the host's main loop alone: a timer of
// the host's timer support, and where the window system has a connection of the editor's own
// (X11), the host's watch of its file descriptor; the plug-in runs no thread of its own. The
// host's values reach it at each idle; its edits go to the host as gestures and values (a
// gesture of the user's is one, and what an edit sets off besides is an edit of its own after it).
// Everything here runs on the host's main thread.
#pragma once

#include <memory>

#include "ClapExtensions.h"
#include "Editor.h"

namespace clapplugin {

class Plugin;

class Gui final : private adapter::EditorHost {
public:
    explicit Gui(Plugin& plugin) : plugin_(plugin) {}
    ~Gui();  // the window goes, and the host's gestures under way end

    static bool supports(const char* api, bool floating);
    // The editor open in window, on the host's loop; false, and nothing open, where the host
    // gives no window of ours or no timer.
    bool setParent(const clap_window_t* window);
    void idle();
    bool isTimer(clap_id timer) const { return editor_ && timer == timer_; }
    bool isDescriptor(int fd) const { return editor_ && fd >= 0 && fd == fd_; }

private:
    bool holds(int32_t parameter) const override;
    void edited(int32_t parameter, float value) override;
    bool gesture(int32_t parameter, bool begins) override;
    void close();

    Plugin& plugin_;
    std::unique_ptr<adapter::Editor> editor_;
    clap_id timer_ = CLAP_INVALID_ID;
    int fd_ = -1;
    bool editing_[kNumParams] = {};  // a gesture of the user's is under way
};

}  // namespace clapplugin
