#include "Render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AudioFile.h"
#include "Effect.h"
#include "Failure.h"
#include "Interrupt.h"
#include "OutputTarget.h"
#include "Plot.h"
#include "PluginHost.h"
#include "Presets.h"
#include "Progress.h"
#include "Resample.h"
#include "SteadyTransport.h"

namespace render {

namespace {

std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Separate channel buffers for the plug-in, with at least one channel so that a plug-in that
// announces none still gets valid pointers.
struct Channels {
    Channels(int count, int32_t frames)
        : data(static_cast<size_t>(std::max(count, 1)), std::vector<float>(frames, 0.0f)) {
        for (auto& c : data) pointers.push_back(c.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

}  // namespace

RenderJob renderJob(const Options& o, const std::string& input, const std::string& output) {
    RenderJob job;
    job.input = input;
    job.output = output;
    job.plot = o.plot;
    job.pluginPath = o.pluginPath;
    job.settings = o.settings;
    job.savePreset = o.savePreset;
    job.saveBank = o.saveBank;
    job.transport = o.transport;
    job.block = o.block;
    job.tail = o.tail.value_or(0.0);
    job.format = o.format;
    job.bits = o.bits;
    job.rate = o.rate;
    job.dither = o.dither;
    job.strict = o.strict;
    return job;
}

RenderResult renderFile(const RenderJob& job, Progress& progress) {
    const auto started = std::chrono::steady_clock::now();
    refuseSameFile(job.input, job.output);
    for (const std::string* also : {&job.plot, &job.savePreset, &job.saveBank})
        if (!also->empty()) refuseSameFile(job.input, *also);
    InputFile in(job.input);
    if (!job.plot.empty() && in.frames() < 0)
        throw Failure(kExitUsage, "--plot " + job.plot + ": " + in.name() +
                                      " has no length to draw against (see --help)");
    // A file cut short is rendered as far as it goes, unless strict.
    const int64_t declared = in.declaredFrames();
    auto cutShort = [&](int64_t held) {
        return in.name() + ": ends after " + std::to_string(held) + " of the " +
               std::to_string(declared) + " frames its header declares" +
               (in.endedEarly().empty() ? "" : " (" + in.endedEarly() + ")");
    };
    if (job.strict && declared > in.frames())
        throw Failure(kExitInput, cutShort(in.frames()) + "; refused under --strict");
    const int fileChannels = in.channels();
    const int hostRate = job.rate > 0 ? job.rate : in.rate();
    const double rate = hostRate;
    // At another rate the plug-in hears the file through the converter.
    std::unique_ptr<Resampler> resampler;
    if (hostRate != in.rate()) resampler = std::make_unique<Resampler>(in, hostRate);
    auto readInput = [&](float* interleaved, int64_t frames) {
        return resampler ? resampler->read(interleaved, frames) : in.read(interleaved, frames);
    };

    // Plug-ins that draw from the C library's unseeded generator then give the same output for
    // the same input, whichever render ran before in this process.
    std::srand(1);
    const std::string pluginPath = job.pluginPath.empty() ? defaultPluginPath() : job.pluginPath;
    auto plugin = openEffect(pluginPath, static_cast<float>(rate), job.block, job.settings);
    SavedPrograms saved = plugin->save(job.savePreset, job.saveBank);
    const int ins = plugin->inputs(), outs = plugin->outputs();
    if (outs < 1) throw Failure(kExitPluginEffect, pluginPath + ": the effect has no outputs");
    const vsthost::SteadyTransport transport{rate, job.transport.tempo, job.transport.startBar,
                                             true};

    // Mono into a stereo plug-in is heard in stereo; otherwise the file keeps its channels.
    const int channels = fileChannels == 1 && outs >= 2 ? 2 : fileChannels;
    SF_INFO heard = in.info();
    heard.samplerate = hostRate;
    OutputFile out(job.output, outputFormat(job.output, heard, channels, job.format, job.bits),
                   job.dither);
    std::unique_ptr<OutputTarget> picture, thumbnail;
    if (!job.plot.empty()) picture = std::make_unique<OutputTarget>(job.plot);
    if (!job.thumbnail.empty()) thumbnail = std::make_unique<OutputTarget>(job.thumbnail);
    const std::string stopped =
        "interrupted: " + out.name() + (out.replaces() ? " not written" : " left unfinished");

    const int64_t tailFrames = std::llround(job.tail * rate);
    const int64_t known = resampler ? resampler->frames() : in.frames();
    const int64_t expected = in.frames() < 0 ? 0 : known + tailFrames;  // 0: unknown
    const int32_t block = job.block;
    std::vector<float> source(static_cast<size_t>(block) * fileChannels);
    std::vector<float> result(static_cast<size_t>(block) * channels);
    Channels inputs(ins, block), outputs(outs, block);
    Waveform inputWave(picture ? expected : 0, picture ? fileChannels : 0,
                       Waveform::pictureColumns());
    Waveform outputWave(picture ? expected : 0, picture ? channels : 0, Waveform::pictureColumns());
    Waveform inputSmall(thumbnail ? expected : 0, thumbnail ? fileChannels : 0,
                        Waveform::thumbnailColumns());
    Waveform outputSmall(thumbnail ? expected : 0, thumbnail ? channels : 0,
                         Waveform::thumbnailColumns());

    progress.start(job.progressLabel.empty() ? fileName(job.output) : job.progressLabel, expected);
    plugin->begin();

    // Everything above is allocated once; the loop below only moves samples.
    int64_t frame = 0, inputFrames = 0, tailLeft = tailFrames;
    bool inputOpen = true;
    for (;;) {
        int64_t n = 0;
        if (inputOpen) {
            n = readInput(source.data(), block);
            inputFrames += n;
            inputOpen = n == block;
        }
        if (!inputOpen) {
            const int64_t silence = std::min<int64_t>(block - n, tailLeft);
            std::fill(source.begin() + n * fileChannels,
                      source.begin() + (n + silence) * fileChannels, 0.0f);
            tailLeft -= silence;
            n += silence;
        }
        if (n == 0) break;
        if (interrupted()) throw Failure(interruptionCode(), stopped);

        for (int j = 0; j < ins; ++j) {
            float* dst = inputs.pointers[j];
            // A mono file feeds the stereo pair; inputs the file has no channel for are silent.
            const int from = fileChannels == 1 ? (j < 2 ? 0 : -1) : (j < fileChannels ? j : -1);
            for (int64_t i = 0; i < n; ++i)
                dst[i] = from >= 0 ? source[i * fileChannels + from] : 0.0f;
        }
        const VstTimeInfo time = transport.at(frame);
        plugin->process(inputs.pointers.data(), outputs.pointers.data(), static_cast<int32_t>(n),
                        job.transport.present ? &time : nullptr);
        for (int c = 0; c < channels; ++c) {
            // A mono plug-in is heard on every channel; channels past its outputs are silent.
            const float* src = c < outs    ? outputs.pointers[c]
                               : outs == 1 ? outputs.pointers[0]
                                           : nullptr;
            for (int64_t i = 0; i < n; ++i) result[i * channels + c] = src ? src[i] : 0.0f;
        }
        if (picture) {
            inputWave.add(source.data(), fileChannels, n);
            outputWave.add(result.data(), channels, n);
        }
        if (thumbnail) {
            inputSmall.add(source.data(), fileChannels, n);
            outputSmall.add(result.data(), channels, n);
        }
        out.write(result.data(), n);
        frame += n;
        progress.update(frame);
    }
    plugin->end();
    progress.finish();
    // A signal may have ended the input's last read.
    if (interrupted()) throw Failure(interruptionCode(), stopped);
    const bool truncated = declared > inputFrames;
    if (truncated && job.strict)
        throw Failure(kExitInput, cutShort(inputFrames) + "; refused under --strict");

    const PictureTime time{inputFrames, frame, 4.0 * 60.0 * rate / job.transport.tempo,
                           job.transport.startBar};
    if (picture) {
        char tempo[32];
        std::snprintf(tempo, sizeof tempo, "%g", job.transport.tempo);
        const std::string playing = job.transport.present
                                        ? std::string(tempo) + " BPM, 4/4 from bar " +
                                              std::to_string(job.transport.startBar)
                                        : "no transport";
        const PictureText words{std::to_string(plugin->program()) + "  " + plugin->programName(),
                                plugin->effectName() + "  \u00b7  " + fileName(pluginPath) +
                                    "  \u00b7  " + playing + "  \u00b7  " +
                                    std::to_string(hostRate) + " Hz",
                                fileName(job.input), fileName(job.output)};
        const std::vector<unsigned char> png = drawPicture(inputWave, outputWave, words, time);
        if (png.empty()) throw Failure(kExitInternal, job.plot + ": cairo could not draw it");
        picture->write(png.data(), png.size());
    }
    if (thumbnail) {
        const std::vector<unsigned char> png = drawThumbnail(inputSmall, outputSmall, time);
        if (png.empty()) throw Failure(kExitInternal, job.thumbnail + ": cairo could not draw it");
        thumbnail->write(png.data(), png.size());
    }
    out.commit();
    if (picture) picture->commit();
    if (thumbnail) thumbnail->commit();
    saved.commit();
    if (truncated)
        std::fprintf(stderr, "brakvane-render: warning: %s; rendered what it holds\n",
                     cutShort(inputFrames).c_str());

    RenderResult r;
    r.frames = frame;
    r.rate = hostRate;
    r.levels = out.levels();
    r.saved = saved.summary();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

}  // namespace render
