#include <cstring>

#include "MyVst.h"

state_record::State MyVst::current_state() {
    state_record::State state;
    state.program = getProgram();
    std::memcpy(state.name, programs[state.program].name, kProgramNameSize);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::keepsValue(i)) state.values[i] = currentValue(i);
    return state;
}

void MyVst::apply_state(const state_record::State& state) {
    apply_program(state.program);
    vst_strncpy(programs[state.program].name, state.name, kProgramNameSize);
    for (int32_t i = 0; i < kNumParams; ++i)
        if (state_record::restoresValue(i)) setParameter(i, state.values[i]);
}

int32_t MyVst::getChunk(void** data, bool isPreset) {
    if (isPreset) {
        uint8_t record[state_record::kSize];
        state_record::write(current_state(), record);
        std::memcpy(chunk, record, sizeof record);
        *data = chunk;
        return static_cast<int32_t>(sizeof record);
    }
    bank_record::Bank bank;
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        bank_record::Program& stored = bank.programs[p];
        std::memcpy(stored.name, programs[p].name, kProgramNameSize);
        for (int32_t i = 0; i < kNumParams; ++i)
            if (bank_record::programKeeps(i)) stored.values[i] = programs[p].*kParameters[i].field;
    }
    bank.current = current_state();
    bank_record::write(bank, chunk);
    *data = chunk;
    return static_cast<int32_t>(sizeof chunk);
}

int32_t MyVst::setChunk(void* data, int32_t byteSize, bool isPreset) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto size = static_cast<size_t>(byteSize);
    if (isPreset) {
        state_record::State state;
        if (!state_record::read(bytes, size, &state)) return 0;
        apply_state(state);
    } else {
        bank_record::Bank bank;
        if (!bank_record::read(bytes, size, &bank)) return 0;
        // The store as the bank holds it, then the state through the setter.
        for (int32_t p = 0; p < kNumPrograms; ++p) {
            const bank_record::Program& stored = bank.programs[p];
            std::memcpy(programs[p].name, stored.name, kProgramNameSize);
            for (int32_t i = 0; i < kNumParams; ++i)
                if (bank_record::programKeeps(i))
                    programs[p].*kParameters[i].field = stored.values[i];
        }
        apply_state(bank.current);
    }
    // As after a program change: the host's controls show the values again.
    if (!isAudioThread()) updateDisplay();
    return 1;
}
