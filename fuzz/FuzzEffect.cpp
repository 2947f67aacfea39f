// libFuzzer target: the input is a script of host requests to one fresh effect, created through
// its entry function and driven through the interface structure as a host drives it.
//
// Each request starts with one byte that picks it; its arguments follow:
//   parameter set / get        index (mostly 0..26, sometimes any), value (odd floats included)
//   program change             any 32-bit number, small ones mostly
//   program name               set a text of 0..300 bytes, read it back, read names by index
//   time information           null, or sample rate, tempo, position, bar start, flags
//   MIDI                       a list of up to 64 events: MIDI bytes, SysEx, unknown types
//   audio block                0..4096 frames, separate or in place, of one of several signals
//   accumulating block         the same through process
//   resume / suspend
//   dispatcher                 an opcode that a host may send, with valid buffers
//   unknown opcode             80..2000, with a valid zeroed buffer
//   close and create again
//
// What is checked, besides what AddressSanitizer and UndefinedBehaviorSanitizer see (every host
// buffer has exactly the size the interface gives it, so a write past it is an error):
//   - every output sample of processReplacing is written;
//   - the output is finite as long as every parameter (as getParameter reads it back) has been
//     finite and inside 0..1 and every input sample finite and within +-16, since the effect was
//     created. The time information does not matter here: the effect must cope with any.
//     After a parameter or input outside those bounds the filter may keep huge but finite state
//     that later overflows, so from then on only the sanitizers judge;
//   - effSetProgram with a number outside 0..15 leaves the current program.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "InProcessHost.h"
#include "MyVstMain.h"
#include "ParameterTable.h"
#include "aeffectx.h"

namespace {

VstTimeInfo hostTime;
vsthost::InProcessHost host;  // hands out hostTime, or null where the script takes it away

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "brakvane_fuzz: %s\n", what);
    std::abort();
}

