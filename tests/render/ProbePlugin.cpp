// A plug-in for the renderer's tests. It passes its input through, times twice its "Gain"
// parameter, and appends every life-cycle request, parameter change and the time information of
// each block to the file that BRAKVANE_PROBE_LOG names. BRAKVANE_PROBE_IO="INS OUTS" sets its
// channel counts (default "2 2"); output j plays input min(j, INS - 1).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audioeffectx.h"

namespace {

struct ProbeProgram {
    const char* name;
    float gain;
};
// Names that are awkward as file names, on purpose.
const ProbeProgram kPrograms[] = {{"Plain", 0.5f}, {"Half/Gain: x?", 0.25f}, {"  ", 0.5f}};
constexpr int kNumPrograms = 3;
// Two that only their spaces tell apart.
const char* const kParameterNames[] = {"Gain", "Tone", "T one"};
constexpr int kNumParams = 3;

class Probe : public AudioEffectX {
public:
    explicit Probe(audioMasterCallback master) : AudioEffectX(master, kNumPrograms, kNumParams) {
        int ins = 2, outs = 2;
        if (const char* io = std::getenv("BRAKVANE_PROBE_IO"))
            std::sscanf(io, "%d %d", &ins, &outs);
        setNumInputs(ins);
        setNumOutputs(outs);
        setUniqueID(CCONST('P', 'r', 'b', 'e'));
        canProcessReplacing();
        const char* path = std::getenv("BRAKVANE_PROBE_LOG");
        log_ = path ? std::fopen(path, "a") : nullptr;
    }
    ~Probe() override {
        if (log_) std::fclose(log_);
    }

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override {
        switch (opcode) {
            case effOpen: note("open"); break;
            case effClose: note("close"); break;
            case effSetProgram: note("program %ld", static_cast<long>(value)); break;
            case effSetSampleRate: note("rate %.17g", static_cast<double>(opt)); break;
            case effSetBlockSize: note("blocksize %ld", static_cast<long>(value)); break;
            case effMainsChanged: note("%s", value ? "resume" : "suspend"); break;
            case effStartProcess: note("start"); break;
            case effStopProcess: note("stop"); break;
            default: break;
        }
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }

    void setProgram(int32_t program) override {
        if (program < 0 || program >= kNumPrograms) return;
        AudioEffectX::setProgram(program);
        values_[0] = kPrograms[program].gain;
    }
    void getProgramName(char* name) override {
        vst_strncpy(name, kPrograms[getProgram()].name, kVstMaxProgNameLen);
    }
    bool getProgramNameIndexed(int32_t, int32_t index, char* text) override {
        if (index < 0 || index >= kNumPrograms) return false;
        vst_strncpy(text, kPrograms[index].name, kVstMaxProgNameLen);
        return true;
    }

    void setParameter(int32_t index, float value) override {
        if (index < 0 || index >= kNumParams) return;
        values_[index] = value;
        note("param %d %.9g", index, static_cast<double>(value));
    }
    float getParameter(int32_t index) override {
        return index >= 0 && index < kNumParams ? values_[index] : 0.0f;
    }
    void getParameterName(int32_t index, char* text) override {
        if (index >= 0 && index < kNumParams) vst_strncpy(text, kParameterNames[index], 16);
    }
    bool getEffectName(char* name) override {
        vst_strncpy(name, "probe", kVstMaxEffectNameLen);
        return true;
    }

    void processReplacing(float** inputs, float** outputs, int32_t frames) override {
        const VstTimeInfo* t =
            getTimeInfo(kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid);
        if (t)
            note("block %d %.17g %.17g %.17g %.17g %.17g %d %d %d", frames, t->samplePos,
                 t->sampleRate, t->ppqPos, t->tempo, t->barStartPos, t->timeSigNumerator,
                 t->timeSigDenominator, t->flags);
        else
            note("block %d none", frames);
        const int ins = cEffect.numInputs;
        for (int j = 0; j < cEffect.numOutputs; ++j)
            for (int32_t i = 0; i < frames; ++i)
                outputs[j][i] =
                    ins > 0 ? 2.0f * values_[0] * inputs[j < ins ? j : ins - 1][i] : 0.0f;
    }

private:
    __attribute__((format(printf, 2, 3))) void note(const char* format, ...) {
        if (!log_) return;
        va_list args;
        va_start(args, format);
        std::vfprintf(log_, format, args);
        va_end(args);
        std::fputc('\n', log_);
    }

    std::FILE* log_ = nullptr;
    float values_[kNumParams] = {0.5f, 0.5f, 0.5f};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(
    audioMasterCallback master) {
    return (new Probe(master))->getAeffect();
}
