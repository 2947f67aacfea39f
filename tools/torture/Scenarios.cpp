#include "Scenarios.h"

#include <cstdio>

namespace torture {

Rig* Context::rig() {
    if (!main) {
        main = Rig::load(info, report);
        if (main) main->start();
    }
    return main.get();
}

bool Context::expectOk(const Block& block, const std::string& where) {
    return block.ok() || report.fail(where + ": " + block.problem());
}

void expectRecovery(Context& c, Rig& rig, const std::string& after) {
    constexpr int kBlocks = 43;  // 0.5 s of 512-frame blocks at 44.1 kHz
    int firstFinite = -1;
    for (int b = 0; b < kBlocks; ++b) {
        const Block block = rig.process(512, sine(0.25f));
        if (!block.written)
            return void(c.report.fail("normal input after " + after + ": " + block.problem()));
        if (block.finite && firstFinite < 0) firstFinite = b;
        if (!block.finite && firstFinite >= 0)
            return void(c.report.fail("normal input after " + after +
                                      ": output not finite again after it was"));
    }
    if (firstFinite < 0)
        c.report.fail("normal input after " + after + ": output still not finite after 0.5 s");
}

std::string str(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void afterwards(Context& c) {
    if (c.main)
        c.main->restore();
    else if (!c.rig())
        return;
    c.expectOk(c.main->run(8, 512, sine(0.25f)), "afterwards, a quiet sine");
}

// Every scenario ends with the check of `afterwards` and, under LeakSanitizer, for ours, with a
// leak check; "finite output" below means that every output sample was written and is a finite
// number.
const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> table = {
        // Call orders
        {"close-without-resume",
         "closed straight after load, and after effOpen with rate and block size alone, without "
         "a crash",
         closeWithoutResume},
        {"resume-twice", "a second resume without suspend is harmless: output stays finite",
         resumeTwice},
        {"suspend-resume-100",
         "a hundred suspend/resume pairs, a block after every tenth: output stays finite",
         suspendResume100},
        {"set-before-resume",
         "parameters and a program set after effOpen keep their values through resume (ours: set "
         "before effOpen, through effOpen too); output then finite",
         setBeforeResume},
        {"process-before-resume",
         "blocks after effOpen without any resume do not crash (ours: their output is finite)",
         processBeforeResume},
        {"editor-call-order",
         "effEditClose and effEditIdle without open, open twice, close twice do not crash, and a "
         "clean open and close afterwards leaves no window in the parent; without an editor "
         "effEditOpen answers 0",
         editorCallOrder},
        {"unknown-opcodes",
         "every opcode from 80 to 2000, with a valid zeroed buffer, answers 0 and breaks nothing",
         unknownOpcodes},
        {"odd-can-do",
         "canDo of an empty text, 1000 characters, non-ASCII bytes and near misses answers -1, 0 "
         "or 1 (ours: -1)",
         oddCanDo},
        // Blocks
        {"block-sizes",
         "blocks of 0, 1, 3, 4095 and 16384 frames give finite output (ours: a block of 0 frames "
         "still asks for the time information)",
         blockSizes},
        {"blocks-beyond-announced",
         "blocks of 4096 and 16384 frames after the host announced 64 give finite output",
         blocksBeyondAnnounced},
        {"block-size-changed-resumed",
         "effSetBlockSize while resumed (512, 4096, 32, 16384, 1), blocks of each new size: "
         "finite output",
         blockSizeChangedResumed},
        {"null-buffers",
         "0 frames with null channel pointers touch no buffer (ours: null buffer arrays too)",
         nullBuffers},
        {"in-place",
         "output buffers the same as the input buffers give finite output (ours: the same output, "
         "sample for sample, as separate buffers)",
         inPlace},
        // Sample rates and time information
        {"sample-rates",
         "at 8000, 44100, 192000 and 768000 Hz output is finite; 1, 0 and -44100 Hz are survived "
         "(ours: finite there too)",
         sampleRates},
        {"sample-rate-changed-resumed",
         "effSetSampleRate while resumed (44100, 96000, 8000, 768000, 44100) between blocks: "
         "finite output",
         sampleRateChangedResumed},
        {"time-null",
         "no time information (the host answers null): finite output (ours: it asks every block)",
         timeNull},
        {"tempo-odd",
         "tempo 0, 1 and 999 give finite output; NaN and -120 are survived (ours: finite too)",
         tempoOdd},
        {"position-jumps",
         "the position jumping backwards, looping over a bar, negative and at 1e9 quarter notes: "
         "finite output",
         positionJumps},
        {"transport-stopped",
         "a stopped transport (position frozen), then started again: finite output",
         transportStopped},
        {"time-no-flags",
         "time information whose flags say nothing is valid, with zeros or stale fields: finite "
         "output",
         timeNoFlags},
        // Input
        {"input-nan",
         "NaN input (a sample, a channel, whole blocks; in every program) is survived; normal "
         "input "
         "after it gives "
         "finite output again within 0.5 s, without a resume",
         inputNaN},
        {"input-infinite",
         "+inf and -inf input is survived; normal input after it gives finite output again within "
         "0.5 s, without a resume",
         inputInfinite},
        {"input-huge",
         "input of +-1e30 is survived (ours: output finite during it); normal input after it gives "
         "finite output again within 0.5 s",
         inputHuge},
        {"input-subnormal",
         "subnormal input gives finite output, and processReplacing leaves the host's "
         "floating-point mode (flush-to-zero, denormals-are-zero) as it found it",
         inputSubnormal},
        {"input-square",
         "a full-scale square wave at 100 Hz and 11025 Hz gives finite output (ours: within +-8)",
         inputSquare},
        {"silence-after-loud",
         "after 0.5 s of full-scale noise, silence decays below 1e-3 within 4 s and stays finite",
         silenceAfterLoud},
        // Parameters
        {"parameter-values",
         "in every program, every index at -1, 0, 0.5, 1, 2, NaN, +inf and -inf with a block after "
         "each is survived; "
         "after 0, 0.5 and 1 getParameter is finite and output finite; restored, output is finite "
         "again within 0.5 s (ours: getParameter answers the value stored, unchanged)",
         parameterValues},
        {"parameter-indices",
         "setParameter and getParameter at -1, numParams and 10000 change no parameter and texts "
         "there are survived (ours: getParameter answers 0 and the text buffers stay untouched)",
         parameterIndices},
        {"automation-every-frame",
         "setParameter between 1-frame blocks on the processing thread, every index in turn, "
         "values in 0..1: finite output every frame",
         automationEveryFrame},
        {"scramble-switching",
         "(ours) kBeat and both scramble switches changing every block of 1 to 2048 frames: "
         "finite output within +-8",
         scrambleSwitching},
        // Programs
        {"program-numbers",
         "effSetProgram with -1, numPrograms and 1000 leaves the current program and every "
         "parameter as they were",
         programNumbers},
        {"program-names",
         "names of 0, 23, 24 and 200 characters are kept to their first 23 characters (if the "
         "plug-in keeps names; ours must), and no more than 24 bytes are written back",
         programNames},
        {"program-name-indexed",
         "effGetProgramNameIndexed at -1 and numPrograms answers 0 and leaves the buffer; inside "
         "the range a name written fits 24 bytes",
         programNameIndexed},
        // MIDI
        {"midi-empty",
         "empty event lists before and between blocks are survived (ours: answer 1, no activity)",
         midiEmpty},
        {"midi-1000",
         "1000 events in one list, spread over the block: finite output (ours: answer 1, activity "
         "1.0)",
         midiThousand},
        {"midi-other-types",
         "SysEx (type 6 with a real 64-byte payload) and events of unknown types are skipped: "
         "finite output (ours: note-on bytes in them raise no activity)",
         midiOtherTypes},
        {"midi-malformed",
         "every status byte with odd data bytes is survived: finite output (ours: velocity 0x80 "
         "masks to 0, 0x81 counts)",
         midiMalformed},
        // Load
        {"instances-33",
         "33 instances processed side by side keep their own parameter values and close in random "
         "order, the others processing finite output after each close",
         instances33},
        {"parameters-from-second-thread",
         "setParameter and getParameter from a second thread for 3 s while the first processes: "
         "finite output and finite readings",
         parametersFromSecondThread},
        // Editor
        {"editor-open-close",
         "open and close 100 times in a real X11 parent window while another thread changes "
         "parameters: open answers 1, a window appears inside the parent, and none is left after "
         "close",
         editorOpenClose},
    };
    return table;
}

}  // namespace torture
