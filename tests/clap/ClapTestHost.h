// The host's side of CLAP for the tests, on our own declarations: the built brakvane.clap opened
// as a host opens it (dlopen, clap_entry, its init and factories), an instance made by the plug-in
// factory with a clap_host of the test's that records what the plug-in asks of it, and what a
// host hands over: the host library's event lists and streams, and timers and file descriptors
// that the test's main loop runs by hand. The test's thread is the host's main thread and its audio
// thread alike, unless a test runs the audio thread itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ClapAbi.h"
#include "ClapQueues.h"
#include "Library.h"

namespace claptest {

// The events of one block in the host library's list, handed to the plug-in in time order (in
// the order they were added, where a test adds them so); a failure of the test where there is no
// room for one.
class InputEvents : public claphost::EventList {
public:
    void param(uint32_t time, clap_id id, double value);
    void note(uint32_t time, bool on, int16_t channel, int16_t key, double velocity,
              int16_t port = 0);
    void midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2, uint16_t port = 0);
    void transport(uint32_t time, const clap_event_transport_t& transport);
    void add(const clap_event_header_t& event);  // any event, copied whole by its size
    const clap_input_events_t* list() const { return input(); }
};

// What the plug-in sends the host in a block or a flush, kept as pushed in the host library's
// list. Each event must be of the core space, in time order, a value or a gesture of its own size:
// a failure of the test otherwise, when the list goes.
class OutputEvents {
public:
    OutputEvents() = default;
    ~OutputEvents();  // the checks of every event pushed
    OutputEvents(const OutputEvents&) = delete;
    const clap_output_events_t* list() const { return (refuses ? full_ : events_).output(); }

    struct Value {
        uint32_t time;
        clap_id id;
        double value;
        uint32_t flags;
    };
    // Gestures and the values to be recorded as text, in order: "begin 7", "value 7", "end 7".
    std::vector<std::string> log() const;
    std::vector<Value> values() const;
    // The values sent for id.
    std::vector<Value> of(clap_id id) const;
    bool refuses = false;  // try_push answers false, as a host's full list does

private:
    claphost::EventList events_;
    claphost::EventList full_{0, 0};
};

// The host: its extensions, each of which a test may withhold, and a record of the calls.
class Host {
public:
    Host();
    Host(const Host&) = delete;
    const clap_host_t* clap() const { return &host_; }

    bool offersParams = true, offersTimers = true, offersDescriptors = true,
         offersPresetLoad = true, offersPresetLoadDraftOnly = false;
    // What the plug-in asked, in order: "rescan 1", "request_flush", "request_callback",
    // "request_process", "loaded 1 5", "preset error 1 pumpkin", "timer 16", "fd 12" ...
    std::vector<std::string> calls;
    int count(const std::string& call) const;
    struct Timer {
        clap_id id;
        uint32_t period;
    };
    std::vector<Timer> timers;
    std::vector<int> descriptors;
    bool callbackWanted = false;

private:
    clap_host_t host_;
    clap_id nextTimer_ = 7;
};

// The built library, opened and initialised; deinitialised and closed with the object.
class Module {
public:
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    bool ok() const { return entry_ != nullptr; }
    const std::string& error() const { return error_; }
    const clap_plugin_entry_t* entry() const { return entry_; }
    const clap_plugin_factory_t* factory() const;
    const std::string& path() const { return path_; }

private:
    std::string path_, error_;
    pluginhost::Library library_;
    const clap_plugin_entry_t* entry_ = nullptr;
};

// One instance of the plug-in, made by the factory and initialised, destroyed with the object.
class Instance {
public:
    Instance(Module& module, Host& host);
    ~Instance();
    Instance(const Instance&) = delete;
    bool ok() const { return plugin_ != nullptr; }
    const clap_plugin_t* plugin() const { return plugin_; }
    const void* extension(const char* id) const;
    template <class E>
    const E* ext(const char* id) const {
        return static_cast<const E*>(extension(id));
    }

    // Activated and started; deactivated and destroyed with the object.
    bool start(double rate = 44100.0, uint32_t maxFrames = 1024);
    void stop();  // stop processing and deactivate
    bool active() const { return active_; }

    struct Block {
        const float* in[2] = {};
        float* out[2] = {};
        uint32_t frames = 0;
        const InputEvents* events = nullptr;
        OutputEvents* outEvents = nullptr;
        const clap_event_transport_t* transport = nullptr;
    };
    clap_process_status process(const Block& block);
    void flush(const InputEvents* events, OutputEvents* out);

    // The parameters' extension, through which the tests ask.
    double value(clap_id id) const;
    std::string text(clap_id id, double value) const;
    bool valueOf(clap_id id, const std::string& text, double* value) const;
    clap_param_info_t info(clap_id id) const;  // of the parameter with that id, which must exist

    // Through the host library's streams: a save of any size at once, a load in reads of at most
    // chunk bytes (0: as many as asked).
    std::vector<uint8_t> save() const;
    bool load(const std::vector<uint8_t>& bytes, uint64_t chunk = 0) const;

    // The host's main loop once: the callback the plug-in asked for, then every timer, then
    // every file descriptor that has something to read.
    void turn();

private:
    Host& host_;
    const clap_plugin_t* plugin_ = nullptr;
    bool active_ = false;
};

}  // namespace claptest
