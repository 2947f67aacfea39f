// A loaded binary and the lookup of its symbols, one implementation per platform: every host of
// ours opens plug-ins of every format through it.
#pragma once

#include <cstdint>
#include <string>

namespace pluginhost {

class Library {
public:
    // never: the binary stays mapped when the last handle to it closes, so that what it leaked
    // can still be traced to its functions at the end.
    enum class Unload { onClose, never };

    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads the binary at path; false with the system's reason in error.
    bool open(const std::string& path, std::string* error, Unload unload = Unload::onClose);
    void* symbol(const char* name) const;
    // What the system's loader gave (dlopen's handle, the module's HMODULE), for an entry
    // function that takes it.
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

// The path as the system resolves it (absolute, links followed), by which one binary is known
// whatever the path it was named by; the path itself where it does not resolve.
std::string realPath(const std::string& path);

// A binary whose one entry function hands out descriptors by index, as LV2's lv2_descriptor and
// lv2ui_descriptor do.
template <typename Descriptor>
class DescriptorLibrary {
public:
    DescriptorLibrary(const std::string& path, const char* entry) {
        if (!library_.open(path, &error_)) return;
        entry_ = reinterpret_cast<const Descriptor* (*)(uint32_t)>(library_.symbol(entry));
        if (!entry_) error_ = path + ": no " + entry;
    }

    // The descriptor at index, or null.
    const Descriptor* descriptor(uint32_t index) const { return entry_ ? entry_(index) : nullptr; }
    // Why there are no descriptors; empty when the entry was found.
    const std::string& error() const { return error_; }

private:
    Library library_;
    const Descriptor* (*entry_)(uint32_t) = nullptr;
    std::string error_;
};

}  // namespace pluginhost
