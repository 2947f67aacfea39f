/*
 * Passes keys and idle calls on to the frame and edit gestures back to the effect, which must not
 * be null because the constructor registers the editor with it. While no frame exists, keys are
 * reported as unhandled.
 */
#include "AEffGUIEditor.h"

#include "CFrame.h"

std::atomic<long> AEffGUIEditor::knobMode{kCircularMode};

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) { effect->setEditor(this); }

AEffGUIEditor::~AEffGUIEditor() { delete frame; }

bool AEffGUIEditor::getRect(ERect** r) {
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr) {
    systemWindow = ptr;
    return true;
}

void AEffGUIEditor::idle() {
    if (inIdle) return;
    inIdle = true;
    // The flag is lowered before update runs, so a postUpdate arriving meanwhile is kept for the
    // next idle.
    if (updateFlag.exchange(false, std::memory_order_acquire)) update();
    if (frame) frame->idle();
    inIdle = false;
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return frame && frame->onKeyDown(keyCode); }

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return frame && frame->onKeyUp(keyCode); }

bool AEffGUIEditor::setKnobMode(int32_t val) {
    knobMode.store(val, std::memory_order_relaxed);
    return true;
}

void AEffGUIEditor::beginEdit(long index) { effect->beginEdit(static_cast<int32_t>(index)); }

void AEffGUIEditor::endEdit(long index) { effect->endEdit(static_cast<int32_t>(index)); }
