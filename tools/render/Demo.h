// The built-in demo: a synthesised drum and bass loop rendered through every program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Options.h"

namespace render {

constexpr int kDemoRate = 44100;
constexpr int kDemoBars = 4;
constexpr double kDemoTail = 2.0;  // seconds, unless --tail says otherwise

// Four bars of kick, snare, hats and bass at the tempo, interleaved stereo; the same samples on
// every run.
std::vector<float> synthesiseLoop(int rate, double tempo);

// A program name as a file name: letters, digits and ".-_+" kept; a run of spaces becomes "_",
// a run with anything else "-"; it starts with a letter or digit and ends without a separator.
std::string fileSafe(const std::string& name);

class Progress;

// Writes DIR/dry-loop.wav, then DIR/NN-NAME.wav and DIR/NN-NAME.png per program, and with
// --thumbnails the small picture of each as NN-NAME.png in that folder.
void runDemo(const Options& options, Progress& progress);

}  // namespace render
