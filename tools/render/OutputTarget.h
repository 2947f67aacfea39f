// Where an output goes, by what its name is when the render starts:
//  - "-", or another name of standard output's file (as /dev/stdout): standard output, written
//    straight into;
//  - a regular file, or a name that does not exist yet: an AtomicFile beside it, renamed into
//    place when complete, so that a failed render leaves the earlier file as it was;
//  - a symbolic link, or a chain of them: the same for the file that the chain ends in, so that
//    the link stays a link and its target is updated;
//  - anything else (a device, a FIFO, a terminal, a socket): written straight into, never renamed
//    over and never unlinked.
// An existing output without any write permission bit is refused, whoever runs the program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "AtomicFile.h"

namespace render {

class OutputTarget {
public:
    // Throws Failure(kExitOutput) naming path when it cannot be opened or is read-only.
    explicit OutputTarget(const std::string& path);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    int fd() const;
    const std::string& name() const { return name_; }  // for messages
    // Written to a temporary file: nothing shows under the name before commit.
    bool replaces() const { return file_ != nullptr; }
    // At its start and able to seek back, as libsndfile needs to finish most headers.
    bool seekable() const { return seekable_; }

    // Writes all of data; 0, or the errno of the failure (EINTR once interrupted). Safe to call
    // from libsndfile's callbacks: it never throws.
    int writeAll(const void* data, size_t size) noexcept;
    // Writes all of data or throws Failure: kExitOutput, or the signal's code once interrupted.
    void write(const void* data, size_t size);
    // The message for a failure of writeAll.
    std::string failure(int error) const;
    void commit();

private:
    std::string name_;
    std::unique_ptr<AtomicFile> file_;
    int fd_ = -1;  // written straight into
    bool ownsFd_ = false;
    bool seekable_ = false;
};

// When output names standard output ("-", or its file by another name, as /dev/stdout does),
// keeps standard output for that output's data: from here on the process's own standard output
// is its standard error, so that no message, nor anything a plug-in prints, lands in the data.
// Called before the plug-in loads; an OutputTarget calls it too.
void claimStandardOutput(const std::string& output);

struct FileIdentity {
    dev_t device;
    ino_t inode;
    mode_t mode;
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};

// The file that input names ("-": standard input) and the one that output names ("-": standard
// output), through any links; none for a name that does not exist yet.
std::optional<FileIdentity> inputIdentity(const std::string& input);
std::optional<FileIdentity> outputIdentity(const std::string& output);

// Throws Failure(kExitUsage) when output is the same file as input: writing it would destroy the
// input before it is read to the end.
void refuseSameFile(const std::string& input, const std::string& output);

}  // namespace render
