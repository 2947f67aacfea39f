// The CLAP host and plug-in structures, the plug-in factory and the library's entry.
//
// Thread names in the comments: "main" is the host's main thread, always the same one for an
// instance; "audio" is whichever thread the host processes the instance on, never two at once;
// "any" may be any thread, also concurrently.
#pragma once

#include "ClapEvents.h"

#ifdef __cplusplus
extern "C" {
#endif

// What the host offers a plug-in instance. All functions: any thread.
typedef struct clap_host {
    clap_version_t clap_version;
    void *host_data;   // the host's
    const char *name;  // required
    const char *vendor;
    const char *url;
    const char *version;  // required
    // A host extension by id, or null. Not before the plug-in's init.
    const void *(CLAP_ABI *get_extension)(const struct clap_host *host, const char *extension_id);
    // Deactivate and activate the plug-in again, when the host sees fit.
    void(CLAP_ABI *request_restart)(const struct clap_host *host);
    // Activate and start processing, e.g. for a plug-in woken by outside input.
    void(CLAP_ABI *request_process)(const struct clap_host *host);
    // Call the plug-in's on_main_thread soon on the main thread.
    void(CLAP_ABI *request_callback)(const struct clap_host *host);
} clap_host_t;

typedef struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char *id;    // required; reverse domain style, stored in hosts' sessions
    const char *name;  // required
    const char *vendor;
    const char *url;
    const char *manual_url;
    const char *support_url;
    const char *version;
    const char *description;
    const char *const *features;  // null-terminated; see the CLAP_PLUGIN_FEATURE_ strings
} clap_plugin_descriptor_t;

// One plug-in instance. The life cycle: init, then any number of activate ... deactivate, each
// with start_processing ... stop_processing runs of process inside, then destroy.
typedef struct clap_plugin {
    const clap_plugin_descriptor_t *desc;
    void *plugin_data;  // the plug-in's
    // main. The host extensions may be asked for from here on; false: destroy the instance.
    bool(CLAP_ABI *init)(const struct clap_plugin *plugin);
    // main, deactivated.
    void(CLAP_ABI *destroy)(const struct clap_plugin *plugin);
    // main, deactivated. Allocation happens here; the rate and the frame-count bounds
    // (1 <= min <= max <= INT32_MAX) hold until deactivate, as do latency and ports.
    bool(CLAP_ABI *activate)(const struct clap_plugin *plugin, double sample_rate,
                             uint32_t min_frames_count, uint32_t max_frames_count);
    // main, activated.
    void(CLAP_ABI *deactivate)(const struct clap_plugin *plugin);
    // audio, activated, not processing.
    bool(CLAP_ABI *start_processing)(const struct clap_plugin *plugin);
    // audio, processing.
    void(CLAP_ABI *stop_processing)(const struct clap_plugin *plugin);
    // audio, activated. Clears the signal state; parameter values stay; steady_time may restart.
    void(CLAP_ABI *reset)(const struct clap_plugin *plugin);
    // audio, processing.
    clap_process_status(CLAP_ABI *process)(const struct clap_plugin *plugin,
                                           const clap_process_t *process);
    // any; from init on. The result stays valid until destroy.
    const void *(CLAP_ABI *get_extension)(const struct clap_plugin *plugin, const char *id);
    // main; the answer to the host's request_callback.
    void(CLAP_ABI *on_main_thread)(const struct clap_plugin *plugin);
} clap_plugin_t;

static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

// The plug-ins of a library. All functions: any thread. create_plugin must not call the host;
// the host structure must outlive the instance.
typedef struct clap_plugin_factory {
    uint32_t(CLAP_ABI *get_plugin_count)(const struct clap_plugin_factory *factory);
    const clap_plugin_descriptor_t *(CLAP_ABI *get_plugin_descriptor)(
        const struct clap_plugin_factory *factory, uint32_t index);
    const clap_plugin_t *(CLAP_ABI *create_plugin)(const struct clap_plugin_factory *factory,
                                                   const clap_host_t *host, const char *plugin_id);
} clap_plugin_factory_t;

// The library's entry, exported as clap_entry. init and deinit come in pairs, never at the same
// time as any other call into the library, and may come more than once over a library's life;
// init gets the library's own path. get_factory: any thread, null for a factory not offered.
typedef struct clap_plugin_entry {
    clap_version_t clap_version;
    bool(CLAP_ABI *init)(const char *plugin_path);
    void(CLAP_ABI *deinit)(void);
    const void *(CLAP_ABI *get_factory)(const char *factory_id);
} clap_plugin_entry_t;

CLAPABI_EXPORT extern const clap_plugin_entry_t clap_entry;

// Descriptor features: a main category, then what the plug-in does and with how many channels.
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_INSTRUMENT[] = "instrument";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_AUDIO_EFFECT[] = "audio-effect";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_NOTE_EFFECT[] = "note-effect";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_NOTE_DETECTOR[] = "note-detector";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_ANALYZER[] = "analyzer";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_FILTER[] = "filter";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_DISTORTION[] = "distortion";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_GLITCH[] = "glitch";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_MONO[] = "mono";
static const CLAPABI_CONSTEXPR char CLAP_PLUGIN_FEATURE_STEREO[] = "stereo";

#ifdef __cplusplus
}
#endif
