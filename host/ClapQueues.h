// What a CLAP host hands a plug-in and takes back: event lists with room made once (nothing
// allocated while processing), the state's streams over bytes of ours, and the transport of a
// block as the VST 2 host's time information gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ClapAbi.h"
#include "aeffectx.h"

namespace claphost {

// round(factor * x) in the interface's fixed-point units, held to the range of the type; 0 for a
// number that is none.
int64_t fixedPoint(double x);

// The transport at a block's first frame, field by field from the time information: beats are
// quarter notes, the song's seconds its sample position over the rate; the bar number counts bars
// of the time signature (4/4 when it has none) from the song's start.
clap_event_transport_t transportOf(const VstTimeInfo& time);

// Events copied into room of our own, each at an 8-byte boundary. As the host's input list it
// hands them out by index; as the output list the plug-in pushes into, it keeps them as pushed.
class EventList {
public:
    explicit EventList(size_t bytes = 1 << 16, size_t events = 4096);
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Placed after every event of its time or earlier, so the list stays in time order (an event
    // of the same time comes after those added before it). False when there is no room, or the
    // size in its header is smaller than a header.
    bool add(const clap_event_header_t& event);
    // At the end whatever its time: a host that breaks the order on purpose.
    bool append(const clap_event_header_t& event);

    // The common events, at frame time of the next block.
    bool paramValue(clap_id id, double value, uint32_t time = 0, void* cookie = nullptr);
    bool paramMod(clap_id id, double amount, uint32_t time = 0, void* cookie = nullptr);
    bool note(uint16_t type, int16_t key, int16_t channel, double velocity, uint32_t time,
              int16_t port = 0, int32_t noteId = -1);
    bool midi(uint8_t status, uint8_t data1, uint8_t data2, uint32_t time, uint16_t port = 0);
    bool transport(const clap_event_transport_t& transport, uint32_t time);

    size_t size() const { return order_.size(); }
    bool empty() const { return order_.empty(); }
    const clap_event_header_t* at(size_t index) const;
    void clear();

    // Each parameter value, gesture begin and gesture end, in order: what a plug-in sent.
    struct ParamEvent {
        uint16_t type;
        clap_id id;
        double value;  // 0 for a gesture
        uint32_t time;
    };
    std::vector<ParamEvent> paramEvents() const;

    const clap_input_events_t* input() const { return &input_; }
    const clap_output_events_t* output() const { return &output_; }

private:
    // Room for the event at the end of the bytes, its offset; false when there is none.
    bool store(const clap_event_header_t& event, uint32_t* offset);

    std::vector<uint64_t> room_;
    size_t used_ = 0;              // in 8-byte words
    std::vector<uint32_t> order_;  // the events' offsets, in the list's order
    size_t capacity_;
    clap_input_events_t input_;
    clap_output_events_t output_;
};

// How a stream of ours moves bytes: at most perCall of them a call (0: as many as asked), and an
// error (-1) once errorAfter bytes have moved (-1: never).
struct StreamShape {
    uint64_t perCall = 0;
    int64_t errorAfter = -1;
};

class InputStream {
public:
    explicit InputStream(std::vector<uint8_t> bytes, StreamShape shape = {});
    const clap_istream_t* stream() const { return &stream_; }
    size_t calls() const { return calls_; }  // reads the plug-in made
    size_t position() const { return position_; }

private:
    std::vector<uint8_t> bytes_;
    StreamShape shape_;
    size_t position_ = 0, calls_ = 0;
    clap_istream_t stream_;
};

class OutputStream {
public:
    explicit OutputStream(StreamShape shape = {});
    const clap_ostream_t* stream() const { return &stream_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t calls() const { return calls_; }

private:
    std::vector<uint8_t> bytes_;
    StreamShape shape_;
    size_t calls_ = 0;
    clap_ostream_t stream_;
};

}  // namespace claphost
