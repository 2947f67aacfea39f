// A CLAP library as a host opens it: the .clap file loaded, its clap_entry checked and
// initialised once for the process, its plug-in factory and the descriptors it offers. Every
// instance made from a library holds it; the entry is deinitialised and the file unloaded when
// the last one goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ClapAbi.h"
#include "Library.h"

namespace claphost {

// Why a path gave no plug-in, for callers that tell the cases apart.
enum class LoadFailure {
    none,
    notFound,    // no file there, or no library in the folder with that id
    cannotLoad,  // the system's loader refused it
    noEntry,     // no clap_entry
    badVersion,  // a version of the interface we cannot talk to
    refused,     // the entry's init, the plug-in's init or its creation failed
    noFactory,
    noPlugin,  // no descriptor, or none of the id asked for
};

// Whether the path names a CLAP library by its name: it ends in .clap.
bool isClapPath(const std::string& path);

// The .clap files inside a folder and its folders, in name order, as a host searches CLAP_PATH.
std::vector<std::string> clapFiles(const std::string& folder);

struct Descriptor {
    clap_version_t clapVersion{};
    std::string id, name, vendor, url, manualUrl, supportUrl, version, description;
    std::vector<std::string> features;
};

class Module {
public:
    // The library at path, or the first .clap under the folder at path that offers a plug-in of
    // that id (the first plug-in of the library when id is empty). A library already open in
    // this process is shared, so its entry is initialised once. Null with a reason in error (and
    // its kind in failure) on failure.
    static std::shared_ptr<Module> load(const std::string& path, std::string* error,
                                        LoadFailure* failure = nullptr,
                                        const std::string& id = std::string());
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const std::string& path() const { return path_; }  // the .clap file
    const clap_plugin_entry_t& entry() const { return *entry_; }
    // A factory by its id, null when the library offers none.
    const void* factory(const char* id) const { return entry_->get_factory(id); }
    const clap_plugin_factory_t* pluginFactory() const { return factory_; }
    const std::vector<Descriptor>& descriptors() const { return descriptors_; }
    // The descriptor of that id (the first one for an empty id), or null.
    const Descriptor* find(const std::string& id) const;

private:
    Module() = default;
    static std::shared_ptr<Module> open(const std::string& file, std::string* error,
                                        LoadFailure* failure);

    pluginhost::Library library_;
    std::string path_;
    const clap_plugin_entry_t* entry_ = nullptr;
    bool initialised_ = false;
    const clap_plugin_factory_t* factory_ = nullptr;
    std::vector<Descriptor> descriptors_;
};

}  // namespace claphost
