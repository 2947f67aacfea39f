#include "OutputTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "Failure.h"
#include "Interrupt.h"

namespace render {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows
constexpr auto kReaderPoll = std::chrono::milliseconds(20);

int reservedStdout = -1;  // standard output as it was, once claimed
std::vector<std::string> standardOutputNames;

[[noreturn]] void cannotWrite(const std::string& name, const std::string& reason) {
    throw Failure(kExitOutput, name + ": cannot write: " + reason);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string readLink(const std::string& path) {
    std::vector<char> text(256);
    for (;;) {
        const ssize_t n = readlink(path.c_str(), text.data(), text.size());
        if (n < 0) return "";
        if (static_cast<size_t>(n) < text.size()) return std::string(text.data(), n);
        text.resize(text.size() * 2);
    }
}

// The name that a chain of symbolic links ends in: the file to replace, or the one to create
// for a link that points at nothing yet. path itself when it is no link.
std::string chainEnd(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        const std::string next = readLink(at);
        if (next.empty()) return at;  // opening it reports why
        at = next[0] == '/' ? next : folderOf(at) + next;
    }
    cannotWrite(path, std::strerror(ELOOP));
}

// Judged by the mode bits as well as by the kernel, which lets root write anything: a file that
// nobody may write is not overwritten by root either.
bool readOnly(const std::string& path, const struct stat& st) {
    if ((st.st_mode & 0222) == 0) return true;
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EROFS);
}

[[noreturn]] void interruptedBefore(const std::string& name) {
    throw Failure(interruptionCode(), "interrupted: " + name + " not written");
}

// Waits for a reader as a shell's > does, and stays interruptible while it waits.
int openFifo(const std::string& path) {
    for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO && errno != EINTR) cannotWrite(path, std::strerror(errno));
        if (interrupted()) interruptedBefore(path);
        std::this_thread::sleep_for(kReaderPoll);
    }
}

int openStraight(const std::string& path, const struct stat& st, int flags) {
    if (S_ISFIFO(st.st_mode)) return openFifo(path);
    for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
        if (fd >= 0) return fd;
        if (errno != EINTR) cannotWrite(path, std::strerror(errno));
        if (interrupted()) interruptedBefore(path);
    }
}

bool seekableFromStart(int fd) {
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_APPEND) || fstat(fd, &st) != 0) return false;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || isatty(fd)) return false;
    return lseek(fd, 0, SEEK_CUR) == 0;
}

std::optional<FileIdentity> identity(int statResult, const struct stat& st) {
    if (statResult != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, st.st_mode};
}

std::string shown(const std::string& name, const char* standard) {
    return name == "-" ? standard : name;
}

// Once claimed, /dev/stdout leads to standard error: the names it was claimed by are kept.
bool namesStandardOutput(const std::string& output) {
    for (const std::string& name : standardOutputNames)
        if (name == output) return true;
    return output == "-";
}

void reserveStandardOutput() {
    std::fflush(stdout);
    reservedStdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (reservedStdout < 0) cannotWrite("standard output", std::strerror(errno));
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

}  // namespace

void claimStandardOutput(const std::string& output) {
    if (namesStandardOutput(output)) {
        if (reservedStdout < 0) reserveStandardOutput();
        return;
    }
    // Another name of it is known only while standard output is still where it was.
    if (reservedStdout >= 0) return;
    struct stat st;
    const std::optional<FileIdentity> named = outputIdentity(output);
    if (!named || !(identity(fstat(STDOUT_FILENO, &st), st) == named)) return;
    standardOutputNames.push_back(output);
    reserveStandardOutput();
}

OutputTarget::OutputTarget(const std::string& path)
    : name_(path == "-" ? "standard output" : path) {
    claimStandardOutput(path);
    if (namesStandardOutput(path)) {
        fd_ = reservedStdout;
        seekable_ = seekableFromStart(fd_);
        return;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) cannotWrite(path, std::strerror(errno));
        file_ = std::make_unique<AtomicFile>(chainEnd(path));
        seekable_ = true;
        return;
    }
    if (S_ISDIR(st.st_mode)) cannotWrite(path, "is a folder");
    const std::string end = chainEnd(path);
    if (readOnly(path, st)) cannotWrite(path, (end == path ? "" : end + " ") + "is read-only");
    int flags = 0;
    if (S_ISREG(st.st_mode)) {
        // A link of /proc (as /dev/stdout is) may name a file that was moved or removed since:
        // then the only way to it is through the link, and it is written straight.
        struct stat at;
        if (stat(end.c_str(), &at) == 0 && at.st_dev == st.st_dev && at.st_ino == st.st_ino) {
            file_ = std::make_unique<AtomicFile>(end);
            seekable_ = true;
            return;
        }
        flags = O_TRUNC;
    }
    fd_ = openStraight(path, st, flags);
    ownsFd_ = true;
    seekable_ = seekableFromStart(fd_);
}

OutputTarget::~OutputTarget() {
    if (ownsFd_ && fd_ >= 0) close(fd_);
}

int OutputTarget::fd() const { return file_ ? file_->fd() : fd_; }

int OutputTarget::writeAll(const void* data, size_t size) noexcept {
    const int fd = this->fd();
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            const int error = errno;
            if (error == EINTR && !interrupted()) continue;
            return error;
        }
        if (n == 0) return ENOSPC;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

std::string OutputTarget::failure(int error) const {
    if (error == EINTR)
        return "interrupted: " + name_ + (replaces() ? " not written" : " left unfinished");
    if (error == EPIPE)
        return name_ + ": cannot write: its reader went away (" + std::strerror(EPIPE) + ")";
    return name_ + ": cannot write: " + std::strerror(error);
}

void OutputTarget::write(const void* data, size_t size) {
    if (const int error = writeAll(data, size))
        throw Failure(error == EINTR ? interruptionCode() : kExitOutput, failure(error));
}

void OutputTarget::commit() {
    if (file_) {
        file_->commit();
    } else if (ownsFd_) {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) cannotWrite(name_, std::strerror(errno));
    }
}

std::optional<FileIdentity> inputIdentity(const std::string& input) {
    struct stat st;
    return identity(input == "-" ? fstat(STDIN_FILENO, &st) : stat(input.c_str(), &st), st);
}

std::optional<FileIdentity> outputIdentity(const std::string& output) {
    struct stat st;
    const int out = reservedStdout >= 0 ? reservedStdout : STDOUT_FILENO;
    return identity(namesStandardOutput(output) ? fstat(out, &st) : stat(output.c_str(), &st), st);
}

void refuseSameFile(const std::string& input, const std::string& output) {
    const std::optional<FileIdentity> in = inputIdentity(input), out = outputIdentity(output);
    // Reading a character device (a terminal, the null device) and writing it are two streams.
    if (!in || !out || !(*in == *out) || S_ISCHR(in->mode)) return;
    throw Failure(kExitUsage, shown(output, "standard output") + " is the same file as " +
                                  shown(input, "standard input") +
                                  ": writing it would destroy the input (see --help)");
}

}  // namespace render
