#include "Vst3Scenarios.h"

#include <bitset>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "HostWindow.h"

namespace torture {

namespace {

using vst3::SpeakerArrangement;

constexpr int32_t kFrames = 512;

int speakers(SpeakerArrangement a) { return int(std::bitset<64>(a).count()); }

// Buffers for one block on every audio bus as the plug-in announces it now, and the data of a
// call the scenario makes itself, outside the host's setup.
class HandBlock {
public:
    explicit HandBlock(vst3host::Plugin& p) {
        for (auto dir : {vst3::kInput, vst3::kOutput}) {
            auto& buses = dir == vst3::kInput ? ins_ : outs_;
            for (int32_t b = 0; b < p.busCount(vst3::kAudio, dir); ++b) {
                const auto info = p.busInfo(vst3::kAudio, dir, b);
                const int32_t n = info ? std::max(info->channelCount, 0) : 0;
                channels_.emplace_back();
                for (int32_t k = 0; k < n; ++k) {
                    samples_.emplace_back(kFrames, dir == vst3::kInput ? 0.25f : 0.0f);
                    channels_.back().push_back(samples_.back().data());
                }
                buses.push_back(vst3::AudioBusBuffers{});
                buses.back().numChannels = n;
                buses.back().channelBuffers32 = channels_.back().data();
            }
        }
        data.processMode = vst3::kRealtime;
        data.symbolicSampleSize = vst3::kSample32;
        data.numSamples = kFrames;
        data.numInputs = int32_t(ins_.size());
        data.numOutputs = int32_t(outs_.size());
        data.inputs = ins_.empty() ? nullptr : ins_.data();
        data.outputs = outs_.empty() ? nullptr : outs_.data();
    }
    // Every output sample it wrote is a finite number (the buffers start at 0).
    bool finite() const {
        for (const auto& c : samples_)
            for (float v : c)
                if (!std::isfinite(v)) return false;
        return true;
    }

