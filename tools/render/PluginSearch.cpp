#include "PluginSearch.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Failure.h"

namespace render {

namespace {

constexpr const char* kPluginFile = "brakvane.so";

std::string parentOf(const std::string& folder) {
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The folder of the running program, with its links resolved.
std::string toolFolder() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    return parentOf(std::string(self, static_cast<size_t>(n)));
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME")) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

bool isFile(const std::string& path) {
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

}  // namespace

std::vector<std::string> pluginFolders(const std::string& tool, const std::string& home,
                                       const std::string& lxvstPath) {
    std::vector<std::string> folders;
    auto add = [&](const std::string& f) {
        if (!f.empty() && std::find(folders.begin(), folders.end(), f) == folders.end())
            folders.push_back(f);
    };
    add(tool);
    add(joined(parentOf(tool), "lib/vst"));
    if (!home.empty()) add(joined(home, ".vst"));
    for (size_t from = 0; from <= lxvstPath.size();) {
        const size_t colon = std::min(lxvstPath.find(':', from), lxvstPath.size());
        add(lxvstPath.substr(from, colon - from));
        from = colon + 1;
    }
    add("/usr/local/lib/vst");
    add("/usr/lib/vst");
    return folders;
}

std::string defaultPluginPath() {
    const char* lxvst = std::getenv("LXVST_PATH");
    const std::vector<std::string> folders =
        pluginFolders(toolFolder(), homeFolder(), lxvst ? lxvst : "");
    std::string looked;
    for (const std::string& folder : folders) {
        const std::string path = joined(folder, kPluginFile);
        if (isFile(path)) return path;
        looked += "\n  " + folder;
    }
    throw Failure(kExitPluginLoad, std::string("no ") + kPluginFile +
                                       " found (give its path with --plugin); looked in:" + looked);
}

}  // namespace render
