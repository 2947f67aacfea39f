#include <cstdio>

#include "DumpFile.h"
#include "MyVst.h"

// A snapshot of the cutoff and the left channel's filter state. Values print as a standard
// stream prints a float: general format, six significant digits.
void MyVst::save_param_to_file() {
    if (!dumpPath[0]) return;
    char text[512];
    std::snprintf(text, sizeof text,
                  "envelope =%g;\nfFilterFreq =%g;\nb0[0] =%g;\nb1[0] =%g;\nb2[0] =%g;\n"
                  "b3[0] =%g;\nb4[0] =%g;\n",
                  static_cast<double>(envelope), static_cast<double>(fFilterFreq),
                  static_cast<double>(b0[0]), static_cast<double>(b1[0]),
                  static_cast<double>(b2[0]), static_cast<double>(b3[0]),
                  static_cast<double>(b4[0]));
    replaceDumpFile(dumpPath, text);  // a file that cannot be written is silently skipped
}
