// Where the renderer finds our plug-in when --plugin names none: the folders a user or a package
// puts it in, relative to an installed tool first, as hosts search them.
#pragma once

#include <string>
#include <vector>

namespace render {

// In this order: toolFolder itself, toolFolder/../lib/vst, home/.vst, each folder of lxvstPath
// (colon-separated), /usr/local/lib/vst, /usr/lib/vst; each folder once. An empty home or
// lxvstPath adds nothing.
std::vector<std::string> pluginFolders(const std::string& toolFolder, const std::string& home,
                                       const std::string& lxvstPath);

// The first brakvane.so in pluginFolders() for the running program, HOME and LXVST_PATH.
// Throws Failure(kExitPluginLoad) naming every folder it looked in when there is none.
std::string defaultPluginPath();

}  // namespace render
