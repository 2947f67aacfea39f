// The module's side of loading: the entry functions a host looks up by name, the factory they
// hand out, the descriptions of the classes it makes and the life cycle every class shares.
#pragma once

#include "Vst3Base.h"

namespace vst3 {

// The host hands each object it creates its context (an object that answers IHostApplication)
// in initialize. An object whose initialize fails is released at once, without a terminate;
// terminate drops every reference the object holds to the host.
class IPluginBase : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

    virtual tresult VST3_CALL initialize(FUnknown* context) = 0;
    virtual tresult VST3_CALL terminate() = 0;
};

// The categories of the two classes of an effect, in PClassInfo::category.
inline constexpr const char* kAudioEffectClass = "Audio Module Class";
inline constexpr const char* kComponentControllerClass = "Component Controller Class";

// Sub-categories in PClassInfo2::subCategories, several joined by '|'.
namespace PlugType {
inline constexpr const char* kFx = "Fx";
inline constexpr const char* kFxFilter = "Fx|Filter";
}  // namespace PlugType

// The interface version these declarations follow, as a class's sdkVersion names it.
inline constexpr const char* kSdkVersionString = "VST 3.7.14";

struct PFactoryInfo {
    enum Sizes : int32_t { kURLSize = 256, kEmailSize = 128, kNameSize = 64 };
    enum FactoryFlags : int32_t {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,       // the host must not cache the class list
        kComponentNonDiscardable = 1 << 3,  // the module stays loaded until the process ends
        kUnicode = 1 << 4,                  // the classes' texts are Unicode
    };

    char vendor[kNameSize];
    char url[kURLSize];
    char email[kEmailSize];
    int32_t flags;
};

// The usual flags of an effect's factory.
inline constexpr int32_t kDefaultFactoryFlags = PFactoryInfo::kUnicode;

struct PClassInfo {
    enum Sizes : int32_t { kCategorySize = 32, kNameSize = 64 };
    enum Cardinality : int32_t { kManyInstances = 0x7FFFFFFF };

    TUID cid;
    int32_t cardinality;
    char category[kCategorySize];
    char name[kNameSize];
};

// Flags of an audio effect's class in PClassInfo2::classFlags.
enum ComponentFlags : uint32_t {
    kDistributable = 1 << 0,        // the processor may run on a remote computer
    kSimpleModeSupported = 1 << 1,  // the class works in the simple I/O mode
};

// PClassInfo's fields followed by the version 2 ones.
struct PClassInfo2 {
    enum Sizes : int32_t { kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128 };

    TUID cid;
    int32_t cardinality;
    char category[PClassInfo::kCategorySize];
    char name[PClassInfo::kNameSize];
    uint32_t classFlags;
    char subCategories[kSubCategoriesSize];
    char vendor[kVendorSize];
    char version[kVersionSize];  // "major.minor.sub.build"
    char sdkVersion[kVersionSize];
};

// PClassInfo2 with the texts a user reads in UTF-16; the category and sub-categories stay ASCII.
struct PClassInfoW {
    enum Sizes : int32_t { kVendorSize = 64, kVersionSize = 64, kSubCategoriesSize = 128 };

    TUID cid;
    int32_t cardinality;
    char category[PClassInfo::kCategorySize];
    TChar name[PClassInfo::kNameSize];
    uint32_t classFlags;
    char subCategories[kSubCategoriesSize];
    TChar vendor[kVendorSize];
    TChar version[kVersionSize];
    TChar sdkVersion[kVersionSize];
};

// Describes the module's classes and makes instances of them. createInstance takes the class id
// and the interface id as their 16 bytes, and hands the new object out with one reference.
class IPluginFactory : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

    virtual tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t VST3_CALL countClasses() = 0;
    virtual tresult VST3_CALL getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult VST3_CALL createInstance(FIDString cid, FIDString interfaceId, void** obj) = 0;
};

class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

    virtual tresult VST3_CALL getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

    virtual tresult VST3_CALL getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    // The host's context for the factory itself, on Linux the way to the host's run loop.
    virtual tresult VST3_CALL setHostContext(FUnknown* context) = 0;
};

// The functions a module exports with C names. GetPluginFactory hands the factory out with a
// reference for the caller, who releases it. On Linux the host calls ModuleEntry with the handle
// dlopen gave it before anything else and ModuleExit last, before dlclose; on Windows the two
// are InitDll and ExitDll, and a module may leave them out. The four answer true on success.
using GetFactoryProc = IPluginFactory*(VST3_CALL*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();
using InitDllProc = bool (*)();
using ExitDllProc = bool (*)();

inline constexpr const char* kGetFactoryProcName = "GetPluginFactory";
inline constexpr const char* kModuleEntryName = "ModuleEntry";
inline constexpr const char* kModuleExitName = "ModuleExit";
inline constexpr const char* kInitDllName = "InitDll";
inline constexpr const char* kExitDllName = "ExitDll";

}  // namespace vst3
