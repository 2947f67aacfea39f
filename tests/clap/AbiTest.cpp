// Our CLAP declarations held to the published interface (CLAP 1.2.10): every structure's size and
// every member's place and width on the 64-bit targets, the numbers of the event types, flags
// and constants, the id strings, and the version with its compatibility rule.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "ClapAbi.h"

namespace {

// Both sides of the comparison sit in one row: offset and bytes are what this compiler works out,
// publishedOffset and publishedBytes are the numbers written in the table. Keeping them as
// run-time values lets a mismatch be reported by its name instead of stopping the build at the
// first one.
struct LayoutRow {
    const char* type;
    const char* member;  // null in the row of the type's own size
    // A size row has no place within a structure, so its offset is 0 on both sides and only bytes
    // counts.
    size_t offset, bytes;
    size_t publishedOffset, publishedBytes;
};

// The two macros turn each entry of the table into a braced row with its own trailing comma.
// AbiLayoutCheck.c includes the same table with macros that end in a semicolon of their own, so an
// entry must carry neither comma nor semicolon after it, or one of the two uses stops compiling.
// The macros have to be defined before the include, and are undefined right after it so that they
// can't reach the tests below.
const LayoutRow kLayout[] = {
#define ABI_SIZE(type, bytes) {#type, nullptr, 0, sizeof(type), 0, bytes},
#define ABI_FIELD(type, member, offset, bytes) \
    {#type, #member, offsetof(type, member), sizeof(type::member), offset, bytes},
#include "AbiLayout.inc"
#undef ABI_SIZE
#undef ABI_FIELD
};

}  // namespace

// Goes through the rows with EXPECT rather than ASSERT, so one run lists all the members that have
// moved, not just the first.
TEST(ClapAbiTest, StructuresHaveThePublishedLayout) {
    // Pointers and the padding around them decide many offsets. A 32-bit build would disagree row
    // after row, so it is stopped here at compile time with one clear message.
    static_assert(sizeof(void*) == 8, "the table holds the 64-bit targets' layouts");
    for (const LayoutRow& r : kLayout) {
        // A row without a member is a structure's own size. It has no offset to compare, and its
        // message names the type alone.
        if (!r.member) {
            EXPECT_EQ(r.bytes, r.publishedBytes) << "sizeof " << r.type;
            continue;
        }
        // Place and width are checked apart because one can change without the other. If a
        // uint32_t before an 8-byte aligned member became a uint16_t, padding would fill the gap
        // and all the later offsets would stay as they were; only the width shows it.
        EXPECT_EQ(r.offset, r.publishedOffset) << "offset of " << r.type << "." << r.member;
        EXPECT_EQ(r.bytes, r.publishedBytes) << "size of " << r.type << "." << r.member;
    }
}

// Holds each constant against a literal typed in here. The second argument of a row must stay a
// literal: written in terms of the constant itself, the row would agree with any value.
TEST(ClapAbiTest, EventTypesFlagsAndConstantsHaveThePublishedNumbers) {
    // The macro's # takes the argument as it is spelled, before any expansion, so name reads
    // CLAP_EVENT_MIDI and not 10 even where the constant is a #define.
    const struct {
        const char* name;
        // Wide enough for each value here without a change of sign: 0xFFFFFFFF stays 4294967295
        // and 0x80000000 stays 2147483648. A CLAP_INVALID_ID declared as a signed -1 would arrive
        // as -1 and fail, where a 32-bit comparison could let it pass.
        long long value;
        long long published;
    } cases[] = {
#define NUMBER(name, published) {#name, static_cast<long long>(name), published}
        NUMBER(CLAP_INVALID_ID, 0xFFFFFFFF),
        NUMBER(CLAP_NAME_SIZE, 256),
        NUMBER(CLAP_PATH_SIZE, 1024),
        NUMBER(CLAP_BEATTIME_FACTOR, 0x80000000),
        NUMBER(CLAP_SECTIME_FACTOR, 0x80000000),
        NUMBER(CLAP_TIMESTAMP_UNKNOWN, 0),

        NUMBER(CLAP_CORE_EVENT_SPACE_ID, 0),
        NUMBER(CLAP_EVENT_IS_LIVE, 0x1),
        NUMBER(CLAP_EVENT_DONT_RECORD, 0x2),
        NUMBER(CLAP_EVENT_NOTE_ON, 0),
        NUMBER(CLAP_EVENT_NOTE_OFF, 1),
        NUMBER(CLAP_EVENT_NOTE_CHOKE, 2),
        NUMBER(CLAP_EVENT_NOTE_END, 3),
        NUMBER(CLAP_EVENT_NOTE_EXPRESSION, 4),
        NUMBER(CLAP_EVENT_PARAM_VALUE, 5),
        NUMBER(CLAP_EVENT_PARAM_MOD, 6),
        NUMBER(CLAP_EVENT_PARAM_GESTURE_BEGIN, 7),
        NUMBER(CLAP_EVENT_PARAM_GESTURE_END, 8),
        NUMBER(CLAP_EVENT_TRANSPORT, 9),
        NUMBER(CLAP_EVENT_MIDI, 10),
        NUMBER(CLAP_EVENT_MIDI_SYSEX, 11),
        NUMBER(CLAP_EVENT_MIDI2, 12),
        NUMBER(CLAP_NOTE_EXPRESSION_VOLUME, 0),
        NUMBER(CLAP_NOTE_EXPRESSION_PAN, 1),
        NUMBER(CLAP_NOTE_EXPRESSION_TUNING, 2),
        NUMBER(CLAP_NOTE_EXPRESSION_VIBRATO, 3),
        NUMBER(CLAP_NOTE_EXPRESSION_EXPRESSION, 4),
        NUMBER(CLAP_NOTE_EXPRESSION_BRIGHTNESS, 5),
        NUMBER(CLAP_NOTE_EXPRESSION_PRESSURE, 6),
        NUMBER(CLAP_TRANSPORT_HAS_TEMPO, 0x1),
        NUMBER(CLAP_TRANSPORT_HAS_BEATS_TIMELINE, 0x2),
        NUMBER(CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, 0x4),
        NUMBER(CLAP_TRANSPORT_HAS_TIME_SIGNATURE, 0x8),
        NUMBER(CLAP_TRANSPORT_IS_PLAYING, 0x10),
        NUMBER(CLAP_TRANSPORT_IS_RECORDING, 0x20),
        NUMBER(CLAP_TRANSPORT_IS_LOOP_ACTIVE, 0x40),
        NUMBER(CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL, 0x80),
        NUMBER(CLAP_PROCESS_ERROR, 0),
        NUMBER(CLAP_PROCESS_CONTINUE, 1),
        NUMBER(CLAP_PROCESS_CONTINUE_IF_NOT_QUIET, 2),
        NUMBER(CLAP_PROCESS_TAIL, 3),
        NUMBER(CLAP_PROCESS_SLEEP, 4),

        NUMBER(CLAP_AUDIO_PORT_IS_MAIN, 0x1),
        NUMBER(CLAP_AUDIO_PORT_SUPPORTS_64BITS, 0x2),
        NUMBER(CLAP_AUDIO_PORT_PREFERS_64BITS, 0x4),
        NUMBER(CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE, 0x8),
        NUMBER(CLAP_AUDIO_PORTS_RESCAN_NAMES, 0x1),
        NUMBER(CLAP_AUDIO_PORTS_RESCAN_FLAGS, 0x2),
        NUMBER(CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT, 0x4),
        NUMBER(CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE, 0x8),
        NUMBER(CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR, 0x10),
        NUMBER(CLAP_AUDIO_PORTS_RESCAN_LIST, 0x20),
        NUMBER(CLAP_NOTE_DIALECT_CLAP, 0x1),
        NUMBER(CLAP_NOTE_DIALECT_MIDI, 0x2),
        NUMBER(CLAP_NOTE_DIALECT_MIDI_MPE, 0x4),
        NUMBER(CLAP_NOTE_DIALECT_MIDI2, 0x8),
        NUMBER(CLAP_NOTE_PORTS_RESCAN_ALL, 0x1),
        NUMBER(CLAP_NOTE_PORTS_RESCAN_NAMES, 0x2),
        NUMBER(CLAP_PARAM_IS_STEPPED, 0x1),
        NUMBER(CLAP_PARAM_IS_PERIODIC, 0x2),
        NUMBER(CLAP_PARAM_IS_HIDDEN, 0x4),
        NUMBER(CLAP_PARAM_IS_READONLY, 0x8),
        NUMBER(CLAP_PARAM_IS_BYPASS, 0x10),
        NUMBER(CLAP_PARAM_IS_AUTOMATABLE, 0x20),
        NUMBER(CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID, 0x40),
        NUMBER(CLAP_PARAM_IS_AUTOMATABLE_PER_KEY, 0x80),
        NUMBER(CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL, 0x100),
        NUMBER(CLAP_PARAM_IS_AUTOMATABLE_PER_PORT, 0x200),
        NUMBER(CLAP_PARAM_IS_MODULATABLE, 0x400),
        NUMBER(CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID, 0x800),
        NUMBER(CLAP_PARAM_IS_MODULATABLE_PER_KEY, 0x1000),
        NUMBER(CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL, 0x2000),
        NUMBER(CLAP_PARAM_IS_MODULATABLE_PER_PORT, 0x4000),
        NUMBER(CLAP_PARAM_REQUIRES_PROCESS, 0x8000),
        NUMBER(CLAP_PARAM_IS_ENUM, 0x10000),
        NUMBER(CLAP_PARAM_RESCAN_VALUES, 0x1),
        NUMBER(CLAP_PARAM_RESCAN_TEXT, 0x2),
        NUMBER(CLAP_PARAM_RESCAN_INFO, 0x4),
        NUMBER(CLAP_PARAM_RESCAN_ALL, 0x8),
        NUMBER(CLAP_PARAM_CLEAR_ALL, 0x1),
        NUMBER(CLAP_PARAM_CLEAR_AUTOMATIONS, 0x2),
        NUMBER(CLAP_PARAM_CLEAR_MODULATIONS, 0x4),
        NUMBER(CLAP_RENDER_REALTIME, 0),
        NUMBER(CLAP_RENDER_OFFLINE, 1),
        NUMBER(CLAP_POSIX_FD_READ, 0x1),
        NUMBER(CLAP_POSIX_FD_WRITE, 0x2),
        NUMBER(CLAP_POSIX_FD_ERROR, 0x4),
        NUMBER(CLAP_LOG_DEBUG, 0),
        NUMBER(CLAP_LOG_INFO, 1),
        NUMBER(CLAP_LOG_WARNING, 2),
        NUMBER(CLAP_LOG_ERROR, 3),
        NUMBER(CLAP_LOG_FATAL, 4),
        NUMBER(CLAP_LOG_HOST_MISBEHAVING, 5),
        NUMBER(CLAP_LOG_PLUGIN_MISBEHAVING, 6),

        NUMBER(CLAP_PRESET_DISCOVERY_LOCATION_FILE, 0),
        NUMBER(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, 1),
        NUMBER(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, 0x1),
        NUMBER(CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, 0x2),
        NUMBER(CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT, 0x4),
        NUMBER(CLAP_PRESET_DISCOVERY_IS_FAVORITE, 0x8),
#undef NUMBER
    };
    // A failure prints both numbers in decimal, so a flag such as 0x8000 shows as 32768; the name
    // tells which row it was.
    for (const auto& c : cases) EXPECT_EQ(c.value, c.published) << c.name;
}

// A host asks for an extension or a factory by these strings and nothing else, so each must be
// the published one and no two may be equal.
TEST(ClapAbiTest, ExtensionAndFactoryIdsAreThePublishedStrings) {
    // The macro uses its first argument twice: spelled out as text for the message, and evaluated
    // for the string that the declaration really holds.
    const struct {
        const char* name;
        const char* value;
        const char* published;
    } cases[] = {
#define ID(name, published) {#name, name, published}
        ID(CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory"),
        ID(CLAP_PRESET_DISCOVERY_FACTORY_ID, "clap.preset-discovery-factory/2"),
        ID(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT, "clap.preset-discovery-factory/draft-2"),
        ID(CLAP_EXT_AUDIO_PORTS, "clap.audio-ports"),
        ID(CLAP_EXT_NOTE_PORTS, "clap.note-ports"),
        ID(CLAP_EXT_PARAMS, "clap.params"),
        ID(CLAP_EXT_STATE, "clap.state"),
        ID(CLAP_EXT_LATENCY, "clap.latency"),
        ID(CLAP_EXT_RENDER, "clap.render"),
        ID(CLAP_EXT_GUI, "clap.gui"),
        ID(CLAP_EXT_TIMER_SUPPORT, "clap.timer-support"),
        ID(CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support"),
        ID(CLAP_EXT_LOG, "clap.log"),
        ID(CLAP_EXT_THREAD_CHECK, "clap.thread-check"),
        ID(CLAP_EXT_NOTE_NAME, "clap.note-name"),
        ID(CLAP_EXT_TAIL, "clap.tail"),
        ID(CLAP_EXT_PRESET_LOAD, "clap.preset-load/2"),
        ID(CLAP_EXT_PRESET_LOAD_COMPAT, "clap.preset-load.draft/2"),
#undef ID
    };
    // Holds std::string and not const char*, so equal ids are found by their characters. Two
    // declarations with the same text may or may not share an address.
    std::set<std::string> distinct;
    for (const auto& c : cases) {
        // Compares characters. A plain == on the pointers would depend on whether the compiler
        // merged equal literals.
        EXPECT_STREQ(c.value, c.published) << c.name;
        // insert gives false in second when the text is already in the set, so the later of two
        // equal ids is the one named. This catches a current id and its COMPAT partner given the
        // same text, such as "clap.preset-load/2" for both, even if the expected column had been
        // copied wrongly as well.
        EXPECT_TRUE(distinct.insert(c.value).second) << c.name << " repeats another id";
    }
}

// No check for repeats here, unlike the ids: "mono" and "stereo" each stand twice by right, once
// as a port type and once as a plug-in feature.
TEST(ClapAbiTest, PortTypesWindowApisAndFeaturesAreThePublishedStrings) {
    const struct {
        const char* name;
        const char* value;
        const char* published;
    } cases[] = {
#define NAME(name, published) {#name, name, published}
        NAME(CLAP_PORT_MONO, "mono"),
        NAME(CLAP_PORT_STEREO, "stereo"),
        NAME(CLAP_WINDOW_API_WIN32, "win32"),
        NAME(CLAP_WINDOW_API_X11, "x11"),
        NAME(CLAP_PLUGIN_FEATURE_INSTRUMENT, "instrument"),
        NAME(CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, "audio-effect"),
        NAME(CLAP_PLUGIN_FEATURE_NOTE_EFFECT, "note-effect"),
        NAME(CLAP_PLUGIN_FEATURE_NOTE_DETECTOR, "note-detector"),
        NAME(CLAP_PLUGIN_FEATURE_ANALYZER, "analyzer"),
        NAME(CLAP_PLUGIN_FEATURE_FILTER, "filter"),
        NAME(CLAP_PLUGIN_FEATURE_DISTORTION, "distortion"),
        NAME(CLAP_PLUGIN_FEATURE_GLITCH, "glitch"),
        NAME(CLAP_PLUGIN_FEATURE_MONO, "mono"),
        NAME(CLAP_PLUGIN_FEATURE_STEREO, "stereo"),
#undef NAME
    };
    for (const auto& c : cases) EXPECT_STREQ(c.value, c.published) << c.name;
}

// Covers both spellings of the version, the constant and the initialiser, and then the rule on
// either side of its boundary at major 1.
TEST(ClapAbiTest, VersionIsOneTwoTenAndEveryMajorFromOneIsCompatible) {
    // CLAP_VERSION_INIT serves as an initialiser, so it needs a variable before its members can be
    // read.
    const clap_version_t initialised = CLAP_VERSION_INIT;
    // Both are of type clap_version_t, which lets the braces form one list, and the same three
    // checks then cover the two.
    for (const clap_version_t& v : {CLAP_VERSION, initialised}) {
        EXPECT_EQ(v.major, 1u);
        EXPECT_EQ(v.minor, 2u);
        EXPECT_EQ(v.revision, 10u);
    }

    // Each row rules out a likely wrong rule. 0.19.0 shows that a high minor doesn't make up for
    // major 0, 1.0.0 and 1.1.10 that a minor below ours is accepted, and 2.0.0 that the major need
    // not equal ours.
    const struct {
        clap_version_t version;
        bool compatible;
    } cases[] = {
        {{0, 0, 0}, false}, {{0, 19, 0}, false}, {{1, 0, 0}, true},
        {{1, 1, 10}, true}, {{1, 2, 10}, true},  {{2, 0, 0}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clap_version_is_compatible(c.version), c.compatible)
            << c.version.major << "." << c.version.minor << "." << c.version.revision;
    }
}
