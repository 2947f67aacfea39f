// The editor base of the kit: what the host's editor requests need of a frame. It registers
// itself with its effect, hands the host the editor rectangle, forwards keys to the frame and
// gestures to the effect as begin edit and end edit, and drives the frame's idle.
#pragma once

#include <atomic>
#include <cstdint>

#include "aeffeditor.h"
#include "audioeffect.h"

class CFrame;

// How knobs follow the mouse; one mode for the whole kit. In any mode but the linear one the
// knob follows the pointer's angle around its centre.
enum CKnobMode : long {
    kCircularMode = 0,
    kLinearMode = 2,  // straight travel up or right; with Alt held, the angle
};

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    // A frame the host never closed goes with the editor, window included.
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;  // records the parent window
    // Runs the frame's idle, unless it is already running further up the stack (a host that
    // idles the editor from inside a callback the editor caused).
    void idle() override;
    virtual void update() {}
    // Raised from any thread; lowered by idle, which then calls update.
    virtual void postUpdate() { updateFlag.store(true, std::memory_order_release); }
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool setKnobMode(int32_t val) override;
    // The effect's setter passes every parameter change on to here, on the setter's thread.
    virtual void setParameter(long index, float value) {}
    virtual void beginEdit(long index);
    virtual void endEdit(long index);

    // Called by the frame's idle after the window's events and before the redraw: an editor
    // that hands parameter changes over from other threads puts them into its controls here.
    virtual void takeParameterChanges() {}

    CFrame* getFrame() const { return frame; }
    static long getKnobMode() { return knobMode.load(std::memory_order_relaxed); }

protected:
    ERect rect{};
    CFrame* frame = nullptr;

private:
    std::atomic<bool> updateFlag{false};
    bool inIdle = false;
    static std::atomic<long> knobMode;
};
