// CLAP preset discovery, through which a host indexes a library's presets without an instance,
// and the preset-load extension that loads one of them into an instance.
//
// Both were drafts before CLAP 1.2 under other ids, with the same layouts; hosts built against
// the drafts (those of 2023 among them) ask for the _COMPAT ids.
#pragma once

#include "ClapPlugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const CLAPABI_CONSTEXPR char CLAP_PRESET_DISCOVERY_FACTORY_ID[] =
    "clap.preset-discovery-factory/2";
static const CLAPABI_CONSTEXPR char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] =
    "clap.preset-discovery-factory/draft-2";

enum clap_preset_discovery_location_kind {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,    // a file or folder; the location is its path
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,  // inside the library; the location is null
};

enum clap_preset_discovery_flags {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};

// The host's side, which a provider fills with one preset file's presets: begin_preset for each
// preset, then that preset's other calls. Not thread-safe.
typedef struct clap_preset_discovery_metadata_receiver {
    void *receiver_data;  // the host's
    // os_error: the system's error code, or 0 when there is none.
    void(CLAP_ABI *on_error)(const struct clap_preset_discovery_metadata_receiver *receiver,
                             int32_t os_error, const char *error_message);
    // name and load_key are required for a file that holds several presets. false: stop
    // calling the receiver.
    bool(CLAP_ABI *begin_preset)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                 const char *name, const char *load_key);
    void(CLAP_ABI *add_plugin_id)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                  const clap_universal_plugin_id_t *plugin_id);
    void(CLAP_ABI *set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                     const char *soundpack_id);
    // clap_preset_discovery_flags; without this call, the location's.
    void(CLAP_ABI *set_flags)(const struct clap_preset_discovery_metadata_receiver *receiver,
                              uint32_t flags);
    void(CLAP_ABI *add_creator)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                const char *creator);
    void(CLAP_ABI *set_description)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                    const char *description);
    // CLAP_TIMESTAMP_UNKNOWN for a time not known.
    void(CLAP_ABI *set_timestamps)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                   clap_timestamp creation_time, clap_timestamp modification_time);
    void(CLAP_ABI *add_feature)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                const char *feature);
    void(CLAP_ABI *add_extra_info)(const struct clap_preset_discovery_metadata_receiver *receiver,
                                   const char *key, const char *value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_filetype {
    const char *name;
    const char *description;     // may be null
    const char *file_extension;  // without the dot; null or empty matches every file
} clap_preset_discovery_filetype_t;

typedef struct clap_preset_discovery_location {
    uint32_t flags;  // clap_preset_discovery_flags
    const char *name;
    uint32_t kind;         // clap_preset_discovery_location_kind
    const char *location;  // see the kinds
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack {
    uint32_t flags;  // clap_preset_discovery_flags
    const char *id;
    const char *name;
    const char *description;  // this and the three after it may be null
    const char *homepage_url;
    const char *vendor;
    const char *image_path;
    clap_timestamp release_timestamp;
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_provider_descriptor {
    clap_version_t clap_version;
    const char *id;
    const char *name;
    const char *vendor;  // may be null
} clap_preset_discovery_provider_descriptor_t;

// The library's side. init declares the filetypes, locations and sound packs to the indexer;
// get_metadata then reads one location into the receiver. Not thread-safe.
typedef struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor_t *desc;
    void *provider_data;  // the library's
    bool(CLAP_ABI *init)(const struct clap_preset_discovery_provider *provider);
    void(CLAP_ABI *destroy)(const struct clap_preset_discovery_provider *provider);
    bool(CLAP_ABI *get_metadata)(
        const struct clap_preset_discovery_provider *provider, uint32_t location_kind,
        const char *location, const clap_preset_discovery_metadata_receiver_t *metadata_receiver);
    const void *(CLAP_ABI *get_extension)(const struct clap_preset_discovery_provider *provider,
                                          const char *extension_id);
} clap_preset_discovery_provider_t;

// The host's indexer, which the provider declares to from init. The declare functions must not
// call back into the provider. Not thread-safe.
typedef struct clap_preset_discovery_indexer {
    clap_version_t clap_version;
    const char *name;
    const char *vendor;  // this and the two after it may be null
    const char *url;
    const char *version;
    void *indexer_data;  // the host's
    bool(CLAP_ABI *declare_filetype)(const struct clap_preset_discovery_indexer *indexer,
                                     const clap_preset_discovery_filetype_t *filetype);
    bool(CLAP_ABI *declare_location)(const struct clap_preset_discovery_indexer *indexer,
                                     const clap_preset_discovery_location_t *location);
    bool(CLAP_ABI *declare_soundpack)(const struct clap_preset_discovery_indexer *indexer,
                                      const clap_preset_discovery_soundpack_t *soundpack);
    const void *(CLAP_ABI *get_extension)(const struct clap_preset_discovery_indexer *indexer,
                                          const char *extension_id);
} clap_preset_discovery_indexer_t;

// The library's providers. All functions: any thread. create must not call the indexer; the
// provider is freed with its destroy.
typedef struct clap_preset_discovery_factory {
    uint32_t(CLAP_ABI *count)(const struct clap_preset_discovery_factory *factory);
    const clap_preset_discovery_provider_descriptor_t *(CLAP_ABI *get_descriptor)(
        const struct clap_preset_discovery_factory *factory, uint32_t index);
    const clap_preset_discovery_provider_t *(CLAP_ABI *create)(
        const struct clap_preset_discovery_factory *factory,
        const clap_preset_discovery_indexer_t *indexer, const char *provider_id);
} clap_preset_discovery_factory_t;

// Loading a preset that discovery found: the location kind, location and load key are those the
// provider gave. Functions: main.
static const CLAPABI_CONSTEXPR char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load/2";
static const CLAPABI_CONSTEXPR char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";

typedef struct clap_plugin_preset_load {
    bool(CLAP_ABI *from_location)(const clap_plugin_t *plugin, uint32_t location_kind,
                                  const char *location, const char *load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load {
    // After a failed from_location; os_error as in the metadata receiver's on_error.
    void(CLAP_ABI *on_error)(const clap_host_t *host, uint32_t location_kind, const char *location,
                             const char *load_key, int32_t os_error, const char *msg);
    // A preset is now loaded; load_key is null unless it came from a file of several presets.
    void(CLAP_ABI *loaded)(const clap_host_t *host, uint32_t location_kind, const char *location,
                           const char *load_key);
} clap_host_preset_load_t;

#ifdef __cplusplus
}
#endif
