#include "MyVstGUI.h"

#include "CAnimKnob.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "COnOffButton.h"
#include "CVerticalSwitch.h"
#include "MyVst.h"
#include "MyVstEditor.h"
#include "SaturatingCast.h"

namespace {

enum ImageId : long { kBackgroundId = 128, kKnobId = 129, kSwitchId = 130, kButtonId = 131 };

constexpr long kKnobFrames = 63;
constexpr long kKnobFrameHeight = 48;
constexpr long kSwitchFrames = 3;
constexpr long kSwitchPositions = 3;

// The Beat knob shows the division in effect: one of the seven steps 0, 1/6 ... 1.
float beatStep(float p) {
    const int32_t k = truncToInt(static_cast<double>(p) * 6.0f);
    return static_cast<float>(k / 6.0);
}

}  // namespace

// A button's extent comes from its image (the upper of two halves); the table's is the same.
const MyVstGUI::ControlRow MyVstGUI::kControls[kControlCount] = {
    {kFreq, {35, 54, 84, 102}, &MyVstGUI::freqKnob},
    {kQ, {100, 54, 149, 102}, &MyVstGUI::qKnob},
    {kSync, {300, 140, 320, 160}, &MyVstGUI::syncButton},
    {kFilterType, {170, 47, 195, 124}, &MyVstGUI::filterTypeSwitch},
    {kModSource, {45, 144, 70, 221}, &MyVstGUI::modSourceSwitch},
    {kLfoRateMultiple, {263, 144, 288, 221}, &MyVstGUI::lfoRateMultipleSwitch},
    {kLfoRate, {315, 155, 364, 203}, &MyVstGUI::lfoRateKnob},
    {kLfoEffect, {205, 155, 254, 203}, &MyVstGUI::lfoEffectKnob},
    {kEnvEffect, {130, 155, 179, 203}, &MyVstGUI::envEffectKnob},
    {kSens, {250, 54, 299, 102}, &MyVstGUI::sensKnob},
    {kBitCrush, {350, 54, 399, 102}, &MyVstGUI::bitCrushKnob},
    {kBeat, {50, 245, 99, 293}, &MyVstGUI::beatKnob},
    {kReverseEnv, {125, 140, 145, 160}, &MyVstGUI::reverseEnvButton},
    {kScrambleDry, {192, 270, 212, 290}, &MyVstGUI::scrambleDryButton},
    {kScrambleWet, {192, 247, 212, 267}, &MyVstGUI::scrambleWetButton},
    {kMix, {257, 245, 306, 293}, &MyVstGUI::mixKnob},
    {kOutputVolume, {323, 245, 372, 293}, &MyVstGUI::outputVolumeKnob},
};

MyVstGUI::MyVstGUI(AudioEffect* effect) : AEffGUIEditor(effect) {
    backgroundBitmap = new CBitmap(kBackgroundId);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(backgroundBitmap->getHeight());
    rect.right = static_cast<int16_t>(backgroundBitmap->getWidth());
}

MyVstGUI::~MyVstGUI() { backgroundBitmap->forget(); }

int MyVstGUI::rowOf(long index) {
    for (int row = 0; row < kControlCount; ++row)
        if (kControls[row].tag == index) return row;
    return -1;
}

CControl* MyVstGUI::controlOf(const ControlRow& row) const {
    return std::visit([this](auto member) -> CControl* { return this->*member; }, row.member);
}

CControl* MyVstGUI::create(CAnimKnob* MyVstGUI::*member, const ControlRow& row) {
    return this->*member = new CAnimKnob(row.rect, this, row.tag, kKnobFrames, kKnobFrameHeight,
                                         knobBitmap, CPoint(0, 0));
}

CControl* MyVstGUI::create(CVerticalSwitch* MyVstGUI::*member, const ControlRow& row) {
    return this->*member = new CVerticalSwitch(row.rect, this, row.tag, kSwitchFrames,
                                               switchBitmap->getHeight() / kSwitchFrames,
                                               kSwitchPositions, switchBitmap, CPoint(0, 0));
}

CControl* MyVstGUI::create(COnOffButton* MyVstGUI::*member, const ControlRow& row) {
    const CRect size(row.rect.left, row.rect.top, row.rect.left + buttonBitmap->getWidth(),
                     row.rect.top + buttonBitmap->getHeight() / 2);
    return this->*member = new COnOffButton(size, this, row.tag, buttonBitmap, kPreListenerUpdate);
}

bool MyVstGUI::open(void* ptr) {
    if (frame) close();  // opened again without a close: start afresh, leave no window behind
    AEffGUIEditor::open(ptr);

    knobBitmap = new CBitmap(kKnobId);
    switchBitmap = new CBitmap(kSwitchId);
    buttonBitmap = new CBitmap(kButtonId);

    frame = new CFrame(CRect(0, 0, backgroundBitmap->getWidth(), backgroundBitmap->getHeight()),
                       ptr, this);
    frame->setBackground(backgroundBitmap);

    // From here on setParameter hands values over. The fence pairs with the one in
    // setParameter: either that call sees the editor open, or the reads below see its value.
    for (Pending& p : pending) p.changed.store(false, std::memory_order_relaxed);
    isOpen.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);

    for (const ControlRow& row : kControls) {
        CControl* control =
            std::visit([this, &row](auto member) { return create(member, row); }, row.member);
        control->setValue(effect->getParameter(static_cast<int32_t>(row.tag)));
        control->setTransparency(false);
        frame->addView(control);
    }
    setKnobMode(kLinearMode);

    for (CBitmap** image : {&knobBitmap, &switchBitmap, &buttonBitmap}) {
        if (*image) (*image)->forget();
        *image = nullptr;
    }
    return true;
}

void MyVstGUI::close() {
    isOpen.store(false, std::memory_order_relaxed);
    delete frame;
    frame = nullptr;
}

void MyVstGUI::idle() { AEffGUIEditor::idle(); }

void MyVstGUI::setParameter(long index, float value) {
    // The effect stored the parameter before calling here; see open.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!isOpen.load(std::memory_order_relaxed)) return;
    const int row = rowOf(index);
    if (row >= 0) {
        // Only parameters with a control are read: a read of the MIDI activity would lower it.
        float shown = effect->getParameter(static_cast<int32_t>(index));
        if (index == kBeat) shown = beatStep(shown);
        pending[row].value.store(shown, std::memory_order_relaxed);
        pending[row].changed.store(true, std::memory_order_release);
    }
    postUpdate();
}

void MyVstGUI::takeParameterChanges() {
    for (int row = 0; row < kControlCount; ++row)
        if (pending[row].changed.exchange(false, std::memory_order_acquire))
            controlOf(kControls[row])->setValue(pending[row].value.load(std::memory_order_relaxed));
}

long MyVstGUI::controlModifierClicked(CDrawContext*, CControl*, long) { return 0; }

void MyVstGUI::valueChanged(CDrawContext*, CControl* control) {
    effect->setParameterAutomated(static_cast<int32_t>(control->getTag()), control->getValue());
}

void createEditor(AudioEffectX* effect) {
    new MyVstGUI(effect);  // registers itself as the editor; the base class deletes it
}

void setEditorParameter(AEffEditor* editor, long index, float value) {
    static_cast<MyVstGUI*>(editor)->setParameter(index, value);
}
