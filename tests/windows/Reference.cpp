// The Linux side of the comparison with the Windows DLLs.
//
//   brakvane_wine_reference render brakvane.so FOLDER
//       renders the programs through the Linux plug-in into FOLDER
//   brakvane_wine_reference compare LINUX_FOLDER WINDOWS_FOLDER LABEL
//       compares the renders byte for byte: one line per program, then "N passed, M failed"
//   brakvane_wine_reference same FOLDER OTHER_FOLDER LABEL
//       the same for two binaries on one C library, which must agree on every program
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Renders.h"

namespace {

bool readFloats(const std::string& path, std::vector<float>* samples) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    samples->clear();
    float buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, sizeof(float), 4096, f)) > 0)
        samples->insert(samples->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

bool isCompared(int program) {
    for (int p : winrender::kComparedPrograms)
        if (p == program) return true;
    return false;
}

int render(const std::string& plugin, const std::string& folder) {
    for (int program = 0; program < winrender::kRenderedPrograms; ++program) {
        const std::string file = folder + "/" + winrender::renderFileName(program);
        std::string error;
        if (!winrender::renderProgram(plugin, program, file, nullptr, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

// Programs outside the compared set draw slices with rand() or run the LFO on sin(), which the
// two C libraries compute differently; their agreement is reported, not required, unless every
// program is compared.
int compare(const std::string& folder, const std::string& other, const std::string& label,
            bool everyProgram) {
    int passed = 0, failed = 0;
    for (int program = 0; program < winrender::kRenderedPrograms; ++program) {
        const std::string name = winrender::renderFileName(program);
        std::vector<float> a, b;
        const bool compared = everyProgram || isCompared(program);
        char line[256];
        if (!readFloats(folder + "/" + name, &a) || !readFloats(other + "/" + name, &b) ||
            a.empty()) {
            std::snprintf(line, sizeof line, "missing or empty render");
        } else if (a.size() != b.size()) {
            std::snprintf(line, sizeof line, "%zu samples against %zu", a.size(), b.size());
        } else if (std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0) {
            std::snprintf(line, sizeof line, "%zu samples identical", a.size());
            ++passed;
            std::printf("ok   %s %s: %s\n", label.c_str(), name.c_str(), line);
            continue;
        } else {
            size_t differing = 0, first = a.size();
            double largest = 0.0;
            for (size_t i = 0; i < a.size(); ++i) {
                if (std::memcmp(&a[i], &b[i], sizeof(float)) == 0) continue;
                ++differing;
                if (first == a.size()) first = i;
                largest = std::fmax(largest, std::fabs(double(a[i]) - double(b[i])));
            }
            std::snprintf(line, sizeof line,
                          "%zu of %zu samples differ, from frame %zu, largest difference %g",
                          differing, a.size(), first / 2, largest);
        }
        if (compared) ++failed;
        std::printf("%s %s %s: %s%s\n", compared ? "FAIL" : "info", label.c_str(), name.c_str(),
                    line, compared ? "" : " (uses rand or sin; not compared)");
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "render") == 0) return render(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "compare") == 0)
        return compare(argv[2], argv[3], argv[4], false);
    if (argc == 5 && std::strcmp(argv[1], "same") == 0)
        return compare(argv[2], argv[3], argv[4], true);
    std::fprintf(stderr,
                 "usage: %s render PLUGIN.so FOLDER\n"
                 "       %s compare LINUX_FOLDER WINDOWS_FOLDER LABEL\n"
                 "       %s same FOLDER OTHER_FOLDER LABEL\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
