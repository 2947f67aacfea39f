/*
 * Opens CLAP libraries and shares each one among its users within the process. A load by path goes
 * straight to open for a file, or tries the files that clapFiles lists for a folder until one
 * offers the id wanted. open looks in a registry of weak pointers first, and only on a miss loads
 * the file, checks and initialises its entry, then copies the factory's descriptors. The registry
 * and the entry's init and deinit are guarded by one lock. The last shared pointer to go runs the
 * destructor, which deinitialises the entry if its init had succeeded.
 */
#include "ClapModule.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace claphost {

namespace {

bool isFolder(const std::string& path) {
    struct stat s {};
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that can't be
    // read counts as none.
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The descriptor's strings may be null, which std::string can't be built from.
std::string text(const char* s) { return s ? s : ""; }

// The libraries open in this process by their real paths. The lock also keeps every entry's init
// and deinit apart from one another, as the interface asks; recursive, since a library that fails
// after its init is deinitialised while it is held.
std::recursive_mutex registryLock;
// Weak pointers, so that being listed here keeps no library loaded. Entries of libraries that have
// gone stay behind expired. Callers hold registryLock.
std::map<std::string, std::weak_ptr<Module>>& registry() {
    static std::map<std::string, std::weak_ptr<Module>> open;
    return open;
}

}  // namespace

bool isClapPath(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // More than five characters, so a bare ".clap" is refused, while "a.clap/" loses its slash and
    // passes: 6 - 5 = 1, and the text from index 1 is ".clap".
    return p.size() > 5 && p.compare(p.size() - 5, 5, ".clap") == 0;
}

std::vector<std::string> clapFiles(const std::string& folder) {
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    // The names are gathered and the folder closed before any recursion, so nested folders don't
    // each hold a handle open. readdir gives no set order, hence the sort.
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        const std::string path = base + name;
        // Tested before the name, so a folder that is itself called "x.clap" is searched rather
        // than listed.
        if (isFolder(path)) {
            const std::vector<std::string> inner = clapFiles(path);
            found.insert(found.end(), inner.begin(), inner.end());
        } else if (isClapPath(name)) {
            found.push_back(path);
        }
    }
    return found;
}

std::shared_ptr<Module> Module::load(const std::string& path, std::string* error,
                                     LoadFailure* failure, const std::string& id) {
    LoadFailure ignored;
    LoadFailure& why = failure ? *failure : ignored;
    // open writes the kind only when it fails, so it has to start as none for a success to read as
    // none.
    why = LoadFailure::none;
    auto fail = [&](LoadFailure kind, const std::string& reason) {
        why = kind;
        if (error) *error = path + ": " + reason;
        return nullptr;
    };
    // A missing path is no folder either, so it goes to open, which reports it as notFound.
    if (!isFolder(path)) {
        auto module = open(path, error, &why);
        if (module && !module->find(id))
            return fail(LoadFailure::noPlugin,
                        id.empty() ? "the factory offers no plug-in" : "no plug-in of id " + id);
        return module;
    }
    // A folder: the first library in it that offers the plug-in.
    for (const std::string& file : clapFiles(path)) {
        LoadFailure one = LoadFailure::none;
        // A file that fails to open is passed over and its reason dropped; if no file fits, the
        // result is notFound whatever went wrong with each. A library without the id is released
        // at the end of its turn, and deinitialised if nobody else holds it.
        auto module = open(file, nullptr, &one);
        if (module && module->find(id)) return module;
    }
    return fail(LoadFailure::notFound, id.empty() ? "no CLAP library in the folder"
                                                  : "no CLAP library in the folder offers " + id);
}

std::shared_ptr<Module> Module::open(const std::string& file, std::string* error,
                                     LoadFailure* failure) {
    auto fail = [&](LoadFailure kind, const std::string& reason) {
        *failure = kind;
        if (error) *error = file + ": " + reason;
        return nullptr;
    };
    struct stat s {};
    if (stat(file.c_str(), &s) != 0) return fail(LoadFailure::notFound, "no such file");
    // Keyed by the real path, so that two spellings or a link to one file meet in the same entry.
    const std::string key = pluginhost::realPath(file);

    std::lock_guard<std::recursive_mutex> lock(registryLock);
    // A new or expired entry locks to null and falls through to loading. A shared module keeps the
    // path it was first opened by.
    if (auto shared = registry()[key].lock()) return shared;
    std::shared_ptr<Module> module(new Module());
    module->path_ = file;
    std::string reason;
    if (!module->library_.open(file, &reason))
        return fail(LoadFailure::cannotLoad, "cannot load: " + reason);
    module->entry_ = static_cast<const clap_plugin_entry_t*>(module->library_.symbol("clap_entry"));
    if (!module->entry_) return fail(LoadFailure::noEntry, "no CLAP entry (clap_entry)");
    // The version is checked before any of the entry's functions is called, since the structure's
    // layout depends on it.
    const clap_version_t v = module->entry_->clap_version;
    if (!clap_version_is_compatible(v) || !module->entry_->init || !module->entry_->deinit ||
        !module->entry_->get_factory)
        return fail(LoadFailure::badVersion, "its entry is of CLAP " + std::to_string(v.major) +
                                                 "." + std::to_string(v.minor) + "." +
                                                 std::to_string(v.revision) +
                                                 ", which this host cannot talk to");
    if (!module->entry_->init(file.c_str()))
        return fail(LoadFailure::refused, "the entry's init failed");
    // Set straight after init succeeds: from here on each failing return destroys the module and
    // so runs deinit, while the returns above must not.
    module->initialised_ = true;
    module->factory_ = static_cast<const clap_plugin_factory_t*>(
        module->entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!module->factory_) return fail(LoadFailure::noFactory, "no plug-in factory");
    const uint32_t count = module->factory_->get_plugin_count(module->factory_);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_plugin_descriptor_t* d =
            module->factory_->get_plugin_descriptor(module->factory_, i);
        // Plug-ins are looked up by id, so one without an id is left out. Positions in
        // descriptors_ can therefore differ from the factory's indices.
        if (!d || !d->id) continue;
        Descriptor out;
        out.clapVersion = d->clap_version;
        out.id = d->id;
        out.name = text(d->name);
        out.vendor = text(d->vendor);
        out.url = text(d->url);
        out.manualUrl = text(d->manual_url);
        out.supportUrl = text(d->support_url);
        out.version = text(d->version);
        out.description = text(d->description);
        // The features are an array of strings ended by a null pointer, and the array itself may
        // be null.
        for (const char* const* f = d->features; f && *f; ++f) out.features.push_back(*f);
        module->descriptors_.push_back(std::move(out));
    }
    // Entered only once complete, so a library that failed part of the way is never shared.
    registry()[key] = module;
    return module;
}

Module::~Module() {
    if (!initialised_) return;
    std::lock_guard<std::recursive_mutex> lock(registryLock);
    // Runs in the destructor's body, before the members are destroyed, so library_ still exists
    // while deinit executes.
    entry_->deinit();
}

// The pointer refers into descriptors_, so it is valid only while the module is held. An empty id
// matches the first descriptor, and gives null when there are none.
const Descriptor* Module::find(const std::string& id) const {
    for (const Descriptor& d : descriptors_)
        if (id.empty() || d.id == id) return &d;
    return nullptr;
}

}  // namespace claphost
