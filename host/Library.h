// A loaded binary and the lookup of its symbols: one implementation per platform.
#pragma once

#include <string>

namespace vsthost {

class Library {
public:
    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads the binary at path; false with the system's reason in error.
    bool open(const std::string& path, std::string* error);
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace vsthost
