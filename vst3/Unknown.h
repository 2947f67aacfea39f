// What every object of the module shares: its count of references and its answer to
// queryInterface for the interfaces it hands out.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "Vst3Base.h"
#include "Vst3Factory.h"

namespace vst3plugin {

// One reference from the start, held by whoever created the object.
class RefCount {
public:
    uint32_t add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // What remains; the object deletes itself at zero.
    uint32_t drop() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<uint32_t> count_{1};
};

// Hands out object as the interface I, reached through its base Via, with a reference added,
// when iid is I's.
template <class I, class Via = I, class Object>
bool offer(const vst3::TUID iid, Object* object, void** obj) {
    if (!vst3::sameUid(iid, I::iid.bytes)) return false;
    I* interface = static_cast<Via*>(object);
    interface->addRef();
    *obj = interface;
    return true;
}

// queryInterface's answer once the offers are made.
inline vst3::tresult offered(bool found, void** obj) {
    if (found) return vst3::kResultOk;
    *obj = nullptr;
    return vst3::kNoInterface;
}

// The FUnknown of the effect's two parts, the processor and the controller: it hands out the
// interfaces First and Rest, First (an IPluginBase) also as FUnknown and IPluginBase, and deletes
// itself with its last reference.
template <class First, class... Rest>
class EffectPart : public First, public Rest... {
    static_assert(std::is_base_of_v<vst3::IPluginBase, First>);

public:
    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        return offered(offer<vst3::FUnknown, First>(iid, this, obj) ||
                           offer<vst3::IPluginBase, First>(iid, this, obj) ||
                           offer<First>(iid, this, obj) || (offer<Rest>(iid, this, obj) || ...),
                       obj);
    }
    uint32_t VST3_CALL addRef() override { return refs_.add(); }
    uint32_t VST3_CALL release() override;

protected:
    EffectPart() = default;
    virtual ~EffectPart() = default;

private:
    RefCount refs_;
};

template <class First, class... Rest>
uint32_t EffectPart<First, Rest...>::release() {
    const uint32_t left = refs_.drop();
    if (left == 0) delete this;
    return left;
}

// Drops a reference of the host's and forgets it.
template <class I>
void releaseHost(I*& pointer) {
    if (pointer) pointer->release();
    pointer = nullptr;
}

}  // namespace vst3plugin
