// An X server of our own (Xvfb) for hosting editors where there is no display, as in CI.
#pragma once

#include <sys/types.h>

#include <string>

namespace vsthost {

// The lowest display number from `from` on that no X server holds: neither its socket
// (DIR/.X11-unix/XN) nor its lock file (DIR/.XN-lock) exists. -1 when there is none below 1000.
// Xvfb's own -displayfd choice does not do: it looks only for a socket it can bind, so it takes
// over a display whose server is out of its sight (another network namespace), and it takes no
// lock itself.
int freeDisplayNumber(int from = 0, const std::string& dir = "/tmp");

class VirtualDisplay {
public:
    // Starts Xvfb on the lowest free display number and points DISPLAY at it, once the server
    // holds that number's lock and takes connections; a number that another server takes first
    // is passed over. ok() is false, with the reason in error(), when that fails. The server
    // stays as it is when its last client goes.
    VirtualDisplay();
    ~VirtualDisplay();  // stops the server
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return pid_ > 0; }
    int number() const { return number_; }
    const std::string& error() const { return error_; }

private:
    enum class Start { ready, taken, failed };
    Start start(int number);

    pid_t pid_ = -1;
    int number_ = -1;
    std::string error_;
};

}  // namespace vsthost
