// A file that appears under its name only when complete: written to a temporary file beside the
// target and renamed over it on commit, removed if never committed. It takes over an existing
// target's permission bits and, where the process may give it away, its owner and group.
#pragma once

#include <string>

namespace render {

class AtomicFile {
public:
    // Throws Failure(kExitOutput) naming the target when its folder cannot take a new file.
    explicit AtomicFile(const std::string& target);
    ~AtomicFile();  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_; }
    const std::string& target() const { return target_; }

    // Writes all of data or throws Failure(kExitOutput).
    void write(const void* data, size_t size);
    // Flushes, closes and renames into place; throws Failure(kExitOutput) on failure.
    void commit();

private:
    std::string target_, temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace render
