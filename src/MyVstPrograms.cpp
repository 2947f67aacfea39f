#include <cstdio>
#include <cstring>

#include "MyVst.h"

MyVstProgram::MyVstProgram() {
    for (const ParameterRow& row : kParameters)
        if (row.field) this->*row.field = row.programDefault;
    std::strcpy(name, kDefaultProgramName);
}

void MyVst::intialize_vst_preset_programs() {
    for (const FactoryPreset& preset : kFactoryPresets) {
        MyVstProgram& record = programs[preset.program];
        for (int c = 0; c < kPresetColumnCount; ++c)
            record.*kParameters[kPresetColumns[c]].field = preset.values[c];
        vst_strncpy(record.name, preset.name, kProgramNameSize);
    }
}

void MyVst::setProgram(int32_t program) {
    if (!isProgram(program)) return;
    apply_program(program);
    // Hosts leave their generic controls where they were until told that the values changed.
    // Whatever the host does on that request may lock or allocate: never on its audio thread.
    if (!isAudioThread()) updateDisplay();
}

void MyVst::apply_program(int32_t program) {
    AudioEffectX::setProgram(program);
    MyVstProgram& record = programs[program];
    for (int32_t index : kProgramOrder) {
        const ProgramField field = kParameters[index].field;
        if (kParameters[index].programClears) record.*field = 0.0f;
        set_parameter(index, record.*field, true);
    }
}

void MyVst::setProgramName(char* name) {
    vst_strncpy(programs[getProgram()].name, name, kProgramNameSize);
}

void MyVst::getProgramName(char* name) {
    const int32_t current = getProgram();
    const char* n = programs[current].name;
    if (std::strcmp(n, "ZebPreset") == 0)
        std::snprintf(name, kProgramNameSize, "ZebPreset %d", current + 1);
    else
        vst_strncpy(name, n, kProgramNameSize);
}

bool MyVst::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
    if (!isProgram(index)) return false;
    vst_strncpy(text, programs[index].name, kProgramNameSize);
    return true;
}
