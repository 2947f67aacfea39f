// The CLAP extensions that our plug-in offers and that our host library uses, on both sides:
// each id below names the plug-in's structure in clap_plugin.get_extension and the host's in
// clap_host.get_extension. Threads as in ClapPlugin.h.
#pragma once

#include "ClapPlugin.h"

#ifdef __cplusplus
extern "C" {
#endif

// Audio ports. Plug-in and host functions: main.
static const CLAPABI_CONSTEXPR char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
static const CLAPABI_CONSTEXPR char CLAP_PORT_MONO[] = "mono";
static const CLAPABI_CONSTEXPR char CLAP_PORT_STEREO[] = "stereo";

enum {
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,  // one input and one output at most, each at index 0
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

typedef struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char *port_type;  // CLAP_PORT_MONO, CLAP_PORT_STEREO...; null or empty: any
    clap_id in_place_pair;  // the other direction's port that may share its buffers, or
                            // CLAP_INVALID_ID
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports {
    uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin, bool is_input);
    bool(CLAP_ABI *get)(const clap_plugin_t *plugin, uint32_t index, bool is_input,
                        clap_audio_port_info_t *info);
} clap_plugin_audio_ports_t;

enum {
    CLAP_AUDIO_PORTS_RESCAN_NAMES = 1 << 0,
    CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1 << 1,  // this and the ones after it: only deactivated
    CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1 << 2,
    CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1 << 3,
    CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1 << 4,
    CLAP_AUDIO_PORTS_RESCAN_LIST = 1 << 5,
};

typedef struct clap_host_audio_ports {
    bool(CLAP_ABI *is_rescan_flag_supported)(const clap_host_t *host, uint32_t flag);
    void(CLAP_ABI *rescan)(const clap_host_t *host, uint32_t flags);
} clap_host_audio_ports_t;

// Note ports. Plug-in and host functions: main.
static const CLAPABI_CONSTEXPR char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

enum clap_note_dialect {
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

typedef struct clap_note_port_info {
    clap_id id;
    uint32_t supported_dialects;  // clap_note_dialect bits
    uint32_t preferred_dialect;   // one clap_note_dialect
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports {
    uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin, bool is_input);
    bool(CLAP_ABI *get)(const clap_plugin_t *plugin, uint32_t index, bool is_input,
                        clap_note_port_info_t *info);
} clap_plugin_note_ports_t;

enum {
    CLAP_NOTE_PORTS_RESCAN_ALL = 1 << 0,  // only deactivated
    CLAP_NOTE_PORTS_RESCAN_NAMES = 1 << 1,
};

typedef struct clap_host_note_ports {
    uint32_t(CLAP_ABI *supported_dialects)(const clap_host_t *host);
    void(CLAP_ABI *rescan)(const clap_host_t *host, uint32_t flags);
} clap_host_note_ports_t;

// Parameters. Their values reach the plug-in as CLAP_EVENT_PARAM_VALUE events in process, or in
// flush when the plug-in does not process.
static const CLAPABI_CONSTEXPR char CLAP_EXT_PARAMS[] = "clap.params";

enum {
    CLAP_PARAM_IS_STEPPED = 1 << 0,  // whole numbers: the value is truncated
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,  // while activated, changes go through process
    CLAP_PARAM_IS_ENUM = 1 << 16,           // stepped, and every step has a name
};
typedef uint32_t clap_param_info_flags;

typedef struct clap_param_info {
    clap_id id;  // stable across versions: sessions store it
    clap_param_info_flags flags;
    void *cookie;  // the plug-in's; handed back in parameter events
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;  // plain values, finite, min <= default <= max
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params {
    // count, get_info, get_value, value_to_text, text_to_value: main.
    uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin);
    bool(CLAP_ABI *get_info)(const clap_plugin_t *plugin, uint32_t param_index,
                             clap_param_info_t *param_info);
    bool(CLAP_ABI *get_value)(const clap_plugin_t *plugin, clap_id param_id, double *out_value);
    bool(CLAP_ABI *value_to_text)(const clap_plugin_t *plugin, clap_id param_id, double value,
                                  char *out_buffer, uint32_t out_buffer_capacity);
    bool(CLAP_ABI *text_to_value)(const clap_plugin_t *plugin, clap_id param_id,
                                  const char *param_value_text, double *out_value);
    // audio when activated, else main; never while process runs.
    void(CLAP_ABI *flush)(const clap_plugin_t *plugin, const clap_input_events_t *in,
                          const clap_output_events_t *out);
} clap_plugin_params_t;

enum {
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3,  // only deactivated
};
typedef uint32_t clap_param_rescan_flags;

enum {
    CLAP_PARAM_CLEAR_ALL = 1 << 0,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
    CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params {
    // main.
    void(CLAP_ABI *rescan)(const clap_host_t *host, clap_param_rescan_flags flags);
    // main.
    void(CLAP_ABI *clear)(const clap_host_t *host, clap_id param_id, clap_param_clear_flags flags);
    // any but audio: asks for a flush, or a process, to carry the plug-in's changes.
    void(CLAP_ABI *request_flush)(const clap_host_t *host);
} clap_host_params_t;

// State, saved and loaded through streams. Plug-in and host functions: main.
static const CLAPABI_CONSTEXPR char CLAP_EXT_STATE[] = "clap.state";

typedef struct clap_plugin_state {
    bool(CLAP_ABI *save)(const clap_plugin_t *plugin, const clap_ostream_t *stream);
    bool(CLAP_ABI *load)(const clap_plugin_t *plugin, const clap_istream_t *stream);
} clap_plugin_state_t;

typedef struct clap_host_state {
    void(CLAP_ABI *mark_dirty)(const clap_host_t *host);
} clap_host_state_t;

// Latency in frames.
static const CLAPABI_CONSTEXPR char CLAP_EXT_LATENCY[] = "clap.latency";

typedef struct clap_plugin_latency {
    // main, while activating or activated.
    uint32_t(CLAP_ABI *get)(const clap_plugin_t *plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency {
    // main, only from within activate.
    void(CLAP_ABI *changed)(const clap_host_t *host);
} clap_host_latency_t;

// Real-time or offline rendering. Functions: main.
static const CLAPABI_CONSTEXPR char CLAP_EXT_RENDER[] = "clap.render";

enum {
    CLAP_RENDER_REALTIME = 0,
    CLAP_RENDER_OFFLINE = 1,
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
    bool(CLAP_ABI *has_hard_realtime_requirement)(const clap_plugin_t *plugin);
    bool(CLAP_ABI *set)(const clap_plugin_t *plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

// The editor window. Plug-in functions: main; host functions: any. Sizes are in pixels: physical
// ones for win32 and x11.
static const CLAPABI_CONSTEXPR char CLAP_EXT_GUI[] = "clap.gui";
static const CLAPABI_CONSTEXPR char CLAP_WINDOW_API_WIN32[] = "win32";
static const CLAPABI_CONSTEXPR char CLAP_WINDOW_API_X11[] = "x11";

typedef void *clap_hwnd;
typedef void *clap_nsview;
typedef void *clap_uiview;
typedef unsigned long clap_xwnd;  // 8 bytes on 64-bit Linux, 4 on 64-bit Windows (LLP64)

typedef struct clap_window {
    const char *api;  // a CLAP_WINDOW_API_ string
    union {
        clap_nsview cocoa;
        clap_uiview uikit;
        clap_xwnd x11;
        clap_hwnd win32;
        void *ptr;
    };
} clap_window_t;

typedef struct clap_gui_resize_hints {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

// The embedded window's order: is_api_supported, create, set_scale, can_resize, get_size,
// set_parent, show; hide and show at will; destroy. A floating window gets set_transient and
// suggest_title instead of the size and parent calls.
typedef struct clap_plugin_gui {
    bool(CLAP_ABI *is_api_supported)(const clap_plugin_t *plugin, const char *api,
                                     bool is_floating);
    // *api is set to one of the CLAP_WINDOW_API_ strings themselves, not to a copy.
    bool(CLAP_ABI *get_preferred_api)(const clap_plugin_t *plugin, const char **api,
                                      bool *is_floating);
    bool(CLAP_ABI *create)(const clap_plugin_t *plugin, const char *api, bool is_floating);
    void(CLAP_ABI *destroy)(const clap_plugin_t *plugin);
    bool(CLAP_ABI *set_scale)(const clap_plugin_t *plugin, double scale);  // 2 is 200 %
    bool(CLAP_ABI *get_size)(const clap_plugin_t *plugin, uint32_t *width, uint32_t *height);
    // can_resize to set_parent: embedded windows only.
    bool(CLAP_ABI *can_resize)(const clap_plugin_t *plugin);
    bool(CLAP_ABI *get_resize_hints)(const clap_plugin_t *plugin, clap_gui_resize_hints_t *hints);
    bool(CLAP_ABI *adjust_size)(const clap_plugin_t *plugin, uint32_t *width, uint32_t *height);
    bool(CLAP_ABI *set_size)(const clap_plugin_t *plugin, uint32_t width, uint32_t height);
    bool(CLAP_ABI *set_parent)(const clap_plugin_t *plugin, const clap_window_t *window);
    // set_transient and suggest_title: floating windows only.
    bool(CLAP_ABI *set_transient)(const clap_plugin_t *plugin, const clap_window_t *window);
    void(CLAP_ABI *suggest_title)(const clap_plugin_t *plugin, const char *title);
    bool(CLAP_ABI *show)(const clap_plugin_t *plugin);
    bool(CLAP_ABI *hide)(const clap_plugin_t *plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui {
    void(CLAP_ABI *resize_hints_changed)(const clap_host_t *host);
    // true: the host takes the new size and does not call set_size for it.
    bool(CLAP_ABI *request_resize)(const clap_host_t *host, uint32_t width, uint32_t height);
    bool(CLAP_ABI *request_show)(const clap_host_t *host);
    bool(CLAP_ABI *request_hide)(const clap_host_t *host);
    // The window is gone; with was_destroyed the host answers with the plug-in's destroy.
    void(CLAP_ABI *closed)(const clap_host_t *host, bool was_destroyed);
} clap_host_gui_t;

// Periodic timers run by the host's main loop. Functions: main.
static const CLAPABI_CONSTEXPR char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

typedef struct clap_plugin_timer_support {
    void(CLAP_ABI *on_timer)(const clap_plugin_t *plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support {
    // The host may lengthen a short period.
    bool(CLAP_ABI *register_timer)(const clap_host_t *host, uint32_t period_ms, clap_id *timer_id);
    bool(CLAP_ABI *unregister_timer)(const clap_host_t *host, clap_id timer_id);
} clap_host_timer_support_t;

// File descriptors watched by the host's main loop. Functions: main.
static const CLAPABI_CONSTEXPR char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

enum {
    CLAP_POSIX_FD_READ = 1 << 0,
    CLAP_POSIX_FD_WRITE = 1 << 1,
    CLAP_POSIX_FD_ERROR = 1 << 2,
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support {
    // Level-triggered: called again as long as the condition holds.
    void(CLAP_ABI *on_fd)(const clap_plugin_t *plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support {
    bool(CLAP_ABI *register_fd)(const clap_host_t *host, int fd, clap_posix_fd_flags_t flags);
    bool(CLAP_ABI *modify_fd)(const clap_host_t *host, int fd, clap_posix_fd_flags_t flags);
    bool(CLAP_ABI *unregister_fd)(const clap_host_t *host, int fd);
} clap_host_posix_fd_support_t;

// The host's log. Functions: any.
static const CLAPABI_CONSTEXPR char CLAP_EXT_LOG[] = "clap.log";

enum {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
typedef int32_t clap_log_severity;

typedef struct clap_host_log {
    void(CLAP_ABI *log)(const clap_host_t *host, clap_log_severity severity, const char *msg);
} clap_host_log_t;

// Which thread is calling. Functions: any.
static const CLAPABI_CONSTEXPR char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

typedef struct clap_host_thread_check {
    bool(CLAP_ABI *is_main_thread)(const clap_host_t *host);
    bool(CLAP_ABI *is_audio_thread)(const clap_host_t *host);
} clap_host_thread_check_t;

// Names of notes. Functions: main.
static const CLAPABI_CONSTEXPR char CLAP_EXT_NOTE_NAME[] = "clap.note-name";

typedef struct clap_note_name {
    char name[CLAP_NAME_SIZE];
    int16_t port;  // -1 in these three: every one
    int16_t key;
    int16_t channel;
} clap_note_name_t;

typedef struct clap_plugin_note_name {
    uint32_t(CLAP_ABI *count)(const clap_plugin_t *plugin);
    bool(CLAP_ABI *get)(const clap_plugin_t *plugin, uint32_t index, clap_note_name_t *note_name);
} clap_plugin_note_name_t;

typedef struct clap_host_note_name {
    void(CLAP_ABI *changed)(const clap_host_t *host);
} clap_host_note_name_t;

// How long the output rings on after the input falls silent, in frames.
static const CLAPABI_CONSTEXPR char CLAP_EXT_TAIL[] = "clap.tail";

typedef struct clap_plugin_tail {
    // main or audio. INT32_MAX or more: for ever.
    uint32_t(CLAP_ABI *get)(const clap_plugin_t *plugin);
} clap_plugin_tail_t;

typedef struct clap_host_tail {
    // audio.
    void(CLAP_ABI *changed)(const clap_host_t *host);
} clap_host_tail_t;

#ifdef __cplusplus
}
#endif
