// The diagnostic dump file, written on a thread of the effect's own: setParameter may run on the
// host's audio thread, where creating, writing and renaming a file could stall the audio. A
// caller captures the seven values and wakes the writer; the writer writes the newest capture.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "Shared.h"
#include "WakeUp.h"

// What the file shows: the smoothed cutoff, the modulation value and the left channel's filter
// state, in the order of the file's lines.
struct DumpValues {
    float envelope, fFilterFreq, b0, b1, b2, b3, b4;
};

class DumpWriter {
public:
    // Finds where the file goes and starts the writer; without a place for the file, or without
    // a thread, captures are dropped as writes that fail would be.
    DumpWriter();
    // Writes what is still pending, then ends the writer.
    ~DumpWriter();
    DumpWriter(const DumpWriter&) = delete;
    DumpWriter& operator=(const DumpWriter&) = delete;

    // Any thread, the audio thread included: takes the values and wakes the writer, without
    // locking or allocating.
    void capture(const DumpValues& values);

private:
    void run();
    void writeNewest();

    char path[1024];
    Shared<DumpValues> newest;
    std::atomic<uint32_t> captures{0};
    uint32_t written = 0;  // the writer's own
    std::atomic<bool> stopping{false};
    WakeUp wakeUp;
    std::thread writer;
};
