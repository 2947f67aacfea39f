// An X server of our own (Xvfb) for hosting editors where there is no display, as in CI.
#pragma once

#include <sys/types.h>

#include <string>

namespace vsthost {

class VirtualDisplay {
   public:
    // Starts Xvfb on a free display number and points DISPLAY at it; ok() is false, with the
    // reason in error(), when that fails. The server stays as it is when its last client goes.
    VirtualDisplay();
    ~VirtualDisplay();  // stops the server
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return pid_ > 0; }
    const std::string& error() const { return error_; }

   private:
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace vsthost
