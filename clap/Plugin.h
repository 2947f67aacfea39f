// One CLAP plug-in instance: the effect the user hears through the adapter core (adapter/Core.h),
// which follows what the effect sets off, beside an effect of its own for the parameters' texts,
// and the editor (Gui.h). Extensions: audio ports (one stereo input, one stereo output), note
// ports (one input, CLAP notes and MIDI, for the MIDI activity), params (Params.h), state (the
// record of StateRecord.h, restored whole), latency (none), render, gui, timer and file
// descriptor support for the editor, and preset load (Presets.h).
//
// Threads, as the interface has them: init, activation, state, presets, texts and the editor on
// the host's main thread, process on the audio thread, flush on the audio thread while active and
// on the main thread while not. The heard effect has one owner at a time: the audio thread while
// the plug-in is active, the main thread while it is not. The main thread hands the owner a
// state, a preset and the editor's edits without waiting (adapter/StateMailbox.h, EditQueue.h);
// the owner publishes what the effect holds in atomics that the main thread reads.
//
// A process call is one run of the core: first a state or preset the host loaded meanwhile and
// the transport at the block's start (Position.h; none, no time information), then the editor's
// edits, then the host's events in order (parameter values, notes, MIDI, transport), each at its
// frame. The host hears of the editor's edits as gestures and values, of what the effect set off
// (Sync's and Sens's side effects) and of the readouts as values not to be recorded. Nothing in
// process or flush allocates, locks or waits.
#pragma once

#include <atomic>
#include <memory>

#include "ClapAbi.h"
#include "Core.h"
#include "EditQueue.h"
#include "Position.h"
#include "StateMailbox.h"

namespace clapplugin {

class Gui;

class Plugin final : private adapter::SetOff {
public:
    // A new instance for host, as the factory hands it out; its destroy frees it.
    static const clap_plugin_t* create(const clap_host_t* host);

    // The editor's side, on the main thread. What the plug-in holds of a setting, with the edits
    // on their way to the effect, as the effect's value.
    float heldValue(int32_t index);
    // An edit of the editor's for the host: a gesture's begin or end, or a value.
    void edit(Edit::Kind kind, int32_t index, float value = 0.0f);
    const clap_host_t* host() const { return host_; }
    const clap_host_timer_support_t* timers() const { return timers_; }
    const clap_host_posix_fd_support_t* descriptors() const { return descriptors_; }

private:
    struct Calls;  // the interface's functions, which call the members below
    friend struct Calls;

    explicit Plugin(const clap_host_t* host);
    ~Plugin();

    bool init();
    bool activate(double rate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    void reset();
    clap_process_status process(const clap_process_t* process);
    void flush(const clap_input_events_t* in, const clap_output_events_t* out);
    void onMainThread();

    bool getValue(clap_id id, double* value);
    bool valueToText(clap_id id, double value, char* text, uint32_t capacity);
    bool textToValue(clap_id id, const char* text, double* value);
    bool save(const clap_ostream_t* stream);
    bool load(const clap_istream_t* stream);
    bool loadPreset(uint32_t kind, const char* location, const char* key);

    bool createGui(const char* api, bool floating);
    bool setParent(const clap_window_t* window);
    void destroyGui();
    void onTimer(clap_id timer);
    void onDescriptor(int fd);

    // The owner's run: the waiting requests, the transport (process calls only), the edits, the
    // host's events, then what the host hears of it.
    void exchange(const clap_input_events_t* in, const clap_output_events_t* out,
                  float* const inputs[2], float* const outputs[2], uint32_t frames, bool processing,
                  const clap_event_transport_t* transport);
    void takeRequests();
    void takeEdits();
    void take(const clap_event_header_t& event, bool processing);
    void publish();
    void sendReadouts(uint32_t frames);
    void setOff(uint32_t frame, int32_t index, float value) override;
    void send(const clap_event_header_t& event);
    void sendValue(uint32_t time, int32_t index, double plain, uint32_t flags);

    // The main thread's: the texts' effect holding the plug-in's values, a value's step by its
    // text, and the host told that values changed.
    AEffect* textsEffect();
    double plainOfHeld(int32_t index, float value);
    void requestFlush();
    void rescanValues();
    void presetLoaded(int32_t program);

    clap_plugin_t clap_{};
    const clap_host_t* const host_;
    const clap_host_params_t* hostParams_ = nullptr;
    const clap_host_preset_load_t* hostPresets_ = nullptr;
    const clap_host_timer_support_t* timers_ = nullptr;
    const clap_host_posix_fd_support_t* descriptors_ = nullptr;

    std::unique_ptr<adapter::Core> core_;   // the effect the user hears
    std::unique_ptr<adapter::Core> texts_;  // the main thread's, for texts
    std::atomic<bool> active_{false};
    std::atomic<bool> processing_{false};
    std::atomic<bool> owned_{false};  // a run is under way (a host's second at once is refused)
    double rate_ = 44100.0;
    double default_[kNumParams] = {};

    // Main thread to owner.
    adapter::StateMailbox states_;
    std::atomic<int32_t> programWanted_{-1};
    EditQueue edits_;
    // Owner to main thread: the effect's values and readouts, the edits applied of each setting,
    // and a program that a preset loaded, for on_main_thread.
    std::atomic<float> values_[kNumParams] = {};
    std::atomic<uint32_t> editsApplied_[kNumParams] = {};
    std::atomic<int32_t> programLoaded_{-1};
    // The main thread's: edits sent of each setting, and each one's value last sent.
    uint32_t editsSent_[kNumParams] = {};
    float edited_[kNumParams] = {};

    // The owner's, during a run.
    const clap_output_events_t* out_ = nullptr;
    uint32_t appliedHere_[kNumParams] = {};
    Position position_;
    float readoutSent_[kNumParams] = {};
    bool readoutsSent_ = false;  // since the activation

    std::unique_ptr<Gui> gui_;
};

}  // namespace clapplugin
