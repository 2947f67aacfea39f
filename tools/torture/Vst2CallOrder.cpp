// VST 2 hosts that call in an unusual order, send opcodes nobody defined, or ask odd questions.
#include <algorithm>
#include <string>
#include <vector>

#include "Vst2Scenarios.h"

namespace torture {

void closeWithoutResume(Context& c) {
    {
        auto straight = loadVst2(c);  // closed by its destructor, never opened
    }
    auto opened = loadVst2(c);
    if (opened) opened->prepare(44100.0, 512, c.report);  // effOpen, rate and block size; effClose
}

void resumeTwice(Context& c) {
    Rig* rig = c.rig();
    if (!rig) return;
    rig->activate();
    c.expectOk(rig->run(8, 512, sine(0.5f)), "after two resumes");
}

// Values set before resume must be the values processing starts with. Before effOpen a plug-in
// may not be ready to take them (some initialise their parameters in effOpen), so keeping those
// is asked of ours alone.
void setBeforeResume(Context& c) {
    std::unique_ptr<Vst2Rig> loaded = loadVst2(c);
    if (!loaded) return;
    Rig& rig = *loaded;
    vsthost::Plugin& p = loaded->plugin();
    c.main = std::move(loaded);
    const int32_t program = p.numPrograms() > 1 ? 1 : 0;
    auto set = [&](float base) {
        if (p.numPrograms() > 0) p.setProgram(program);
        for (int32_t i = 0; i < p.numParams(); ++i) p.setParameter(i, base + 0.25f * float(i % 3));
    };
    auto expectKept = [&](const std::vector<float>& values, int32_t programSet, const char* by,
                          const char* mark) {
        const int32_t changed = firstDifference(values, readParameters(p));
        c.report.expect(changed < 0, std::string(mark) + "parameter " + std::to_string(changed) +
                                         " changed by " + by);
        c.report.expect(p.program() == programSet,
                        std::string(mark) + by + " changed the program from " +
                            std::to_string(programSet) + " to " + std::to_string(p.program()));
    };

    set(0.25f);
    const std::vector<float> beforeOpen = readParameters(p);
    const int32_t programBeforeOpen = p.program();
    rig.prepare(44100.0, 512, c.report);
    if (c.ours()) expectKept(beforeOpen, programBeforeOpen, "effOpen", "(ours) ");

    set(0.0f);
    const std::vector<float> beforeResume = readParameters(p);
    const int32_t programBeforeResume = p.program();
    rig.activate();
    expectKept(beforeResume, programBeforeResume, "resume", "");
    c.expectOk(rig.run(8, 512, sine(0.5f)), "after resume");
}

void processBeforeResume(Context& c) {
    c.main = loadVst2(c);
    if (!c.main) return;
    c.main->prepare(44100.0, 512, c.report);
    for (int b = 0; b < 4; ++b) {
        const Block block = c.main->process(512, sine(0.5f));
        if (c.ours() && !c.expectOk(block, "(ours) block before resume")) return;
    }
}

void unknownOpcodes(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    std::vector<char> buffer(4096);
    int wrong = 0;
    std::string first;
    for (int32_t opcode = 80; opcode <= 2000; ++opcode) {
        std::fill(buffer.begin(), buffer.end(), 0);
        const intptr_t answer = rig->plugin().dispatch(opcode, 0, 0, buffer.data(), 0.0f);
        if (answer != 0 && wrong++ == 0)
            first = "opcode " + std::to_string(opcode) + " answered " + std::to_string(answer);
    }
    if (wrong) c.report.fail(first + " (" + std::to_string(wrong) + " opcodes answered non-zero)");
    c.expectOk(rig->run(4, 512, sine(0.5f)), "after the unknown opcodes");
}

void oddCanDo(Context& c) {
    Vst2Rig* rig = vst2Rig(c);
    if (!rig) return;
    std::string nonAscii;
    for (int b = 0x80; b <= 0xFF; ++b) nonAscii += char(b);
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"empty", ""},
        {"1000 characters", std::string(1000, 'a')},
        {"a known text followed by 980 more", "receiveVstEvents" + std::string(980, 'x')},
        {"non-ASCII bytes", nonAscii},
        {"UTF-8",
         "r\xc3\xa9"
         "ceiveVstTimeInfo"},
        {"another letter case", "RECEIVEVSTTIMEINFO"},
        {"a trailing space", "receiveVstTimeInfo "},
        {"control characters", "\x01\x02\x1b[2J\x7f"},
    };
    for (const auto& t : texts) {
        const intptr_t answer = rig->plugin().canDo(t.second);
        c.report.expect(answer >= -1 && answer <= 1,
                        std::string("canDo of ") + t.first + " answered " + std::to_string(answer));
        if (c.ours())
            c.report.expect(answer == -1, std::string("(ours) canDo of ") + t.first + " answered " +
                                              std::to_string(answer) + ", not -1");
    }
    c.expectOk(rig->run(4, 512, sine(0.5f)), "after the canDo texts");
}

}  // namespace torture
