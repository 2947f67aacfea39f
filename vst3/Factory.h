// The module's factory: who made it, its two classes (the processor and its controller, with the
// ids, names and category of src/Identity.h), and new instances of them. One factory lives as
// long as the module; the references to it are counted for form only.
#pragma once

#include "Vst3Factory.h"

namespace vst3plugin {

vst3::IPluginFactory3* factory();

}  // namespace vst3plugin
