// brakvane-on-xvfb: runs a command on an X server of its own, started on a free display number
// (vsthost::VirtualDisplay), and stops the server when the command ends. For scripts whose
// programs need a display that no one else uses.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "VirtualDisplay.h"

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(
            "Usage: brakvane-on-xvfb COMMAND [ARG...]\n"
            "Runs COMMAND with DISPLAY set to an Xvfb of its own on a display number that\n"
            "has neither a socket nor a lock file, and stops that server when COMMAND ends.\n"
            "Exits with COMMAND's status (128 + N for signal N), or 125 when no server\n"
            "started.\n",
            argc < 2 ? stderr : stdout);
        return argc < 2 ? 125 : 0;
    }
    vsthost::VirtualDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "brakvane-on-xvfb: %s\n", display.error().c_str());
        return 125;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("brakvane-on-xvfb: fork");
        return 125;
    }
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        std::fprintf(stderr, "brakvane-on-xvfb: %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 125;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
