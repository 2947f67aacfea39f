#include "MyVstMain.h"

#include <atomic>
#include <new>

#include "MyVst.h"

void* hInstance = nullptr;

namespace {
std::atomic<MyVst*> effect{
    nullptr};  // the effect created last; hosts may create on several threads
}

extern "C" AEffect* main_plugin(audioMasterCallback audioMaster) {
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    MyVst* created = nullptr;
    try {
        created = new (std::nothrow) MyVst(audioMaster);
    } catch (...) {
        created = nullptr;
    }
    if (created && !created->isUsable()) {
        delete created;
        created = nullptr;
    }
    effect.store(created);
    return created ? created->getAeffect() : nullptr;
}
