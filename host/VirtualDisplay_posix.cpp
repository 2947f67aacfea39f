#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "VirtualDisplay.h"

namespace vsthost {

namespace {

constexpr int kLastDisplay = 999;
constexpr int kAttempts = 20;  // numbers that other servers may take between probe and start

std::string socketPath(const std::string& dir, int number) {
    return dir + "/.X11-unix/X" + std::to_string(number);
}

std::string lockPath(const std::string& dir, int number) {
    return dir + "/.X" + std::to_string(number) + "-lock";
}

bool exists(const std::string& path) {
    struct stat s;
    return lstat(path.c_str(), &s) == 0 || errno != ENOENT;
}

// The process id that the X server holding the number's lock wrote into it; 0 for none.
pid_t lockHolder(int number) {
    std::ifstream lock(lockPath("/tmp", number));
    long holder = 0;
    return (lock >> holder) ? static_cast<pid_t>(holder) : 0;
}

bool takesConnections(int number) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath("/tmp", number);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool connected =
        connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return connected;
}

// Our servers start one at a time, from choosing a number until the server is ready: two that
// choose the same number leave the loser in the server's own locking, which waits seconds for
// the winner. The lock is on the folder of the servers' sockets, where there is one.
class StartTurn {
public:
    StartTurn() : fd_(open("/tmp/.X11-unix", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~StartTurn() {
        if (fd_ >= 0) close(fd_);
    }
    StartTurn(const StartTurn&) = delete;
    StartTurn& operator=(const StartTurn&) = delete;

private:
    int fd_;
};

}  // namespace

int freeDisplayNumber(int from, const std::string& dir) {
    for (int n = from < 0 ? 0 : from; n <= kLastDisplay; ++n)
        if (!exists(socketPath(dir, n)) && !exists(lockPath(dir, n))) return n;
    return -1;
}

VirtualDisplay::VirtualDisplay() {
    const StartTurn turn;
    int number = freeDisplayNumber();
    for (int attempt = 0; attempt < kAttempts && number >= 0; ++attempt) {
        switch (start(number)) {
            case Start::ready:
                number_ = number;
                setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
                return;
            case Start::taken: number = freeDisplayNumber(number + 1); break;
            case Start::failed: return;
        }
    }
    error_ = "no free display number for Xvfb";
}

VirtualDisplay::Start VirtualDisplay::start(int number) {
    const std::string display = ":" + std::to_string(number);
    const pid_t pid = fork();
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return Start::failed;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with its host, however it ends
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        // A display number given, not -displayfd: only then does the server take the number's
        // lock, and refuse one that another server holds. -noreset: it stays as it is when the
        // last client goes, ready for the next one.
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-noreset",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
                error_ = "Xvfb did not start (is it installed?)";
                return Start::failed;
            }
            return Start::taken;  // another server holds the number
        }
        if (lockHolder(number) == pid && takesConnections(number)) {
            pid_ = pid;
            return Start::ready;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Still waiting for a lock that a server started elsewhere took first, or stuck.
    const pid_t holder = lockHolder(number);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (holder != 0 && holder != pid) return Start::taken;
    error_ = "Xvfb did not start on " + display + " within 10 seconds";
    return Start::failed;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    unsetenv("DISPLAY");
}

}  // namespace vsthost
