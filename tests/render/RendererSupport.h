// Running the built renderer as a process, and the audio files the tests feed it.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "aeffectx.h"

namespace render_test {

struct Outcome {
    int code = -1;  // exit code, or 128 + signal
    std::string out, err;
};

struct Audio {
    SF_INFO info{};
    std::vector<float> samples;  // interleaved
    int64_t frames() const { return info.channels ? samples.size() / info.channels : 0; }
};

// A folder per test with the renderer's environment: the plug-in's state files go into it too.
class RendererTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    // Runs brakvane-render with args; env adds NAME=value entries.
    Outcome run(const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) const;
    // Runs another program the same way.
    Outcome runProgram(const std::string& program, const std::vector<std::string>& args) const;
    // Starts it without waiting, its output into files in the folder.
    pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                int in = -1, int out = -1) const;
    // Runs it with standard input and output on descriptors of the test's own (-1: the null
    // device and the usual file); Outcome.out is empty then.
    Outcome runOn(const std::vector<std::string>& args, int in, int out,
                  const std::vector<std::string>& env = {}) const;
    // Waits for the outcome of a process that start() began; one still running after the limit
    // is killed, and the test fails.
    Outcome finish(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(120)) const;

    testing_support::TempDir dir, state;
    std::string program = BRAKVANE_RENDER;  // the renderer that run() and start() start
};

void writeAudio(const std::string& path, int format, int channels, int rate,
                const std::vector<float>& samples);
// The same from integers as libsndfile takes them (full scale at 2^31).
void writeInts(const std::string& path, int format, int channels, int rate,
               const std::vector<int32_t>& samples);
// Reads to the end, whatever length the header gives (a stream's may give none).
Audio readAudio(const std::string& path);

// A pipe whose reading end a thread drains: what the process wrote into writeEnd().
class Drain {
public:
    Drain();
    ~Drain();
    int writeEnd() const { return write_; }
    std::string finish();  // closes the test's writing end, and waits for the end of the data

private:
    int read_ = -1, write_ = -1;
    std::string data_;
    std::thread thread_;
};

// A pipe whose writing end a thread fills with bytes and then closes.
class Feed {
public:
    explicit Feed(std::string bytes);
    ~Feed();
    int readEnd() const { return read_; }
    void finish();  // closes the test's reading end, and waits for the writer

private:
    int read_ = -1, write_ = -1;
    std::string bytes_;
    std::thread thread_;
};

// Deterministic noise and tones within +-0.9, on the 16-bit grid so that every format keeps it.
std::vector<float> testSignal(int channels, int64_t frames, uint32_t seed);

// The text's lines, without their ends.
std::vector<std::string> lines(const std::string& text);

// The names in a folder, sorted.
std::vector<std::string> listFolder(const std::string& path);

// A 4/4 host at a fixed tempo, playing from the start of startBar: the time information of the
// block that starts frame frames later.
VstTimeInfo expectedTimeInfo(double tempo, int64_t startBar, double rate, int64_t frame);

}  // namespace render_test
