// The one plug-in of the library, as its descriptor tells hosts: src/Identity.h's CLAP id, which
// hosts store in sessions, its name, vendor, version, description and features.
#pragma once

#include "ClapPlugin.h"

namespace clapplugin {

extern const clap_plugin_descriptor_t kDescriptor;

}  // namespace clapplugin
