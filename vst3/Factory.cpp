#include "Factory.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "ClassIds.h"
#include "Controller.h"
#include "Identity.h"
#include "Processor.h"
#include "Text.h"
#include "Unknown.h"

namespace vst3plugin {

using namespace vst3;

namespace {

struct ClassRow {
    const Uid* cid;
    const char* category;
    const char* name;
    const char* subCategories;
};
// clang-format off
const ClassRow kClasses[] = {
    {&kProcessorClass,  identity::kVst3Category,  identity::kEffectName,     identity::kVst3Subcategories},
    {&kControllerClass, kComponentControllerClass, "filter Controller",     ""},
};
// clang-format on
constexpr int32_t kClassCount = sizeof kClasses / sizeof kClasses[0];

// The processor and the controller talk through the host alone, so the processor may run
// elsewhere.
uint32_t classFlags(const ClassRow& row) {
    return row.cid == &kProcessorClass ? static_cast<uint32_t>(kDistributable) : 0u;
}

// A text into a field of a class's info, in the field's own kind of text.
void put(const char* text, char* field, size_t size) { copyText(text, field, size); }
void put(const char* text, TChar* field, size_t size) { toUtf16(text, field, size); }

// The class at index as PClassInfo, PClassInfo2 or PClassInfoW describe it.
template <class Info>
tresult describe(int32_t index, Info* info) {
    if (!info || index < 0 || index >= kClassCount) return kInvalidArgument;
    const ClassRow& row = kClasses[index];
    *info = Info{};
    std::memcpy(info->cid, row.cid->bytes, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copyText(row.category, info->category, PClassInfo::kCategorySize);
    put(row.name, info->name, PClassInfo::kNameSize);
    if constexpr (!std::is_same_v<Info, PClassInfo>) {
        info->classFlags = classFlags(row);
        copyText(row.subCategories, info->subCategories, Info::kSubCategoriesSize);
        put(identity::kVendor, info->vendor, Info::kVendorSize);
        put(identity::kVersion, info->version, Info::kVersionSize);
        put(kSdkVersionString, info->sdkVersion, Info::kVersionSize);
    }
    return kResultOk;
}

// A new object with its one reference, as the interface asked for; the creator's reference goes.
template <class Object>
tresult create(FIDString interfaceId, void** obj) {
    auto* object = new (std::nothrow) Object();
    if (!object) return kOutOfMemory;
    const tresult result = object->queryInterface(interfaceId, obj);
    object->release();
    return result;
}

class Factory final : public IPluginFactory3 {
public:
    tresult VST3_CALL queryInterface(const TUID iid, void** obj) override {
        return offered(offer<FUnknown>(iid, this, obj) || offer<IPluginFactory>(iid, this, obj) ||
                           offer<IPluginFactory2>(iid, this, obj) ||
                           offer<IPluginFactory3>(iid, this, obj),
                       obj);
    }
    uint32_t VST3_CALL addRef() override { return refs_.add(); }
    uint32_t VST3_CALL release() override { return refs_.drop(); }

    tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) override {
        if (!info) return kInvalidArgument;
        *info = PFactoryInfo{};
        copyText(identity::kVendor, info->vendor, PFactoryInfo::kNameSize);
        info->flags = kDefaultFactoryFlags;
        return kResultOk;
    }
    int32_t VST3_CALL countClasses() override { return kClassCount; }
    tresult VST3_CALL getClassInfo(int32_t index, PClassInfo* info) override {
        return describe(index, info);
    }
    tresult VST3_CALL getClassInfo2(int32_t index, PClassInfo2* info) override {
        return describe(index, info);
    }
    tresult VST3_CALL getClassInfoUnicode(int32_t index, PClassInfoW* info) override {
        return describe(index, info);
    }
    tresult VST3_CALL createInstance(FIDString cid, FIDString interfaceId, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        if (!cid || !interfaceId) return kInvalidArgument;
        try {
            if (sameUid(cid, kProcessorClass.bytes)) return create<Processor>(interfaceId, obj);
            if (sameUid(cid, kControllerClass.bytes)) return create<Controller>(interfaceId, obj);
        } catch (...) {
            return kOutOfMemory;  // no exception crosses into the host
        }
        return kNoInterface;
    }
    // The factory needs nothing of the host: the views find the run loop through their frames.
    tresult VST3_CALL setHostContext(FUnknown*) override { return kResultOk; }

private:
    RefCount refs_;
};

}  // namespace

IPluginFactory3* factory() {
    static Factory theFactory;
    return &theFactory;
}

}  // namespace vst3plugin
