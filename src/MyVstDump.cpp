#include "MyVst.h"

// A snapshot of the cutoff and the left channel's filter state, handed to the dump file's writer.
void MyVst::save_param_to_file() {
    const chain::Smoothing s = smoothing;
    const chain::Filter f = filter;
    dumpWriter.capture({s.envelope, s.fFilterFreq, f.b0[0], f.b1[0], f.b2[0], f.b3[0], f.b4[0]});
}
