// Our own declarations of the published VST 3 binary interface: the types, ids, result codes,
// structures and abstract interfaces that a host and a plug-in hand each other across a module's
// boundary. The binary form is the contract: the order and types of the members, the order of the
// virtual methods (each one's slot in the table the object points to) and the calling convention.
// Nothing here may be reordered or extended: the interface grows by new interfaces that an object
// hands out through queryInterface, never by new methods on an old one.
//
// Every difference between platforms is decided in this file: the calling convention, the
// packing of the structures, the byte order of the 16-byte ids and the values of the result codes.
#pragma once

#include <cstddef>
#include <cstdint>

// The calling convention of every interface method and of the factory entry: stdcall on 32-bit
// x86 Windows. 64-bit Windows and Linux have a single convention, so the macro is empty there.
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define VST3_CALL __stdcall
#else
#define VST3_CALL
#endif

// The interface wraps the structures it declares in a packing of 16 bytes on 64-bit targets, which
// leaves every member at its natural place, and of 8 on 32-bit ones. The factory's and the view's
// structures are outside it and keep the compiler's own layout.
#if UINTPTR_MAX > UINT32_MAX
#define VST3_PACK_BEGIN _Pragma("pack(push, 16)")
#else
#define VST3_PACK_BEGIN _Pragma("pack(push, 8)")
#endif
#define VST3_PACK_END _Pragma("pack(pop)")

// The two note expression events are packed to 4 bytes on 32-bit Windows only, which aligns the
// union in Event to 4 there.
#if defined(_WIN32) && !defined(_WIN64)
#define VST3_PACK_NOTE_EXPRESSION_BEGIN _Pragma("pack(push, 4)")
#define VST3_PACK_NOTE_EXPRESSION_END _Pragma("pack(pop)")
#else
#define VST3_PACK_NOTE_EXPRESSION_BEGIN
#define VST3_PACK_NOTE_EXPRESSION_END
#endif

namespace vst3 {

// On Windows the ids lie in memory as COM's GUIDs do and the result codes are COM's HRESULTs.
#if defined(_WIN32)
inline constexpr bool kComCompatible = true;
#else
inline constexpr bool kComCompatible = false;
#endif

using tresult = int32_t;
using TBool = uint8_t;   // 0 or 1; one byte wherever it crosses, never a C++ bool
using TChar = char16_t;  // every text the interface hands over is UTF-16
using String128 = TChar[128];
using FIDString = const char*;  // a name; IPluginFactory::createInstance passes ids' bytes in it
using TUID = char[16];          // a class or interface id as its 16 bytes

using ParamID = uint32_t;   // 0 to 0x7FFFFFFF; the ids above belong to the host
using ParamValue = double;  // normalised, 0 to 1
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using UnitID = int32_t;
using ProgramListID = int32_t;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64_t;
using TQuarterNotes = double;
using Speaker = uint64_t;
using SpeakerArrangement = uint64_t;  // one bit for each speaker of the bus

inline constexpr ParamID kNoParamId = 0xFFFFFFFF;

// Result codes. kResultTrue and kResultOk are the same code; kResultFalse is a success that
// answers no.
namespace detail {
constexpr tresult comCode(uint32_t code) { return static_cast<tresult>(code); }
}  // namespace detail
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kNoInterface = kComCompatible ? detail::comCode(0x80004002) : -1;
inline constexpr tresult kInvalidArgument = kComCompatible ? detail::comCode(0x80070057) : 2;
inline constexpr tresult kNotImplemented = kComCompatible ? detail::comCode(0x80004001) : 3;
inline constexpr tresult kInternalError = kComCompatible ? detail::comCode(0x80004005) : 4;
inline constexpr tresult kNotInitialized = kComCompatible ? detail::comCode(0x8000FFFF) : 5;
inline constexpr tresult kOutOfMemory = kComCompatible ? detail::comCode(0x8007000E) : 6;

// A class or interface id as it lies in memory. Ids are published as four 32-bit words; what
// crosses the boundary is always the 16 bytes, never the words.
struct Uid {
    TUID bytes;
};

namespace detail {
// The byte of the four words, counted from the most significant byte of the first, that lands at
// each place of the id. Elsewhere that is the words' own order; a GUID keeps its first word and
// both halves of its second in little-endian order.
constexpr int uidSourceByte(int place) {
    constexpr int kGuidOrder[8] = {3, 2, 1, 0, 5, 4, 7, 6};
    return kComCompatible && place < 8 ? kGuidOrder[place] : place;
}
}  // namespace detail

// The id of the four published words, in this platform's byte order.
constexpr Uid makeUid(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    const uint32_t words[4] = {w1, w2, w3, w4};
    Uid id{};
    for (int place = 0; place < 16; ++place) {
        const int source = detail::uidSourceByte(place);
        const uint32_t shift = 24 - 8 * static_cast<uint32_t>(source % 4);
        id.bytes[place] = static_cast<char>((words[source / 4] >> shift) & 0xFF);
    }
    return id;
}

// Whether two ids are the same 16 bytes; either may come from the other side of the boundary.
constexpr bool sameUid(const char* a, const char* b) {
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The root of every interface. An object starts with one reference, held by whoever created it.
// queryInterface hands out the asked-for interface with a reference added, or sets *obj to null
// and answers kNoInterface; release answers the count that remains and the object deletes itself
// when that is zero.
class FUnknown {
public:
    static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

    virtual tresult VST3_CALL queryInterface(const TUID interfaceId, void** obj) = 0;
    virtual uint32_t VST3_CALL addRef() = 0;
    virtual uint32_t VST3_CALL release() = 0;
};

// A stream of bytes with one position for reading and writing; the host's, for a state that is
// saved or restored. The counts that read, write and seek hand back may be null.
class IBStream : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

    enum SeekMode : int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

    virtual tresult VST3_CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult VST3_CALL write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult VST3_CALL seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult VST3_CALL tell(int64_t* pos) = 0;
};

// Asked of a stream whose size is known, as a file's or a memory block's is. A separate interface
// on the same object, not an extension of IBStream's table.
class ISizeableStream : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);

    virtual tresult VST3_CALL getStreamSize(int64_t& size) = 0;
    virtual tresult VST3_CALL setStreamSize(int64_t size) = 0;
};

}  // namespace vst3