    vst3::ProcessData data{};

private:
    std::vector<std::vector<float>> samples_;
    std::vector<std::vector<float*>> channels_;
    std::vector<vst3::AudioBusBuffers> ins_, outs_;
};

}  // namespace

void busArrangements(Context& c) {
    auto loaded = c.load();
    if (!loaded) return;
    auto& rig = static_cast<Vst3Rig&>(*loaded);
    vst3host::Plugin& p = rig.plugin();
    const int32_t ins = p.busCount(vst3::kAudio, vst3::kInput);
    const int32_t outs = p.busCount(vst3::kAudio, vst3::kOutput);
    const SpeakerArrangement kFive1 = 0x3F;  // L R C Lfe Ls Rs
    const struct {
        const char* name;
        std::vector<SpeakerArrangement> in, out;
    } cases[] = {
        {"stereo", std::vector<SpeakerArrangement>(ins, vst3::SpeakerArr::kStereo),
         std::vector<SpeakerArrangement>(outs, vst3::SpeakerArr::kStereo)},
        {"mono", std::vector<SpeakerArrangement>(ins, vst3::SpeakerArr::kMono),
         std::vector<SpeakerArrangement>(outs, vst3::SpeakerArr::kMono)},
        {"mono into stereo", std::vector<SpeakerArrangement>(ins, vst3::SpeakerArr::kMono),
         std::vector<SpeakerArrangement>(outs, vst3::SpeakerArr::kStereo)},
        {"5.1", std::vector<SpeakerArrangement>(ins, kFive1),
         std::vector<SpeakerArrangement>(outs, kFive1)},
        {"empty", std::vector<SpeakerArrangement>(ins, vst3::SpeakerArr::kEmpty),
         std::vector<SpeakerArrangement>(outs, vst3::SpeakerArr::kEmpty)},
        {"no buses", {}, {}},
        {"two buses more", std::vector<SpeakerArrangement>(ins + 2, vst3::SpeakerArr::kStereo),
         std::vector<SpeakerArrangement>(outs + 2, vst3::SpeakerArr::kStereo)},
        {"every speaker", std::vector<SpeakerArrangement>(ins, ~SpeakerArrangement(0)),
         std::vector<SpeakerArrangement>(outs, ~SpeakerArrangement(0))},
    };
    for (const auto& k : cases) {
        const std::string where = std::string("offered ") + k.name;
        // A refusal may come as any code; one that says it took them must have taken them.
        const vst3::tresult answer = p.setBusArrangements(k.in, k.out);
        if (c.ours() && std::string(k.name) == "stereo")
            c.report.expect(answer == vst3::kResultTrue, "(ours) stereo refused");
        if (answer == vst3::kResultTrue && k.in.size() == size_t(ins) &&
            k.out.size() == size_t(outs))
            for (auto dir : {vst3::kInput, vst3::kOutput})
                for (int32_t b = 0; b < (dir == vst3::kInput ? ins : outs); ++b) {
                    SpeakerArrangement now = 0;
                    p.processor()->getBusArrangement(dir, b, now);
                    c.report.expect(now == (dir == vst3::kInput ? k.in : k.out)[b],
                                    where + ": answered true but arranged otherwise");
                }
        // Whatever it answered, each bus says what it has now, and getBusInfo agrees.
        for (auto dir : {vst3::kInput, vst3::kOutput})
            for (int32_t b = 0; b < p.busCount(vst3::kAudio, dir); ++b) {
                SpeakerArrangement now = 0;
                const auto info = p.busInfo(vst3::kAudio, dir, b);
                const std::string bus = where + ": " + (dir == vst3::kInput ? "input" : "output") +
                                        " bus " + std::to_string(b);
                if (!c.report.expect(
                        p.processor()->getBusArrangement(dir, b, now) == vst3::kResultOk,
                        bus + ": getBusArrangement failed"))
                    continue;
                c.report.expect(info && speakers(now) == info->channelCount,
                                bus + ": " + std::to_string(speakers(now)) +
                                    " speakers arranged, getBusInfo says " +
                                    std::to_string(info ? info->channelCount : -1) + " channels");
            }
        // It processes with what it took.
        std::string error;
        if (!c.report.expect(
                p.prepare(44100.0, kFrames, &error, vst3::kRealtime, false) && p.start(&error),
                where + ": " + error))
            continue;
        HandBlock block(p);
        p.processor()->process(block.data);
        c.report.expect(block.finite(), where + ": output not finite");
        p.stop();
    }
    if (c.ours()) {
        // Out of the arrangement it takes, the stereo one: refusals left nothing behind.
        p.setBusArrangements(std::vector<SpeakerArrangement>(ins, vst3::SpeakerArr::kStereo),
                             std::vector<SpeakerArrangement>(outs, vst3::SpeakerArr::kStereo));
        c.report.expect(p.mainChannels(vst3::kOutput) == 2,
                        "(ours) stereo offered again, the output is not stereo");
    }
}

void processBeforeSetup(Context& c) {
    auto loaded = c.load();
    if (!loaded) return;
    vst3host::Plugin& p = static_cast<Vst3Rig&>(*loaded).plugin();
    auto call = [&](const char* when) {
        HandBlock block(p);
        p.processor()->process(block.data);
        if (c.ours())
            c.report.expect(block.finite(), std::string("(ours) ") + when + ": output not finite");
    };
    call("process straight after initialize");
    p.processor()->setProcessing(1);
    call("setProcessing without setupProcessing or setActive");
    p.processor()->setProcessing(0);
    p.component()->setActive(1);
    call("setActive without setupProcessing");
    p.component()->setActive(0);
    vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kFrames, 44100.0};
    p.processor()->setupProcessing(setup);
    call("setupProcessing without setActive");
    // And the life cycle's ends twice over.
    p.component()->setActive(0);
    p.processor()->setProcessing(0);
    call("setActive(false) and setProcessing(false) never started");
    c.main = std::move(loaded);  // the closing check processes it from here
}

void stateGarbage(Context& c) {
    Vst3Rig* rig = vst3Rig(c);
    if (!rig) return;
    vst3host::Plugin& p = rig->plugin();
    std::vector<uint8_t> good;
    if (!c.report.expect(p.componentState(&good), "getState refused")) return;

    std::mt19937 random(7);
    auto noise = [&](size_t n) {
        std::vector<uint8_t> bytes(n);
        for (auto& b : bytes) b = uint8_t(random());
        return bytes;
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {{"no bytes", {}}};
    for (size_t n : {1, 3, 4, 8, 16, 100, 4096, 1 << 20})
        cases.push_back({std::to_string(n) + " random bytes", noise(n)});
    // Every prefix of the real state, and the real state with each byte turned over (the first
    // 512 of either), and with bytes after it.
    for (size_t n = 0; n < good.size() && n < 512; ++n)
        cases.push_back({"the state cut to " + std::to_string(n) + " bytes",
                         std::vector<uint8_t>(good.begin(), good.begin() + n)});
    for (size_t i = 0; i < good.size() && i < 512; ++i) {
        std::vector<uint8_t> flipped = good;
        flipped[i] ^= 0xFF;
        cases.push_back({"the state with byte " + std::to_string(i) + " turned over", flipped});
    }
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 64, 0xAB);
    cases.push_back({"the state and 64 bytes after it", longer});

    for (const auto& [what, bytes] : cases) {
        // The component's state, then the same bytes to the controller both ways.
        p.setComponentState(bytes);
        vst3host::MemoryStream toController(bytes);
        p.controller()->setComponentState(&toController);
        vst3host::MemoryStream controllerState(bytes);
        p.controller()->setState(&controllerState);
        const Block block = rig->process(kFrames, sine(0.25f));
        if (c.ours() ? !c.expectOk(block, "(ours) after " + what)
                     : !c.report.expect(block.written, "after " + what + ": " + block.problem()))
            return;
    }
    c.report.expect(p.setComponentState(good) == vst3::kResultOk,
                    "the real state refused after the garbage");
    std::vector<uint8_t> again;
    if (c.ours())
        c.report.expect(p.componentState(&again) && again == good,
                        "(ours) the real state set again does not read back as it was");
    expectRecovery(c, *rig, "states of garbage");
}

