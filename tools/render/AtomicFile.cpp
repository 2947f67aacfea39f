#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "Failure.h"

namespace render {

namespace {

[[noreturn]] void cannotWrite(const std::string& path, const std::string& reason) {
    throw Failure(kExitOutput, path + ": cannot write: " + reason);
}

mode_t creationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// As far as the process may: a user other than root can hand over only the group, and only one
// of its own groups; the file then stays the user's.
void takeOwner(int fd, const struct stat& existing) {
    struct stat mine;
    if (fstat(fd, &mine) != 0) return;
    if (mine.st_uid == existing.st_uid && mine.st_gid == existing.st_gid) return;
    if (fchown(fd, existing.st_uid, existing.st_gid) == 0) return;
    const int ignored = fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    (void)ignored;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) cannotWrite(target, "is a folder");
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) cannotWrite(target, "names a folder, not a file");
    std::vector<char> pattern;
    const std::string text = folder + "." + name + ".part-XXXXXX";
    pattern.assign(text.begin(), text.end());
    pattern.push_back(0);
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) cannotWrite(target, std::strerror(errno));
    temporary_ = pattern.data();
    // mkstemp makes the file private: give it the existing file's permissions, or those a plain
    // new file gets. The owner first, as a change of owner clears the set-id bits.
    if (exists && S_ISREG(st.st_mode)) {
        takeOwner(fd_, st);
        fchmod(fd_, st.st_mode & 07777);
    } else {
        fchmod(fd_, creationMode());
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void AtomicFile::write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) cannotWrite(target_, std::strerror(n < 0 ? errno : ENOSPC));
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void AtomicFile::commit() {
    if (fsync(fd_) != 0) cannotWrite(target_, std::strerror(errno));
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) cannotWrite(target_, std::strerror(errno));
    if (rename(temporary_.c_str(), target_.c_str()) != 0)
        cannotWrite(target_, std::strerror(errno));
    committed_ = true;
}

}  // namespace render
