// The CLAP binary interface's basic types: the calling convention, the version and its
// compatibility rule, ids, fixed-point time, text capacities, timestamps and byte streams.
// Layouts and numbers are those of CLAP 1.2.10. Every structure here crosses the boundary between
// a host and a plug-in as it stands: never reorder, retype or pad a member.
#pragma once

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#define CLAPABI_CONSTEXPR constexpr
#else
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#define CLAPABI_CONSTEXPR
#endif

// Windows builds spell out the C calling convention on every function of the interface; on the
// other platforms there is only one.
#if defined(_WIN32) || defined(__CYGWIN__)
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

// The one symbol a plug-in's library exports, whatever the default visibility of the build.
#if defined(_WIN32) || defined(__CYGWIN__)
#define CLAPABI_EXPORT __attribute__((dllexport))
#else
#define CLAPABI_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

// The version these declarations follow, which our plug-in and host report.
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 10
#define CLAP_VERSION_INIT \
    { CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION }

static const CLAPABI_CONSTEXPR clap_version_t CLAP_VERSION = CLAP_VERSION_INIT;

// Versions 0.x were drafts whose layouts changed; from 1.0 on every version keeps the layouts
// above, so any major version of 1 or more can be talked to.
static inline CLAPABI_CONSTEXPR bool clap_version_is_compatible(const clap_version_t v) {
    return v.major >= 1;
}

// Parameters, timers and note ports are named by ids that their owner chooses.
typedef uint32_t clap_id;
static const CLAPABI_CONSTEXPR clap_id CLAP_INVALID_ID = UINT32_MAX;

// Positions in beats and in seconds as fixed-point numbers: value = round(factor * x).
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
static const CLAPABI_CONSTEXPR int64_t CLAP_BEATTIME_FACTOR = (int64_t)1 << 31;
static const CLAPABI_CONSTEXPR int64_t CLAP_SECTIME_FACTOR = (int64_t)1 << 31;

// Capacities of the fixed text fields, terminating zero included.
enum {
    CLAP_NAME_SIZE = 256,  // a name shown to the user
    CLAP_PATH_SIZE = 1024  // a module path such as "Filter/Envelope", not a file's path
};

// Seconds since the Unix epoch; 0 when not known.
typedef uint64_t clap_timestamp;
static const CLAPABI_CONSTEXPR clap_timestamp CLAP_TIMESTAMP_UNKNOWN = 0;

// A plug-in of any format: abi is the format's name in lower case ("clap", "vst2", "vst3"), id
// the format's own spelling of the plug-in's id (for VST 2 the signed 32-bit id in decimal).
typedef struct clap_universal_plugin_id {
    const char *abi;
    const char *id;
} clap_universal_plugin_id_t;

// Streams of the state. A call may move fewer bytes than asked, so readers and writers loop.
typedef struct clap_istream {
    void *ctx;  // the host's
    // The number of bytes read, 0 at the end, -1 on an error.
    int64_t(CLAP_ABI *read)(const struct clap_istream *stream, void *buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream {
    void *ctx;  // the host's
    // The number of bytes written, -1 on an error.
    int64_t(CLAP_ABI *write)(const struct clap_ostream *stream, const void *buffer, uint64_t size);
} clap_ostream_t;

#ifdef __cplusplus
}
#endif