void parameterFlood(Context& c) {
    Vst3Rig* rig = vst3Rig(c);
    if (!rig) return;
    vst3host::Plugin& p = rig->plugin();
    const int32_t n = rig->parameterCount();
    if (n == 0) return c.report.note("no parameters");
    auto flood = [&](int32_t index, auto value) {
        if (!rig->writable(index)) return;
        for (int32_t offset = 0; offset < kFrames; ++offset)
            p.inputChanges().add(rig->parameterId(index), offset, value(offset));
    };
    auto wave = [](int32_t offset) { return 0.5 + 0.5 * std::sin(offset * 0.37); };
    // Each parameter alone with a point at every offset, then all of them in one block.
    for (int32_t i = 0; i < n; ++i) {
        flood(i, wave);
        if (!c.expectOk(rig->process(kFrames, sine(0.25f)),
                        "parameter " + std::to_string(i) + " changing at every offset"))
            return;
    }
    for (int32_t i = 0; i < n; ++i) flood(i, wave);
    if (!c.expectOk(rig->process(kFrames, sine(0.25f)), "every parameter changing at every offset"))
        return;
    // Values a host should never send, and offsets past the block: ours must give finite output.
    if (c.ours()) {
        const double kNaN = std::numeric_limits<double>::quiet_NaN();
        const double kInf = std::numeric_limits<double>::infinity();
        for (double v : {-1.0, 2.0, kNaN, kInf, -kInf, 1e300}) {
            for (int32_t i = 0; i < n; ++i) flood(i, [v](int32_t) { return v; });
            c.expectOk(rig->process(kFrames, sine(0.25f)),
                       "(ours) every parameter at " + str(v) + " at every offset");
        }
        for (int32_t offset : {-1, kFrames, kFrames * 4, std::numeric_limits<int32_t>::max()}) {
            for (int32_t i = 0; i < n; ++i)
                if (rig->writable(i)) p.inputChanges().add(rig->parameterId(i), offset, 0.75);
            c.expectOk(rig->process(kFrames, sine(0.25f)),
                       "(ours) every parameter changing at offset " + std::to_string(offset));
        }
    }
    rig->resetParameters();
    expectRecovery(c, *rig, "floods of parameter changes");
}

void viewOpenClose(Context& c) {
    if (!vst3Info(c).editor) return c.report.note("no editor");
    HostWindow window;
    if (!window.ok()) return void(c.report.fail("no X display to open the view in"));
    Vst3Rig* rig = vst3Rig(c);
    if (!rig) return;
    vst3host::Plugin& p = rig->plugin();
    const auto turn = [&] { p.runLoop().runOnce(0); };
    for (int round = 1; round <= 100; ++round) {
        const std::string when = "open " + std::to_string(round);
        std::string error;
        if (!p.openEditor(window.parent(), &error)) return void(c.report.fail(when + ": " + error));
        const auto size = p.editorSize();
        if (!size || size->right <= size->left || size->bottom <= size->top)
            return void(c.report.fail(when + ": getSize gave no size"));
        if (!window.waitFor([](int n) { return n > 0; }, turn))
            return void(c.report.fail(when + ": no window appeared inside the parent"));
        // Blocks while the view is open, between turns of its loop.
        if (!c.expectOk(rig->process(kFrames, sine(0.25f)), when + ", a block")) return;
        turn();
        p.closeEditor();
        if (!window.waitFor([](int n) { return n == 0; }))
            return void(c.report.fail(when + ": a window was left in the parent after removed"));
        if (p.runLoop().handlers() != 0)
            return void(c.report.fail(when + ": the view left " +
                                      std::to_string(p.runLoop().handlers()) +
                                      " handlers on the run loop after removed"));
    }
}

}  // namespace torture
