// The VST 3 module holds in one binary the effect the user hears (the processor's) and effects
// that only show values (the controller's, the view's). Only an effect created within a
// HeardEffect's life on that thread gets the platform's place for its dump file; the others get
// none, as the LV2 UI's effect does (src/DumpFile_none.cpp), and leave the heard one's file alone.
#pragma once

namespace vst3plugin {

class HeardEffect {
public:
    HeardEffect();
    ~HeardEffect();
    HeardEffect(const HeardEffect&) = delete;
    HeardEffect& operator=(const HeardEffect&) = delete;
};

}  // namespace vst3plugin
