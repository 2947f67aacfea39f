#include "Vst3Objects.h"

#include <algorithm>
#include <cstring>

namespace vst3host {

using namespace vst3;

tresult MemoryStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    const int64_t size = static_cast<int64_t>(bytes_.size());
    const int64_t n = std::clamp<int64_t>(size - position_, 0, numBytes);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    if (numBytesRead) *numBytesRead = static_cast<int32_t>(n);
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (numBytes < 0 || (!buffer && numBytes > 0)) return kInvalidArgument;
    const size_t end = static_cast<size_t>(position_) + static_cast<size_t>(numBytes);
    if (end > bytes_.size()) bytes_.resize(end);
    if (numBytes > 0) std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(numBytes));
    position_ = static_cast<int64_t>(end);
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64_t pos, int32_t mode, int64_t* result) {
    int64_t base = 0;
    switch (mode) {
        case IBStream::kIBSeekSet: base = 0; break;
        case IBStream::kIBSeekCur: base = position_; break;
        case IBStream::kIBSeekEnd: base = static_cast<int64_t>(bytes_.size()); break;
        default: return kInvalidArgument;
    }
    // Past the end is allowed, as in a file: a read there gives nothing, a write fills the gap.
    if (pos < -base) return kInvalidArgument;
    position_ = base + pos;
    if (result) *result = position_;
    return kResultOk;
}

tresult MemoryStream::tell(int64_t* pos) {
    if (!pos) return kInvalidArgument;
    *pos = position_;
    return kResultOk;
}

tresult MemoryStream::getStreamSize(int64_t& size) {
    size = static_cast<int64_t>(bytes_.size());
    return kResultOk;
}

tresult MemoryStream::setStreamSize(int64_t size) {
    if (size < 0) return kInvalidArgument;
    bytes_.resize(static_cast<size_t>(size));
    return kResultOk;
}

ParamValueQueue::ParamValueQueue(const ParamValueQueue& other) : HostObject(other), id_(other.id_) {
    points_.reserve(other.points_.capacity());
    points_ = other.points_;
}

tresult ParamValueQueue::getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    sampleOffset = points_[index].first;
    value = points_[index].second;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) {
    auto at =
        std::lower_bound(points_.begin(), points_.end(), sampleOffset,
                         [](const auto& point, int32_t offset) { return point.first < offset; });
    if (at != points_.end() && at->first == sampleOffset) {
        at->second = value;
    } else {
        if (points_.size() == points_.capacity()) return kResultFalse;  // never grows while playing
        at = points_.insert(at, {sampleOffset, value});
    }
    index = static_cast<int32_t>(at - points_.begin());
    return kResultOk;
}

ParameterChanges::ParameterChanges(int32_t parameters, int32_t points) {
    queues_.reserve(parameters);
    for (int32_t i = 0; i < parameters; ++i) queues_.emplace_back(points);
}

IParamValueQueue* ParameterChanges::getParameterData(int32_t index) {
    return index >= 0 && index < used_ ? &queues_[index] : nullptr;
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32_t& index) {
    for (int32_t i = 0; i < used_; ++i)
        if (queues_[i].getParameterId() == id) {
            index = i;
            return &queues_[i];
        }
    if (used_ == static_cast<int32_t>(queues_.size())) return nullptr;
    queues_[used_].reset(id);
    index = used_;
    return &queues_[used_++];
}

bool ParameterChanges::add(ParamID id, int32_t offset, ParamValue value) {
    int32_t index = 0;
    IParamValueQueue* queue = addParameterData(id, index);
    return queue && queue->addPoint(offset, value, index) == kResultOk;
}

tresult EventList::getEvent(int32_t index, Event& e) {
    if (index < 0 || index >= getEventCount()) return kInvalidArgument;
    e = events_[index];
    return kResultOk;
}

tresult EventList::addEvent(Event& e) {
    if (events_.size() == events_.capacity()) return kResultFalse;
    events_.push_back(e);
    return kResultOk;
}

AttributeList::Value* AttributeList::find(AttrID id, Kind kind) {
    if (!id) return nullptr;
    auto at = values_.find(id);
    return at != values_.end() && at->second.kind == kind ? &at->second : nullptr;
}

tresult AttributeList::put(AttrID id, Value value) {
    if (!id) return kInvalidArgument;
    values_[id] = std::move(value);
    return kResultOk;
}

template <typename T>
tresult AttributeList::take(AttrID id, Kind kind, T Value::*field, T& out) {
    const Value* v = find(id, kind);
    if (!v) return kResultFalse;
    out = v->*field;
    return kResultOk;
}

tresult AttributeList::setInt(AttrID id, int64_t value) {
    return put(id, Value{Kind::integer, value, 0.0, {}, {}});
}

tresult AttributeList::getInt(AttrID id, int64_t& value) {
    return take(id, Kind::integer, &Value::integer, value);
}

tresult AttributeList::setFloat(AttrID id, double value) {
    return put(id, Value{Kind::floating, 0, value, {}, {}});
}

tresult AttributeList::getFloat(AttrID id, double& value) {
    return take(id, Kind::floating, &Value::floating, value);
}

tresult AttributeList::setString(AttrID id, const TChar* string) {
    if (!string) return kInvalidArgument;
    return put(id, Value{Kind::string, 0, 0.0, std::u16string(string), {}});
}

tresult AttributeList::getString(AttrID id, TChar* string, uint32_t sizeInBytes) {
    const Value* v = find(id, Kind::string);
    const size_t room = sizeInBytes / sizeof(TChar);
    if (!v || !string || room == 0) return kResultFalse;
    const size_t n = std::min(v->string.size(), room - 1);
    std::copy_n(v->string.data(), n, string);
    string[n] = 0;
    return kResultOk;
}

tresult AttributeList::setBinary(AttrID id, const void* data, uint32_t sizeInBytes) {
    if (!data && sizeInBytes > 0) return kInvalidArgument;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return put(id,
               Value{Kind::binary, 0, 0.0, {}, std::vector<uint8_t>(bytes, bytes + sizeInBytes)});
}

tresult AttributeList::getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) {
    const Value* v = find(id, Kind::binary);
    if (!v) return kResultFalse;
    data = v->binary.data();
    sizeInBytes = static_cast<uint32_t>(v->binary.size());
    return kResultOk;
}

std::string toUtf8(const TChar* text, size_t size) {
    std::string out;
    for (size_t i = 0; i < size && text[i]; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < size && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void toUtf16(const std::string& text, TChar* out, size_t size) {
    if (size == 0) return;
    size_t n = 0;
    for (size_t i = 0; i < text.size() && n + 1 < size;) {
        const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
        uint32_t c = byte(i);
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (c >= 0x80 && (c < 0xC2 || c > 0xF4 || i + length > text.size())) {
            c = 0xFFFD;
            length = 1;
        } else if (length > 1) {
            c &= 0x3F >> (length - 1);
            for (size_t k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
        }
        i += length;
        if (c >= 0x10000) {
            if (n + 2 >= size) break;
            out[n++] = static_cast<TChar>(0xD800 + ((c - 0x10000) >> 10));
            out[n++] = static_cast<TChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out[n++] = static_cast<TChar>(c);
        }
    }
    out[n] = 0;
}

}  // namespace vst3host
