// The host's own objects of the VST 3 interface: the reference counting every one of them shares,
// a reference that releases itself, the memory stream states travel in, the parameter changes and
// event lists of a process call, and the messages and attribute lists the components send each
// other. The lists are sized once, before processing: filling and reading them allocates nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Vst3Base.h"
#include "Vst3Events.h"
#include "Vst3Host.h"

namespace vst3host {

// A reference to an object across the boundary: released when it goes. adopt takes over the
// reference the caller was handed; share adds one of its own.
template <typename T>
class Ref {
public:
    Ref() = default;
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    static Ref share(T* p) {
        if (p) p->addRef();
        return adopt(p);
    }
    Ref(const Ref& other) : p_(other.p_) {
        if (p_) p_->addRef();
    }
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref other) {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() { reset(); }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// The interface I of an object, with a reference of its own; empty when the object has none.
template <typename I>
Ref<I> query(vst3::FUnknown* object) {
    void* p = nullptr;
    if (!object || object->queryInterface(I::iid.bytes, &p) != vst3::kResultOk || !p)
        return Ref<I>();
    return Ref<I>::adopt(static_cast<I*>(p));
}

// How a host object's references end. A shared one, handed to the plug-in to keep (the context,
// the handler, a message), is on the heap and deletes itself with its last reference. An owned one
// (a stream, a list of one call) is the host's member and outlives every call it is handed to:
// its count is kept, only to be checked, and never deletes it.
enum class Lifetime { shared, owned };

// The counting and queryInterface of a host object for each of its interfaces; FUnknown answers
// with the first.
template <Lifetime lifetime, typename First, typename... Rest>
class HostObject : public First, public Rest... {
public:
    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override {
        if (!obj) return vst3::kInvalidArgument;
        void* found = nullptr;
        if (vst3::sameUid(iid, vst3::FUnknown::iid.bytes)) found = static_cast<First*>(this);
        offer<First>(iid, &found);
        (offer<Rest>(iid, &found), ...);
        *obj = found;
        if (!found) return vst3::kNoInterface;
        addRef();
        return vst3::kResultOk;
    }
    uint32_t VST3_CALL addRef() override { return ++count_; }
    uint32_t VST3_CALL release() override {
        const uint32_t left = --count_;
        if constexpr (lifetime == Lifetime::shared)
            if (left == 0) delete this;
        return left;
    }
    // The references held, the host's own included.
    uint32_t references() const { return count_; }

protected:
    HostObject() = default;
    HostObject(const HostObject&) : count_(1) {}
    virtual ~HostObject() = default;

private:
    template <typename I>
    void offer(const vst3::TUID iid, void** found) {
        if (!*found && vst3::sameUid(iid, I::iid.bytes)) *found = static_cast<I*>(this);
    }

    std::atomic<uint32_t> count_{1};
};

// A stream over bytes in memory, readable and writable from one position, as a state is saved
// into and restored from.
class MemoryStream : public HostObject<Lifetime::owned, vst3::IBStream, vst3::ISizeableStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    vst3::tresult VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
    vst3::tresult VST3_CALL write(void* buffer, int32_t numBytes,
                                  int32_t* numBytesWritten) override;
    vst3::tresult VST3_CALL seek(int64_t pos, int32_t mode, int64_t* result) override;
    vst3::tresult VST3_CALL tell(int64_t* pos) override;
    vst3::tresult VST3_CALL getStreamSize(int64_t& size) override;
    vst3::tresult VST3_CALL setStreamSize(int64_t size) override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void rewind() { position_ = 0; }

private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

// One parameter's points within a block, in the order of their offsets; a second point at the
// same offset replaces the first. Room for a fixed number of points.
class ParamValueQueue : public HostObject<Lifetime::owned, vst3::IParamValueQueue> {
public:
    explicit ParamValueQueue(int32_t capacity = 0) { points_.reserve(capacity); }
    ParamValueQueue(const ParamValueQueue& other);

    vst3::ParamID VST3_CALL getParameterId() override { return id_; }
    int32_t VST3_CALL getPointCount() override { return static_cast<int32_t>(points_.size()); }
    vst3::tresult VST3_CALL getPoint(int32_t index, int32_t& sampleOffset,
                                     vst3::ParamValue& value) override;
    vst3::tresult VST3_CALL addPoint(int32_t sampleOffset, vst3::ParamValue value,
                                     int32_t& index) override;

    void reset(vst3::ParamID id) {
        id_ = id;
        points_.clear();
    }

private:
    vst3::ParamID id_ = vst3::kNoParamId;
    std::vector<std::pair<int32_t, vst3::ParamValue>> points_;
};

// The changes of one block: a queue for each parameter that changes, room for a fixed number of
// parameters and of points for each.
class ParameterChanges : public HostObject<Lifetime::owned, vst3::IParameterChanges> {
public:
    ParameterChanges(int32_t parameters, int32_t points);

    int32_t VST3_CALL getParameterCount() override { return used_; }
    vst3::IParamValueQueue* VST3_CALL getParameterData(int32_t index) override;
    vst3::IParamValueQueue* VST3_CALL addParameterData(const vst3::ParamID& id,
                                                       int32_t& index) override;

    // A point for the parameter; false when there is no room for it.
    bool add(vst3::ParamID id, int32_t offset, vst3::ParamValue value);
    void clear() { used_ = 0; }

private:
    std::vector<ParamValueQueue> queues_;
    int32_t used_ = 0;
};

// The events of one block, room for a fixed number.
class EventList : public HostObject<Lifetime::owned, vst3::IEventList> {
public:
    explicit EventList(int32_t capacity) { events_.reserve(capacity); }

    int32_t VST3_CALL getEventCount() override { return static_cast<int32_t>(events_.size()); }
    vst3::tresult VST3_CALL getEvent(int32_t index, vst3::Event& e) override;
    vst3::tresult VST3_CALL addEvent(vst3::Event& e) override;

    void clear() { events_.clear(); }

private:
    std::vector<vst3::Event> events_;
};

// The controller's edits on their way to the processor: pushed on the user interface's thread,
// taken on the audio thread, without a lock or an allocation on either side. An edit that finds
// the queue full is dropped, as a host drops automation it has no room for.
class EditQueue {
public:
    bool push(vst3::ParamID id, vst3::ParamValue value) {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == kCapacity) return false;
        edits_[head % kCapacity] = {id, value};
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    bool pop(vst3::ParamID* id, vst3::ParamValue* value) {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        *id = edits_[tail % kCapacity].first;
        *value = edits_[tail % kCapacity].second;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    static constexpr uint32_t kCapacity = 1024;
    std::pair<vst3::ParamID, vst3::ParamValue> edits_[kCapacity];
    std::atomic<uint32_t> head_{0}, tail_{0};
};

// Values under names, for a message.
class AttributeList : public HostObject<Lifetime::shared, vst3::IAttributeList> {
public:
    vst3::tresult VST3_CALL setInt(AttrID id, int64_t value) override;
    vst3::tresult VST3_CALL getInt(AttrID id, int64_t& value) override;
    vst3::tresult VST3_CALL setFloat(AttrID id, double value) override;
    vst3::tresult VST3_CALL getFloat(AttrID id, double& value) override;
    vst3::tresult VST3_CALL setString(AttrID id, const vst3::TChar* string) override;
    vst3::tresult VST3_CALL getString(AttrID id, vst3::TChar* string,
                                      uint32_t sizeInBytes) override;
    vst3::tresult VST3_CALL setBinary(AttrID id, const void* data, uint32_t sizeInBytes) override;
    vst3::tresult VST3_CALL getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) override;

private:
    enum class Kind { integer, floating, string, binary };
    struct Value {
        Kind kind;
        int64_t integer = 0;
        double floating = 0.0;
        std::u16string string;
        std::vector<uint8_t> binary;
    };
    Value* find(AttrID id, Kind kind);
    vst3::tresult put(AttrID id, Value value);
    // The field of the value of that kind under id into out.
    template <typename T>
    vst3::tresult take(AttrID id, Kind kind, T Value::*field, T& out);
    std::map<std::string, Value> values_;
};

class Message : public HostObject<Lifetime::shared, vst3::IMessage> {
public:
    Message() : attributes_(new AttributeList) {}
    ~Message() override { attributes_->release(); }

    vst3::FIDString VST3_CALL getMessageID() override { return id_.c_str(); }
    void VST3_CALL setMessageID(vst3::FIDString id) override { id_ = id ? id : ""; }
    vst3::IAttributeList* VST3_CALL getAttributes() override { return attributes_; }

private:
    std::string id_;
    AttributeList* attributes_;
};

// Texts across the boundary: UTF-16 of at most size characters, zero-terminated, to UTF-8 and
// back. Unpaired surrogates become U+FFFD.
std::string toUtf8(const vst3::TChar* text, size_t size);
void toUtf16(const std::string& text, vst3::TChar* out, size_t size);

}  // namespace vst3host
