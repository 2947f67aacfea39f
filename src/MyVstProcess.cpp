#include <cstring>

#include "MyVst.h"

void MyVst::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    if (sampleFrames <= 0) return;
    std::memset(outputs[0], 0, sizeof(float) * sampleFrames);
    std::memset(outputs[1], 0, sizeof(float) * sampleFrames);
}
