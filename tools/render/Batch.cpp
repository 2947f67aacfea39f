/*
 * Renders several inputs one after another into one folder, once all output names are known to be
 * free of conflicts. The run checks the format name and the folder, derives a name for each input,
 * and refuses two inputs with the same output or an output that is itself an input. Each pair then
 * becomes a job for renderFile, in the order given. A failure of one input or output is printed
 * and the next one follows, while other failures end the run; the exit status is that of the first
 * failure passed over.
 */
#include "Batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AudioFile.h"
#include "Failure.h"
#include "Progress.h"
#include "Render.h"

namespace render {

namespace {

// Device and inode identify a file whatever path leads to it, so links and different spellings of
// one path compare equal. A path that does not exist equals nothing, not even another missing one.
struct Identity {
    bool exists;
    dev_t device;
    ino_t inode;
};

Identity identify(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {false, 0, 0};
    return {true, st.st_dev, st.st_ino};
}

bool sameFile(const Identity& a, const Identity& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// The failures that concern one input only: the run goes on with the next.
bool concernsOneInput(const Failure& f) {
    return f.code() == kExitInput || f.code() == kExitOutput;
}

}  // namespace

std::string batchOutput(const std::string& folder, const std::string& input,
                        const std::string& format) {
    // Without a slash rfind gives npos, and adding 1 wraps it to 0: the whole input is the base
    // name.
    const std::string base = input.substr(input.rfind('/') + 1);
    const size_t dot = base.rfind('.');
    // A leading dot starts a hidden name, not an extension: ".take" stays whole. "take.1.wav"
    // gives the name "take.1".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string name = hasExtension ? base.substr(0, dot) : base;
    std::string extension = formatName(format);
    // The input's extension is kept in its own case: "Song.WAV" stays "Song.WAV".
    if (extension.empty() && hasExtension) extension = base.substr(dot + 1);
    if (extension.empty()) {
        // Told by its contents; one that cannot be read fails in its turn.
        try {
            extension = formatName(InputFile(input).info().format);
        } catch (const Failure&) {
        }
    }
    const std::string file = extension.empty() ? name : name + "." + extension;
    // The folder must not be empty, as back() needs a character; renderBatch has already failed on
    // an empty one in stat.
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

int renderBatch(const Options& o, Progress& progress) {
    const auto started = std::chrono::steady_clock::now();
    // Checked first, because batchOutput would take an unknown name for none and fall back to the
    // input's extension.
    if (!o.format.empty() && formatName(o.format).empty())
        throw Failure(kExitUsage, "--format " + o.format + ": unknown format (see --help)");
    struct stat st;
    if (stat(o.outputDir.c_str(), &st) != 0)
        throw Failure(kExitOutput, o.outputDir + ": cannot write: " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        throw Failure(kExitOutput, o.outputDir + ": cannot write: not a folder");

    // Every name is settled before anything is read or written.
    std::vector<std::string> outputs;
    std::vector<Identity> inputs;
    for (const std::string& input : o.inputs) {
        outputs.push_back(batchOutput(o.outputDir, input, o.format));
        inputs.push_back(identify(input));
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        // "a/x.wav" and "b/x.wav" both lead to x.wav in the folder, and the second would replace
        // the first.
        for (size_t j = 0; j < i; ++j)
            if (outputs[i] == outputs[j])
                throw Failure(kExitUsage, o.inputs[j] + " and " + o.inputs[i] +
                                              " would both be written to " + outputs[i] +
                                              " (see --help)");
        const Identity output = identify(outputs[i]);
        // Compared with all inputs, not just its own: an early output could otherwise replace a
        // later input before its turn.
        for (size_t j = 0; j < inputs.size(); ++j)
            if (sameFile(output, inputs[j]))
                throw Failure(kExitUsage, outputs[i] + ": would replace the input " + o.inputs[j] +
                                              "; choose another folder (see --help)");
    }

    int status = kExitOk;
    size_t written = 0;
    int64_t frames = 0;
    double audio = 0.0;
    Levels levels;
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        // Outside the try, so a Failure from building the job ends the run.
        RenderJob job = renderJob(o, o.inputs[i], outputs[i]);
        job.progressLabel = std::to_string(i + 1) + "/" + std::to_string(o.inputs.size()) + " " +
                            outputs[i].substr(outputs[i].rfind('/') + 1);
        try {
            const RenderResult r = renderFile(job, progress);
            if (!o.quiet) printSummary(job.output, r.frames, r.rate, r.seconds, r.levels);
            warnOfClipping(job.output, r.levels);
            // Reached after a successful render, so the totals leave failed files out.
            ++written;
            frames += r.frames;
            audio += static_cast<double>(r.frames) / r.rate;
            levels.add(r.levels);
        } catch (const Failure& f) {
            if (!concernsOneInput(f)) throw;
            // The progress display is ended and standard output flushed first, which keeps the
            // message in order with earlier lines when both go to one terminal.
            progress.finish();
            std::fflush(stdout);
            std::fprintf(stderr, "brakvane-render: %s\n", f.what());
            if (status == kExitOk) status = f.code();
        }
    }
    if (!o.quiet) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The divisor is kept at a microsecond or more, so a run too short to measure does not
        // divide by zero.
        std::printf(
            "%zu of %zu files written into %s: %lld frames, %.2f s of audio in %.2f s, "
            "%.0f\u00d7 real time, %s\n",
            written, o.inputs.size(), o.outputDir.c_str(), static_cast<long long>(frames), audio,
            seconds, audio / std::max(seconds, 1e-6), levelsText(levels).c_str());
        std::fflush(stdout);
    }
    return status;
}

}  // namespace render
