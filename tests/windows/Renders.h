// The renders that the Windows DLL and the Linux plug-in must agree on, sample for sample: one
// fixed stereo input played through each program of a fresh effect, under a fixed transport,
// with the C library's rand() started afresh for each. The plug-in is the VST 2 binary, or the
// VST 3 bundle (or module) by a path that ends in .vst3.
#pragma once

#include <string>

#include "ParameterTable.h"

namespace winrender {

// Programs whose output uses neither rand() (the scramble's slice draws) nor sin() (the LFO):
// the two C libraries differ there, so only these are compared with Linux. The others are
// rendered too and their agreement with Linux is only reported; two binaries on the same C
// library must agree on every program.
extern const int kComparedPrograms[8];
constexpr int kRenderedPrograms = kNumPrograms;

// "program-NN.f32"
std::string renderFileName(int program);

// Renders program through a fresh effect of the plug-in at pluginPath and writes the output to
// file: raw 32-bit floats, frames interleaved left, right; the largest magnitude in peak (NaN if
// any sample is not finite). False with the reason in error.
bool renderProgram(const std::string& pluginPath, int program, const std::string& file, float* peak,
                   std::string* error);

}  // namespace winrender
