// A struct that the audio thread owns and other threads read (a readout, the dump file). Each of
// its words is one relaxed atomic, so a reader gets every value whole, though perhaps of
// neighbouring frames, never torn. A block copies it into a plain local, where the values stay
// in registers, and stores the local back when it ends:
//     FilterState f = filter; ... filter = f;
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Relaxed.h"

template <class S>
class Shared {
    using Word = uint32_t;  // the width of the struct's values: float, int32
    static_assert(std::is_trivially_copyable_v<S>, "copied word by word");
    static_assert(sizeof(S) % sizeof(Word) == 0 && alignof(S) == alignof(Word),
                  "made of 32-bit values only");

public:
    Shared() { store(S{}); }
    Shared(const Shared&) = delete;

    S load() const {
        Word copy[kWords];
        for (size_t i = 0; i < kWords; ++i) copy[i] = words[i];
        S s;
        std::memcpy(&s, copy, sizeof s);
        return s;
    }
    void store(const S& s) {
        Word copy[kWords];
        std::memcpy(copy, &s, sizeof s);
        for (size_t i = 0; i < kWords; ++i) words[i] = copy[i];
    }

    operator S() const { return load(); }
    Shared& operator=(const S& s) {
        store(s);
        return *this;
    }

private:
    static constexpr size_t kWords = sizeof(S) / sizeof(Word);
    Relaxed<Word> words[kWords];
};
