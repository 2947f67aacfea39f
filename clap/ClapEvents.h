// The CLAP events, their lists, the audio buffers and the structure of one process call.
#pragma once

#include "ClapTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Every event begins with this header. An event is one block of memory that may be copied with
// size bytes from the header's start, so any pointer in it is valid only while the call lasts.
typedef struct clap_event_header {
    uint32_t size;      // the whole event's, header included
    uint32_t time;      // frame offset in the block
    uint16_t space_id;  // CLAP_CORE_EVENT_SPACE_ID for the types below
    uint16_t type;
    uint32_t flags;  // clap_event_flags
} clap_event_header_t;

static const CLAPABI_CONSTEXPR uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum clap_event_flags {
    CLAP_EVENT_IS_LIVE = 1 << 0,      // played or turned by the user right now
    CLAP_EVENT_DONT_RECORD = 1 << 1,  // not for the host's automation recording
};

// The event types of the core space. One note goes in one encoding only, never as both a note
// event and a MIDI message.
enum {
    CLAP_EVENT_NOTE_ON = 0,  // clap_event_note for these four; a velocity of 0 is still a note on
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,  // host to plug-in: silence the voices at once
    CLAP_EVENT_NOTE_END = 3,    // plug-in to host: a voice has ended
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,  // an offset over the value, not a new value
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// A note or voice is named by port, channel, key and note id; -1 in any of them matches every
// value (never in a note on, whose note id alone may be -1 when the host gives none).
typedef struct clap_event_note {
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;  // 0 to 15
    int16_t key;      // 0 to 127, 60 is middle C
    double velocity;  // 0 to 1
} clap_event_note_t;

enum {
    CLAP_NOTE_EXPRESSION_VOLUME = 0,   // a gain x, 0 < x <= 4
    CLAP_NOTE_EXPRESSION_PAN = 1,      // 0 left, 0.5 centre, 1 right
    CLAP_NOTE_EXPRESSION_TUNING = 2,   // semitones, -120 to 120
    CLAP_NOTE_EXPRESSION_VIBRATO = 3,  // this and the three after it: 0 to 1
    CLAP_NOTE_EXPRESSION_EXPRESSION = 4,
    CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5,
    CLAP_NOTE_EXPRESSION_PRESSURE = 6,
};
typedef int32_t clap_note_expression;

// A value, not a step: each one replaces the one before.
typedef struct clap_event_note_expression {
    clap_event_header_t header;
    clap_note_expression expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_note_expression_t;

// cookie is the one the plug-in gave in the parameter's clap_param_info, or null.
typedef struct clap_event_param_value {
    clap_event_header_t header;
    clap_id param_id;
    void *cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_mod {
    clap_event_header_t header;
    clap_id param_id;
    void *cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
} clap_event_param_mod_t;

// The user grabs (begin) or lets go of (end) a parameter's control.
typedef struct clap_event_param_gesture {
    clap_event_header_t header;
    clap_id param_id;
} clap_event_param_gesture_t;

enum clap_transport_flags {
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

// The transport at the start of a block (clap_process), or a change within it (an event).
// Positions are fixed-point: beats with CLAP_BEATTIME_FACTOR, seconds with CLAP_SECTIME_FACTOR.
typedef struct clap_event_transport {
    clap_event_header_t header;
    uint32_t flags;  // clap_transport_flags: which of the fields below hold a value
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;      // beats per minute
    double tempo_inc;  // added to the tempo at each frame until the next transport event
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;  // where the current bar began
    int32_t bar_number;       // 0 for the bar at song position 0
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi {
    clap_event_header_t header;
    uint16_t port_index;
    uint8_t data[3];
} clap_event_midi_t;

// The bytes live as long as the process call that brings them, or the try_push that sends them;
// whoever keeps the event longer copies them.
typedef struct clap_event_midi_sysex {
    clap_event_header_t header;
    uint16_t port_index;
    const uint8_t *buffer;
    uint32_t size;
} clap_event_midi_sysex_t;

typedef struct clap_event_midi2 {
    clap_event_header_t header;
    uint16_t port_index;
    uint32_t data[4];
} clap_event_midi2_t;

// The events that the host hands to the plug-in, in the order of their times. The list owns
// them.
typedef struct clap_input_events {
    void *ctx;  // the host's
    uint32_t(CLAP_ABI *size)(const struct clap_input_events *list);
    const clap_event_header_t *(CLAP_ABI *get)(const struct clap_input_events *list,
                                               uint32_t index);
} clap_input_events_t;

// The plug-in's way to send events, in the order of their times. The host copies each event;
// false when it could not take it.
typedef struct clap_output_events {
    void *ctx;  // the host's
    bool(CLAP_ABI *try_push)(const struct clap_output_events *list,
                             const clap_event_header_t *event);
} clap_output_events_t;

// One port's channels. One of data32 and data64 is set. Bit i of constant_mask tells that every
// sample of channel i equals its first; the samples are there all the same.
typedef struct clap_audio_buffer {
    float **data32;
    double **data64;
    uint32_t channel_count;
    uint32_t latency;  // to or from the audio interface
    uint64_t constant_mask;
} clap_audio_buffer_t;

enum {
    CLAP_PROCESS_ERROR = 0,  // the outputs are to be thrown away
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,   // go on as long as the tail extension says
    CLAP_PROCESS_SLEEP = 4,  // no need to call again until input or events arrive
};
typedef int32_t clap_process_status;

// Everything one process call works on; the pointers are valid until it returns.
typedef struct clap_process {
    // A frame count that grows by at least frames_count from call to call (it may start anew
    // after reset), or -1 when the host keeps none.
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t *transport;  // null for a host with no transport
    const clap_audio_buffer_t *audio_inputs;  // one per port, read only
    clap_audio_buffer_t *audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t *in_events;
    const clap_output_events_t *out_events;
} clap_process_t;

#ifdef __cplusplus
}
#endif
