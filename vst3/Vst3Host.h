// The host's services to both components: its application object, the messages it makes, and
// the connection points through which processor and controller talk, directly or through a proxy
// of the host's.
#pragma once

#include "Vst3Base.h"

namespace vst3 {

// Values under ASCII names. getString's size is in bytes, not characters.
class IAttributeList : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);

    using AttrID = const char*;

    virtual tresult VST3_CALL setInt(AttrID id, int64_t value) = 0;
    virtual tresult VST3_CALL getInt(AttrID id, int64_t& value) = 0;
    virtual tresult VST3_CALL setFloat(AttrID id, double value) = 0;
    virtual tresult VST3_CALL getFloat(AttrID id, double& value) = 0;
    virtual tresult VST3_CALL setString(AttrID id, const TChar* string) = 0;
    virtual tresult VST3_CALL getString(AttrID id, TChar* string, uint32_t sizeInBytes) = 0;
    virtual tresult VST3_CALL setBinary(AttrID id, const void* data, uint32_t sizeInBytes) = 0;
    virtual tresult VST3_CALL getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) = 0;
};

// A message between the components: an id and its attributes. Made by the host
// (IHostApplication::createInstance with IMessage's id as both class and interface).
class IMessage : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

    virtual FIDString VST3_CALL getMessageID() = 0;
    virtual void VST3_CALL setMessageID(FIDString id) = 0;
    virtual IAttributeList* VST3_CALL getAttributes() = 0;
};

// Implemented by both components; notify delivers a message the other side sent.
class IConnectionPoint : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

    virtual tresult VST3_CALL connect(IConnectionPoint* other) = 0;
    virtual tresult VST3_CALL disconnect(IConnectionPoint* other) = 0;
    virtual tresult VST3_CALL notify(IMessage* message) = 0;
};

// The context the host hands to IPluginBase::initialize.
class IHostApplication : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

    virtual tresult VST3_CALL getName(String128 name) = 0;
    virtual tresult VST3_CALL createInstance(TUID cid, TUID interfaceId, void** obj) = 0;
};

}  // namespace vst3
