// Base class of an effect's editor as the interface layer sees it: the host's editor requests
// arrive here. The GUI kit derives its editor base from it.
#pragma once

#include <cstdint>

#include "aeffect.h"

class AudioEffect;

struct VstKeyCode {
    int32_t character;
    unsigned char virt;      // virtual key, 0 for a plain character
    unsigned char modifier;  // modifier keys held
};

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;

    virtual bool getRect(ERect** rect) {
        *rect = nullptr;
        return false;
    }
    virtual bool open(void* ptr) {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    virtual bool setKnobMode(int32_t val) { return false; }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
