// A plug-in module of another format may hold in one binary the effect the user hears beside
// effects that only show values (VST 3's processor and its controller's and view's effects, CLAP's
// plug-in and its texts' and editor's effects). Only an effect created within a HeardEffect's life
// on that thread gets the platform's place for its dump file; the others get none, as the LV2 UI's
// effect does (src/DumpFile_none.cpp), and leave the heard one's file alone. A module that links
// adapterheard gets the gate (adapter/CMakeLists.txt).
#pragma once

namespace adapter {

class HeardEffect {
public:
    HeardEffect();
    ~HeardEffect();
    HeardEffect(const HeardEffect&) = delete;
    HeardEffect& operator=(const HeardEffect&) = delete;
};

}  // namespace adapter