// The input, read from the front; past its end every read gives 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ >= end_; }
    uint8_t u8() { return p_ < end_ ? *p_++ : 0; }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    uint64_t u64() { return uint64_t(u32()) | (uint64_t(u32()) << 32); }
    float rawFloat() {
        const uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    double rawDouble() {
        const uint64_t bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

const float kOddFloats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            0.5f,
                            0.33f,
                            0.66f,
                            1.0f / 6.0f,
                            0.9999999f,
                            1.0000001f,
                            -1.0f,
                            2.0f,
                            1e-45f,
                            1.17549435e-38f,
                            3.4028235e38f,
                            -3.4028235e38f,
                            1e30f,
                            -1e30f,
                            -134217728.0f,
                            2147483648.0f,
                            1e9f,
                            0.0625f,
                            0.125f,
                            0.02f,
                            0.055f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
constexpr size_t kOddFloatCount = sizeof kOddFloats / sizeof kOddFloats[0];

const double kOddDoubles[] = {0.0,
                              -0.0,
                              1.0,
                              44100.0,
                              48000.0,
                              8000.0,
                              192000.0,
                              768000.0,
                              -44100.0,
                              120.0,
                              999.0,
                              1e-300,
                              1e300,
                              4.0,
                              3.999999,
                              -4.0,
                              1e9,
                              2147483648.0 * 4,
                              4.9e-324,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
constexpr size_t kOddDoubleCount = sizeof kOddDoubles / sizeof kOddDoubles[0];

// A parameter value: mostly inside 0..1, often an odd one, sometimes any bit pattern.
float value(Bytes& in) {
    const uint8_t kind = in.u8();
    if (kind < 96) return float(in.u16()) / 65535.0f;
    if (kind < 224) return kOddFloats[in.u8() % kOddFloatCount];
    return in.rawFloat();
}

double timeValue(Bytes& in) {
    const uint8_t kind = in.u8();
    if (kind < 160) return kOddDoubles[in.u8() % kOddDoubleCount];
    if (kind < 224) return double(in.u16()) / 64.0;
    return in.rawDouble();
}

int32_t parameterIndex(Bytes& in) {
    const uint8_t kind = in.u8();
    if (kind < 240) return kind % kNumParams;
    const int32_t odd[] = {-1, kNumParams, 10000, INT32_MIN, INT32_MAX};
    return odd[kind % 5];
}

// The interface's SysEx event: its bytes live elsewhere, behind a pointer.
struct VstMidiSysexEvent {
    int32_t type, byteSize, deltaFrames, flags, dumpBytes;
    intptr_t resvd1;
    char* sysexDump;
    intptr_t resvd2;
};

class Session {
public:
    Session() { create(); }
    ~Session() { close(); }

    void run(Bytes& in) {
        for (int requests = 0; !in.empty() && requests < 4000; ++requests) {
            switch (in.u8() % 16) {
                case 0:
                case 1: setParameter(in); break;
                case 2: effect_->getParameter(effect_, parameterIndex(in)); break;
                case 3: setProgram(in); break;
                case 4: programNames(in); break;
                case 5: timeInformation(in); break;
                case 6: midi(in); break;
                case 7:
                case 8:
                case 9: block(in, false); break;
                case 10: block(in, true); break;
                case 11: dispatch(effMainsChanged, 0, in.u8() & 1); break;
                case 12:
                case 13: safeOpcode(in); break;
                case 14: unknownOpcode(in); break;
                case 15:
                    if (recreated_++ < 2) {
                        close();
                        create();
                    }
                    break;
            }
        }
    }

private:
    void create() {
        hostTime = VstTimeInfo{};
        hostTime.sampleRate = 44100.0;
        hostTime.tempo = 120.0;
        hostTime.timeSigNumerator = hostTime.timeSigDenominator = 4;
        hostTime.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstBarsValid;
        host.time = &hostTime;
        effect_ = main_plugin(vsthost::InProcessHost::callback);
        if (!effect_) fault("the entry function created no effect");
        host.attach(effect_);
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(effSetBlockSize, 0, 4096);
        dispatch(effMainsChanged, 0, 1);
        sane_ = true;
    }

    void close() {
        if (!effect_) return;
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        effect_ = nullptr;
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
    }

    // Whether every parameter reads back finite and inside its range (kRelease follows kSens at
    // twice its value).
    bool parametersSane() {
        for (int32_t i = 0; i < kNumParams; ++i) {
            if (kParameters[i].kind != ParameterKind::user) continue;
            const float v = effect_->getParameter(effect_, i);
            const float top = i == kRelease ? 2.0f : 1.0f;
            if (!(v >= 0.0f && v <= top)) return false;
        }
        return true;
    }

    void setParameter(Bytes& in) {
        const int32_t index = parameterIndex(in);
        effect_->setParameter(effect_, index, value(in));
        if (!parametersSane()) sane_ = false;
    }

    void setProgram(Bytes& in) {
        // A host passes an int: values of 64 bits are not asked about (the interface layer
        // truncates them to 32 bits before it checks them).
        const uint8_t kind = in.u8();
        const intptr_t program = kind < 200 ? intptr_t(kind % 20) - 2 : intptr_t(int32_t(in.u32()));
        const intptr_t before = dispatch(effGetProgram);
        dispatch(effSetProgram, 0, program);
        if ((program < 0 || program >= kNumPrograms) && dispatch(effGetProgram) != before)
            fault("effSetProgram with a number outside 0..15 changed the program");
        if (!parametersSane()) sane_ = false;
    }

    void programNames(Bytes& in) {
        std::vector<char> text(in.u16() % 301 + 1);
        for (size_t i = 0; i + 1 < text.size(); ++i) text[i] = char(in.u8() | 1);
        text.back() = 0;
        dispatch(effSetProgramName, 0, 0, text.data());
        std::vector<char> name(kVstMaxProgNameLen);
        dispatch(effGetProgramName, 0, 0, name.data());
        if (!std::memchr(name.data(), 0, name.size())) fault("a program name without its end");
        const int32_t index = int32_t(in.u8()) - 8;
        std::vector<char> indexed(kVstMaxProgNameLen);
        dispatch(effGetProgramNameIndexed, index, in.u8(), indexed.data());
    }

    void timeInformation(Bytes& in) {
        const uint8_t kind = in.u8();
        host.time = kind >= 16 ? &hostTime : nullptr;
        if (!host.time) return;
        hostTime.sampleRate = kind & 1 ? timeValue(in) : 44100.0;
        hostTime.tempo = kind & 2 ? timeValue(in) : 120.0;
        hostTime.ppqPos = kind & 4 ? timeValue(in) : hostTime.ppqPos;
        hostTime.barStartPos = kind & 8 ? timeValue(in) : std::floor(hostTime.ppqPos / 4.0) * 4.0;
        hostTime.flags = kind & 32 ? int32_t(in.u32()) : hostTime.flags;
    }

    void midi(Bytes& in) {
        const int count = in.u8() % 65;
        const size_t n = static_cast<size_t>(count);
        std::vector<VstMidiEvent> events(n);
        std::vector<VstMidiSysexEvent> sysex(n);
        std::vector<std::vector<char>> dumps(n);
        std::vector<char> block(sizeof(VstEvents) + sizeof(VstEvent*) * n);
        auto* list = reinterpret_cast<VstEvents*>(block.data());
        list->numEvents = count;
        VstEvent** slots = list->events;  // numEvents of them, though the type declares two
        for (int i = 0; i < count; ++i) {
            const uint8_t kind = in.u8();
            if (kind < 16) {
                VstMidiSysexEvent& e = sysex[size_t(i)];
                dumps[size_t(i)].resize(in.u8());
                for (char& b : dumps[size_t(i)]) b = char(in.u8());
                e.type = kVstSysExType;
                e.byteSize = sizeof e;
                e.deltaFrames = in.u8();
                e.dumpBytes = int32_t(dumps[size_t(i)].size());
                e.sysexDump = dumps[size_t(i)].data();
                slots[i] = reinterpret_cast<VstEvent*>(&e);
            } else {
                VstMidiEvent& e = events[size_t(i)];
                e.type = kind < 224 ? kVstMidiType : int32_t(in.u8()) - 16;  // no SysEx layout
                if (e.type == kVstSysExType) e.type = 7;
                e.byteSize = sizeof e;
                e.deltaFrames = in.u8();
                for (int b = 0; b < 3; ++b) e.midiData[b] = char(in.u8());
                slots[i] = reinterpret_cast<VstEvent*>(&e);
            }
        }
        dispatch(effProcessEvents, 0, 0, list);
    }

    // A signal; false when it goes outside what a host normally delivers.
    bool fill(Bytes& in, std::vector<float>& channel, int c) {
        const uint8_t kind = in.u8();
        const float level = float(in.u8()) / 16.0f;  // up to 15.9
        bool normal = true;
        for (size_t i = 0; i < channel.size(); ++i) {
            float x;
            switch (kind % 6) {
                case 0: x = 0.0f; break;
                case 1: x = level * std::sin(0.01f * float(i) * float(kind + c)); break;
                case 2: x = level * (float(std::rand() % 2001) / 1000.0f - 1.0f); break;
                case 3: x = i % 64 == 0 ? level : 0.0f; break;
                case 4: x = kOddFloats[in.u8() % kOddFloatCount]; break;
                default: x = in.rawFloat(); break;
            }
            if (!(std::fabs(x) <= 16.0f)) normal = false;
            channel[i] = x;
        }
        return normal;
    }

    void block(Bytes& in, bool accumulating) {
        const uint8_t sizeKind = in.u8();
        int32_t frames = sizeKind < 32 ? int32_t(sizeKind % 4) : int32_t(in.u16() % 4097);
        if (framesDone_ + frames > kFrameBudget) frames = 0;
        framesDone_ += frames;
        const bool inPlace = !accumulating && (sizeKind & 1);
        const size_t n = static_cast<size_t>(frames);
        std::vector<float> inL(n), inR(n);
        const bool leftNormal = fill(in, inL, 0);  // both channels always read their bytes
        const bool inputNormal = fill(in, inR, 1) && leftNormal;
        if (!inputNormal) sane_ = false;

        constexpr float kUnwritten = -12345.25f;
        const float prefill = accumulating ? 0.25f : kUnwritten;
        std::vector<float> outL(n, prefill), outR(n, prefill);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        float** out = inPlace ? inputs : outputs;
        if (accumulating)
            effect_->process(effect_, inputs, outputs, frames);
        else
            effect_->processReplacing(effect_, inputs, out, frames);

        for (int c = 0; c < 2; ++c)
            for (int32_t i = 0; i < frames; ++i) {
                const float v = out[c][i];
                if (!inPlace && !accumulating && v == kUnwritten)
                    fault("processReplacing left an output sample unwritten");
                if (sane_ && !std::isfinite(v))
                    fault("output not finite for finite input and parameters in range");
            }
        if (host.time && std::isfinite(hostTime.ppqPos) && std::isfinite(hostTime.tempo) &&
            hostTime.sampleRate > 0.0)
            hostTime.ppqPos += frames / hostTime.sampleRate * hostTime.tempo / 60.0;
    }

    void safeOpcode(Bytes& in) {
        const int32_t index = int32_t(in.u32());
        const intptr_t number = intptr_t(int32_t(in.u32()));
        switch (in.u8() % 20) {
            case 0: dispatch(effGetProgram); break;
            case 1: {
                std::vector<char> text(kParamTextSize);
                const int32_t opcodes[] = {effGetParamLabel, effGetParamDisplay, effGetParamName};
                dispatch(opcodes[in.u8() % 3], parameterIndex(in), 0, text.data());
                if (!std::memchr(text.data(), 0, text.size()))
                    fault("a parameter text without its end");
                break;
            }
            case 2: dispatch(effSetSampleRate, 0, 0, nullptr, float(timeValue(in))); break;
            case 3: dispatch(effSetBlockSize, 0, number); break;
            case 4: {
                ERect* rect = nullptr;
                dispatch(effEditGetRect, 0, 0, &rect);
                break;
            }
            case 5: dispatch(effIdentify); break;
            case 6: dispatch(effCanBeAutomated, index); break;
            case 7: {
                char text[] = "0.5";
                dispatch(effString2Parameter, index, 0, text);
                break;
            }
            case 8: dispatch(effGetPlugCategory); break;
            case 9: {
                std::vector<char> text(kVstMaxEffectNameLen);
                dispatch(effGetEffectName, 0, 0, text.data());
                break;
            }
            case 10: {
                std::vector<char> text(kVstMaxVendorStrLen);
                dispatch(effGetVendorString, 0, 0, text.data());
                break;
            }
            case 11: {
                std::vector<char> text(kVstMaxProductStrLen);
                dispatch(effGetProductString, 0, 0, text.data());
                break;
            }
            case 12: dispatch(effGetVendorVersion); break;
            case 13: {
                std::vector<char> text(in.u8() % 65 + 1);
                for (size_t i = 0; i + 1 < text.size(); ++i) text[i] = char(in.u8() | 1);
                text.back() = 0;
                const intptr_t answer = dispatch(effCanDo, 0, 0, text.data());
                if (answer < -1 || answer > 1) fault("canDo answered outside -1..1");
                break;
            }
            case 14: dispatch(effGetTailSize); break;
            case 15: {
                std::vector<char> properties(256);
                dispatch(effGetParameterProperties, index, 0, properties.data());
                break;
            }
            case 16: dispatch(effGetVstVersion); break;
            case 17: dispatch(in.u8() & 1 ? effStartProcess : effStopProcess); break;
            case 18: dispatch(effSetBypass, 0, number); break;
            default: dispatch(effSetEditKnobMode, 0, number); break;
        }
    }

    void unknownOpcode(Bytes& in) {
        const int32_t opcode = 80 + int32_t(in.u16() % 1921);
        std::vector<char> buffer(4096);
        if (dispatch(opcode, int32_t(in.u32()), intptr_t(int32_t(in.u32())), buffer.data(),
                     in.rawFloat()) != 0)
            fault("an unknown opcode answered non-zero");
    }

    // Few enough frames to keep the runs quick; a whole bar fits at 8000 Hz or at 650 beats per
    // minute, which the time information can set.
    static constexpr int64_t kFrameBudget = 16384;

    AEffect* effect_ = nullptr;
    bool sane_ = true;
    int64_t framesDone_ = 0;
    int recreated_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::srand(1);  // the effect draws its slices from rand(): the same input, the same run
    Bytes in(data, size);
    Session session;
    session.run(in);
    return 0;
}
