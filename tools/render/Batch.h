// Several inputs in one call: each rendered on its own into DIR/NAME.EXT.
#pragma once

#include <string>

#include "Options.h"

namespace render {

class Progress;

// The file an input is written to: NAME the input's file name without its extension, EXT the
// --format name, else the input's extension, else the name of the input's format.
std::string batchOutput(const std::string& folder, const std::string& input,
                        const std::string& format);

// Renders options.inputs into options.outputDir; gives the exit status. Throws Failure for what
// stops the whole run: a conflict between the names, before anything is read, and the failures
// that no other input could escape.
int renderBatch(const Options& options, Progress& progress);

}  // namespace render
