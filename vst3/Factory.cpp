#include "Factory.h"

#include <cstring>
#include <new>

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

template <class Info>
void fillCommon(const ClassRow& row, Info* info) {
    std::memcpy(info->cid, row.cid->bytes, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copyText(row.category, info->category, PClassInfo::kCategorySize);
}

// The processor and the controller talk through the host alone, so the processor may run
// elsewhere.
uint32_t classFlags(const ClassRow& row) {
    return row.cid == &kProcessorClass ? static_cast<uint32_t>(kDistributable) : 0u;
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
        if (!info || index < 0 || index >= kClassCount) return kInvalidArgument;
        *info = PClassInfo{};
        fillCommon(kClasses[index], info);
        copyText(kClasses[index].name, info->name, PClassInfo::kNameSize);
        return kResultOk;
    }
    tresult VST3_CALL getClassInfo2(int32_t index, PClassInfo2* info) override {
        if (!info || index < 0 || index >= kClassCount) return kInvalidArgument;
        const ClassRow& row = kClasses[index];
        *info = PClassInfo2{};
        fillCommon(row, info);
        copyText(row.name, info->name, PClassInfo::kNameSize);
        info->classFlags = classFlags(row);
        copyText(row.subCategories, info->subCategories, PClassInfo2::kSubCategoriesSize);
        copyText(identity::kVendor, info->vendor, PClassInfo2::kVendorSize);
        copyText(identity::kVersion, info->version, PClassInfo2::kVersionSize);
        copyText(kSdkVersionString, info->sdkVersion, PClassInfo2::kVersionSize);
        return kResultOk;
    }
    tresult VST3_CALL getClassInfoUnicode(int32_t index, PClassInfoW* info) override {
        if (!info || index < 0 || index >= kClassCount) return kInvalidArgument;
        const ClassRow& row = kClasses[index];
        *info = PClassInfoW{};
        fillCommon(row, info);
        toUtf16(row.name, info->name, PClassInfo::kNameSize);
        info->classFlags = classFlags(row);
        copyText(row.subCategories, info->subCategories, PClassInfoW::kSubCategoriesSize);
        toUtf16(identity::kVendor, info->vendor, PClassInfoW::kVendorSize);
        toUtf16(identity::kVersion, info->version, PClassInfoW::kVersionSize);
        toUtf16(kSdkVersionString, info->sdkVersion, PClassInfoW::kVersionSize);
        return kResultOk;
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
