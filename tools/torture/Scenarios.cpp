#include "Scenarios.h"

#include <cmath>
#include <cstdio>

#include "ClapScenarios.h"
#include "Lv2Scenarios.h"
#include "Vst2Scenarios.h"
#include "Vst3Scenarios.h"

namespace torture {

Rig* Context::rig() {
    if (!main) {
        main = load();
        if (main && !main->start(44100.0, 512, report)) main.reset();
    }
    return main.get();
}

bool Context::expectOk(const Block& block, const std::string& where) {
    return block.ok() || report.fail(where + ": " + block.problem());
}

void expectRecovery(Context& c, Rig& rig, const std::string& after) {
    constexpr int32_t kBlock = 512;
    const int blocks = static_cast<int>(std::ceil(0.5 * rig.transport.sampleRate / kBlock));
    rig.tellSaneTransport();
    int firstFinite = -1;
    for (int b = 0; b < blocks; ++b) {
        const Block block = rig.process(kBlock, sine(0.25f));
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
    if (c.main ? !c.main->restore(c.report) : !c.rig()) return;
    c.expectOk(c.main->run(8, 512, sine(0.25f)), "afterwards, a quiet sine");
}

// Every scenario ends with the check of `afterwards` and, under LeakSanitizer, for ours, with a
// leak check; "finite output" below means that every output sample was written and is a finite
// number (and, where the format has them, every readout).
const std::vector<Scenario>& scenarios() {
    const Format* const vst2 = &vst2Format();
    const Format* const lv2 = &lv2Format();
    const Format* const vst3 = &vst3Format();
    const Format* const clap = &clapFormat();
    static const std::vector<Scenario> table = {
        // Call orders, and when an LV2 host connects the ports
        {"connect-at-run",
         "activated with nothing connected, every port connected only just before the first run "
         "and the optional ones never, then later: finite output",
         connectAtRun, lv2},
        {"connect-between-runs",
         "every port connected to new buffers between runs, ten times: finite output in the new "
         "buffers, the ones before left as they were",
         connectBetweenRuns, lv2},
        {"run-zero-frames",
         "a hundred runs of 0 frames with a note and a position in every atom input, a normal "
         "run after every tenth: finite output",
         runZeroFrames, lv2},
        {"close-without-resume",
         "closed straight after load, and after effOpen with rate and block size alone, without "
         "a crash",
         closeWithoutResume, vst2},
        {"resume-twice", "a second resume without suspend is harmless: output stays finite",
         resumeTwice, vst2},
        {"activate-cycles",
         "made and closed at once, activated and deactivated without a block, a hundred "
         "deactivate/activate pairs (VST 2: suspend/resume) with two blocks after every tenth, "
         "every parameter at its maximum set while inactive: finite output",
         activateCycles, nullptr},
        {"set-before-resume",
         "parameters and a program set after effOpen keep their values through resume (ours: set "
         "before effOpen, through effOpen too); output then finite",
         setBeforeResume, vst2},
        {"process-before-resume",
         "blocks after effOpen without any resume do not crash (ours: their output is finite)",
         processBeforeResume, vst2},
        {"editor-call-order",
         "effEditClose and effEditIdle without open, open twice, close twice do not crash, and a "
         "clean open and close afterwards leaves no window in the parent; without an editor "
         "effEditOpen answers 0",
         editorCallOrder, vst2},
        {"unknown-opcodes",
         "every opcode from 80 to 2000, with a valid zeroed buffer, answers 0 and breaks nothing",
         unknownOpcodes, vst2},
        {"odd-can-do",
         "canDo of an empty text, 1000 characters, non-ASCII bytes and near misses answers -1, 0 "
         "or 1 (ours: -1)",
         oddCanDo, vst2},
        // Blocks
        {"block-sizes",
         "blocks of 0, 1, 3, 4095 and 16384 frames give finite output (ours: a block of 0 frames "
         "still asks for the time information, where the format has it ask)",
         blockSizes, nullptr},
        {"blocks-beyond-announced",
         "blocks of 4096 and 16384 frames after the host announced 64 give finite output",
         blocksBeyondAnnounced, vst2},
        {"block-size-changed-resumed",
         "effSetBlockSize while resumed (512, 4096, 32, 16384, 1), blocks of each new size: "
         "finite output",
         blockSizeChangedResumed, vst2},
        {"null-buffers",
         "0 frames with null channel pointers touch no buffer (ours: null buffer arrays too)",
         nullBuffers, vst2},
        {"in-place",
         "output buffers the same as the input buffers give finite output (ours: the same output, "
         "sample for sample, as separate buffers)",
         inPlace, vst2},
        // Sample rates and time information
        {"sample-rates",
         "prepared anew at 1 to 768000 Hz, a second at each: output is finite from 8000 Hz on, "
         "below it survived; 0 and -44100 Hz are survived where the format lets a host give them; "
         "a rate may be refused where the format lets a plug-in refuse (ours: it takes every "
         "positive rate, finite at all)",
         sampleRates, nullptr},
        {"sample-rate-changed-resumed",
         "effSetSampleRate while resumed (44100, 96000, 8000, 768000, 44100) between blocks: "
         "finite output",
         sampleRateChangedResumed, vst2},
        {"time-null",
         "no time information (the host answers null, or tells no position): finite output "
         "(ours: where it asks, it asks every block)",
         timeNull, nullptr},
        {"tempo-odd",
         "tempo 0, 1 and 999 give finite output; NaN and -120 are survived (ours: finite too)",
         tempoOdd, nullptr},
        {"position-jumps",
         "the position jumping backwards, looping over a bar, negative and at 1e9 quarter notes: "
         "finite output",
         positionJumps, nullptr},
        {"transport-stopped",
         "a stopped transport (position frozen), then started again: finite output",
         transportStopped, nullptr},
        {"time-no-flags",
         "time information whose flags say nothing is valid, with zeros or stale fields: finite "
         "output",
         timeNoFlags, vst2},
        // Input
        {"input-nan",
         "NaN input (a sample, a channel, whole blocks; in every program) is survived; normal "
         "input after it gives finite output again within 0.5 s, without a new activation",
         inputNaN, nullptr},
        {"input-infinite",
         "+inf and -inf input is survived; normal input after it gives finite output again within "
         "0.5 s, without a new activation",
         inputInfinite, nullptr},
        {"input-huge",
         "input of +-1e30 is survived (ours: output finite during it); normal input after it gives "
         "finite output again within 0.5 s",
         inputHuge, nullptr},
        {"input-subnormal",
         "subnormal input gives finite output, and processing leaves the host's floating-point "
         "mode (flush-to-zero, denormals-are-zero) as it found it",
         inputSubnormal, nullptr},
        {"input-square",
         "a full-scale square wave at 100 Hz and 11025 Hz gives finite output (ours: within +-8)",
         inputSquare, nullptr},
        {"silence-after-loud",
         "after 0.5 s of full-scale noise, silence decays below 1e-3 within 4 s and stays finite",
         silenceAfterLoud, nullptr},
        // Parameters
        {"parameter-values",
         "in every program, every index at -1, 0, 0.5, 1, 2, NaN, +inf and -inf with a block after "
         "each is survived; after 0, 0.5 and 1 getParameter is finite and output finite; restored, "
         "output is finite again within 0.5 s (ours: getParameter answers the value stored, "
         "unchanged)",
         parameterValues, vst2},
        {"parameter-indices",
         "setParameter and getParameter at -1, numParams and 10000 change no parameter and texts "
         "there are survived (ours: getParameter answers 0 and the text buffers stay untouched)",
         parameterIndices, vst2},
        {"automation-every-frame",
         "a parameter changed between 1-frame blocks on the processing thread, every index in "
         "turn, values in 0..1: finite output every frame",
         automationEveryFrame, nullptr},
        {"scramble-switching",
         "(ours) kBeat and both scramble switches changing every block of 1 to 2048 frames: "
         "finite output within +-8",
         scrambleSwitching, vst2},
        // Programs
        {"program-numbers",
         "effSetProgram with -1, numPrograms and 1000 leaves the current program and every "
         "parameter as they were",
         programNumbers, vst2},
        {"program-names",
         "names of 0, 23, 24 and 200 characters are kept to their first 23 characters (if the "
         "plug-in keeps names; ours must), and no more than 24 bytes are written back",
         programNames, vst2},
        {"program-name-indexed",
         "effGetProgramNameIndexed at -1 and numPrograms answers 0 and leaves the buffer; inside "
         "the range a name written fits 24 bytes",
         programNameIndexed, vst2},
        {"vst2-chunk-garbage",  // named for its format, as vst3-state-garbage is
         "for a plug-in whose programs are chunks: effSetChunk of a program and of a bank with no "
         "bytes, random bytes (up to 1 MiB), every prefix of the real chunk, each of its bytes "
         "turned over, bytes after it and the other kind's chunk, a block after each: output "
         "written (ours: finite, and the real chunks set again read back as they were); normal "
         "input then finite within 0.5 s",
         chunkGarbage, vst2},
        // MIDI
        {"midi-empty",
         "empty event lists before and between blocks are survived (ours: answer 1, no activity)",
         midiEmpty, vst2},
        {"midi-1000",
         "1000 events for one block, spread over it: finite output (ours: the list answers 1 "
         "where the format answers, activity 1.0 where the plug-in is asked)",
         midiThousand, nullptr},
        {"midi-other-types",
         "SysEx (type 6 with a real 64-byte payload) and events of unknown types are skipped: "
         "finite output (ours: note-on bytes in them raise no activity)",
         midiOtherTypes, vst2},
        {"midi-malformed",
         "every status byte with odd data bytes is survived: finite output (ours: velocity 0x80 "
         "masks to 0, 0x81 counts)",
         midiMalformed, vst2},
        // Load
        {"instances-33",
         "33 instances processed side by side, each with its own value of the first parameter "
         "(which it keeps, where the plug-in is asked), close in random order, the others "
         "processing finite output after each close",
         instances33, nullptr},
        {"parameters-from-second-thread",
         "setParameter and getParameter from a second thread for 3 s while the first processes: "
         "finite output and finite readings",
         parametersFromSecondThread, vst2},
        // The transport, the controls and the events as LV2 carries them
        {"position-nonsense",
         "time:Position with tempo, bar, barBeat, beat, frame, speed, beatUnit or beatsPerBar "
         "NaN, infinite, negative or huge, inside a run: survived, output written (ours, with the "
         "LFO synchronised and the scramble on: finite); a sane transport again: finite within "
         "0.5 s",
         positionNonsense, lv2},
        {"controls-nonsense",
         "each control input and then all at NaN, +inf, -inf, -1e30, 1e30, -1 and 2: survived, "
         "output written; back at the defaults: finite within 0.5 s",
         controlsNonsense, lv2},
        {"events-odd",
         "MIDI of 0 to 16 bytes and odd status bytes, atoms of unknown types, objects empty or "
         "mistyped, a thousand notes in a run: survived, output written (ours: finite, and so "
         "with events past the run, negative or out of order and atoms cut short); then finite "
         "within 0.5 s",
         eventsOdd, lv2},
        // What a VST 3 host arranges and hands over
        {"bus-arrangements",
         "stereo, mono, mono into stereo, 5.1, empty, none, more buses than there are and every "
         "speaker offered: an answer of true means they were taken as offered, each bus then says "
         "what it arranged as its channel count, and a block with it gives finite output (ours: "
         "stereo taken, and taken again after every refusal)",
         busArrangements, vst3},
        {"process-before-setup",
         "process straight after initialize, after setProcessing alone, setActive alone, "
         "setupProcessing alone and the ends of the life cycle twice: survived (ours: any output "
         "written finite)",
         processBeforeSetup, vst3},
        {"state-garbage",
         "setState, and the controller's setComponentState and setState, with no bytes, random "
         "bytes (up to 1 MiB), every prefix of the real state, each of its bytes turned over and "
         "bytes after it, a block after each: output written (ours: finite, and the real state set "
         "again reads back as it was); normal input then finite within 0.5 s",
         stateGarbage, vst3},
        {"parameter-flood",
         "a change at every offset of a block for each parameter, then for all at once: finite "
         "output (ours: values outside 0..1, NaN and infinite, and offsets before and past the "
         "block too); normal input then finite within 0.5 s",
         parameterFlood, vst3},
        {"view-open-close",
         "createView attached into a real X11 parent and removed 100 times, its run loop turned "
         "and a block processed while it is open: getSize gives a size, a window appears inside "
         "the parent, and none is left after removed, nor any handler on the run loop",
         viewOpenClose, vst3},
        // What a CLAP host activates, hands over and calls from its threads
        {"odd-bounds",
         "activated with 1 to 1, 4096 to 4096 and 1 to INT32_MAX frames, blocks at the bounds: "
         "finite output; with the least above the most, 0 to 512 and 1 to UINT32_MAX, refused or "
         "survived with output written (ours: takes every allowed one up to 4096)",
         clapOddBounds, clap},
        {"zero-frames",
         "a hundred process calls of 0 frames with a parameter value, a note or a transport in "
         "each, a normal block after every tenth: finite output",
         clapZeroFrames, clap},
        {"events-odd",
         "events out of order, at and past the block's end, a thousand at one frame, values "
         "outside the range, NaN and infinite, unknown parameters, types, spaces and sizes, notes "
         "with wildcards, odd MIDI, MIDI 2, SysEx and nonsense transports: output written (ours: "
         "finite); then finite within 0.5 s",
         clapEventsOdd, clap},
        {"state-garbage",
         "state.load with no bytes, random bytes (up to 1 MiB), every prefix of the real state, "
         "each of its bytes turned over and bytes after it, streams of a byte a call and streams "
         "that fail, a block after each: output written (ours: finite, the real state taken a byte "
         "a read, refused from a stream that failed halfway with the state unchanged, saved a byte "
         "a write as at once, and false into a stream that fails); normal input then finite "
         "within 0.5 s",
         clapStateGarbage, clap},
        {"threads-allowed",
         "every block on a thread of its own, processing stopped and started on others, then "
         "states saved and loaded and parameters read on the main thread while another "
         "processes: finite output, and the host itself broke no rule",
         clapThreadsAllowed, clap},
        {"wrong-threads",
         "main-thread calls made where hosts are known to get it wrong (states on a worker "
         "thread, parameters and texts on the audio thread, deactivate and activate there, a "
         "preset and a flush on a worker thread): output written (ours: finite); the host's "
         "thread check knew them; then finite within 0.5 s",
         clapWrongThreads, clap},
        {"life-cycle-broken",
         "process straight after init, start_processing before activate, reset and deactivate "
         "before it, activate twice, start and stop processing twice, deactivate twice, a block "
         "after each: survived (ours: output finite while active)",
         clapLifeCycleBroken, clap},
        {"parameter-texts",
         "value_to_text of every parameter at its bounds, beyond them, NaN and infinite into "
         "buffers of 0, 1, 8 and 256 bytes writes nothing past the buffer and ends what it "
         "answers for; text_to_value of empty, garbage, huge and odd texts is survived (ours: "
         "what it answers is finite)",
         clapParameterTexts, clap},
        {"editor-open-close",
         "the gui created, set into a real X11 parent, shown and destroyed 100 times, hidden and "
         "shown again every tenth, the main loop turned and a block processed while it is open: "
         "get_size gives a size, a window appears inside the parent, none is left after destroy, "
         "nor any timer or descriptor registered",
         clapEditorOpenClose, clap},
        // Editor
        {"editor-open-close",
         "open and close 100 times in a real X11 parent window while another thread changes "
         "parameters: open answers 1, a window appears inside the parent, and none is left after "
         "close",
         editorOpenClose, vst2},
    };
    return table;
}

}  // namespace torture
