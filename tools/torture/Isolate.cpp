#include "Isolate.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

namespace torture {

namespace {

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

[[noreturn]] void runChild(const std::function<Verdict()>& work, int fd) {
    // The plug-in may print; our own stdout carries only the scenario lines.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    Verdict verdict;
    try {
        verdict = work();
    } catch (const std::exception& e) {
        verdict = {false, std::string("exception: ") + e.what()};
    } catch (...) {
        verdict = {false, "exception of an unknown type"};
    }
    writeAll(fd, (verdict.passed ? "P" : "F") + verdict.text);
    close(fd);
    _exit(0);
}

}  // namespace

Verdict isolate(const std::function<Verdict()>& work, int timeoutSeconds, bool* ran) {
    *ran = false;
    int fds[2];
    if (pipe(fds) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {false, std::string("fork: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        close(fds[0]);
        runChild(work, fds[1]);
    }
    close(fds[1]);
    *ran = true;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    std::string message;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child closed its end: it has given its verdict or died
        message.append(buffer, size_t(n));
    }
    close(fds[0]);

    int status = 0;
    if (timedOut) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return {false, "timed out after " + std::to_string(timeoutSeconds) + " s"};
    }
    // The pipe is closed; the child ends right after, unless something still holds it up.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return {false, "did not end after its verdict (timed out)"};
        }
        usleep(1000);
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        return {false, "crashed with signal " + std::to_string(sig) + " (" + strsignal(sig) + ")"};
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return {false, "exited with status " + std::to_string(WEXITSTATUS(status)) +
                           " (what it printed, a sanitizer's report for one, is above)"};
    if (message.empty()) return {false, "ended without a verdict"};
    return {message[0] == 'P', message.substr(1)};
}

}  // namespace torture
