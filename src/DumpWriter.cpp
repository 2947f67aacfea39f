#include "DumpWriter.h"

#include <cstdio>
#include <system_error>

#include "DumpFile.h"

DumpWriter::DumpWriter() {
    if (!dumpFilePath(path, sizeof path) || !wakeUp.isUsable()) return;
    try {
        writer = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: no file, as when the file cannot be written.
    }
}

DumpWriter::~DumpWriter() {
    if (!writer.joinable()) return;
    stopping.store(true, std::memory_order_release);
    wakeUp.post();
    writer.join();
}

void DumpWriter::capture(const DumpValues& values) {
    if (!writer.joinable()) return;
    newest = values;
    captures.fetch_add(1, std::memory_order_release);
    wakeUp.post();
}

void DumpWriter::run() {
    for (;;) {
        wakeUp.wait();
        writeNewest();
        if (stopping.load(std::memory_order_acquire)) {
            writeNewest();  // a capture made just before the effect went
            return;
        }
    }
}

// A capture that arrives while this one is written wakes the writer again, so the file always
// ends with the newest values. Values print as a standard stream prints a float: general
// format, six significant digits.
void DumpWriter::writeNewest() {
    const uint32_t count = captures.load(std::memory_order_acquire);
    if (count == written) return;
    written = count;
    const DumpValues v = newest;
    char text[512];
    std::snprintf(text, sizeof text,
                  "envelope =%g;\nfFilterFreq =%g;\nb0[0] =%g;\nb1[0] =%g;\nb2[0] =%g;\n"
                  "b3[0] =%g;\nb4[0] =%g;\n",
                  static_cast<double>(v.envelope), static_cast<double>(v.fFilterFreq),
                  static_cast<double>(v.b0), static_cast<double>(v.b1), static_cast<double>(v.b2),
                  static_cast<double>(v.b3), static_cast<double>(v.b4));
    replaceDumpFile(path, text);  // a file that cannot be written is silently skipped
}
