#include "MyVstGUI.h"

#include "CAnimKnob.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "COnOffButton.h"
#include "CVerticalSwitch.h"
#include "MyVstEditor.h"
#include "ParameterTable.h"
#include "SaturatingCast.h"
#include "audioeffectx.h"

namespace {

constexpr long kSwitchPositions = 3;

// The Beat knob shows the division in effect: one of the seven steps 0, 1/6 ... 1, the seven
// marks around it, from the editor's opening on as after every change.
float beatStep(float p) {
    // Truncation picks the step at or below p: 0.5 gives 3 and shows 0.5, 0.9 gives 5 (from 5.4)
    // and shows about 0.833. Within 0..1, the last step needs p at 1.
    const int32_t k = truncToInt(static_cast<double>(p) * 6.0f);
    return static_cast<float>(k / 6.0);
}

// What a control shows of its parameter's value.
float shownOf(long index, float value) {
    return kParameters[index].editor == EditorShows::beatStep ? beatStep(value) : value;
}

CRect rectOf(const layout::Control& row) {
    return CRect(row.rect.left, row.rect.top, row.rect.right, row.rect.bottom);
}

}  // namespace

// Rows are found by tag, so their order need not match layout::kControls.
constexpr MyVstGUI::MemberRow MyVstGUI::kMembers[layout::kControlCount] = {
    {kFreq, &MyVstGUI::freqKnob},
    {kQ, &MyVstGUI::qKnob},
    {kLfoEffect, &MyVstGUI::lfoEffectKnob},
    {kLfoRate, &MyVstGUI::lfoRateKnob},
    {kEnvEffect, &MyVstGUI::envEffectKnob},
    {kSens, &MyVstGUI::sensKnob},
    {kBitCrush, &MyVstGUI::bitCrushKnob},
    {kModSource, &MyVstGUI::modSourceSwitch},
    {kFilterType, &MyVstGUI::filterTypeSwitch},
    {kSync, &MyVstGUI::syncButton},
    {kLfoRateMultiple, &MyVstGUI::lfoRateMultipleSwitch},
    {kScrambleWet, &MyVstGUI::scrambleWetButton},
    {kScrambleDry, &MyVstGUI::scrambleDryButton},
    {kMix, &MyVstGUI::mixKnob},
    {kOutputVolume, &MyVstGUI::outputVolumeKnob},
    {kBeat, &MyVstGUI::beatKnob},
    {kReverseEnv, &MyVstGUI::reverseEnvButton},
};

// By index rather than by pointer: a sanitizer build cannot compare addresses at compile time.
constexpr int MyVstGUI::memberRowOf(long tag) {
    for (int i = 0; i < layout::kControlCount; ++i)
        if (kMembers[i].tag == tag) return i;
    return -1;
}

constexpr bool MyVstGUI::everyControlHasAMemberOfItsKind() {
    for (const layout::Control& row : layout::kControls) {
        const int i = memberRowOf(row.tag);
        // A missing member fails the build here, which is why controlOf and open can index
        // kMembers with memberRowOf's result without testing for -1.
        if (i < 0) return false;
        const ControlMember& m = kMembers[i].member;
        const layout::Kind kind =
            std::holds_alternative<CAnimKnob * MyVstGUI::*>(m)         ? layout::Kind::Knob
            : std::holds_alternative<CVerticalSwitch * MyVstGUI::*>(m) ? layout::Kind::Switch
                                                                       : layout::Kind::Button;
        if (kind != row.kind) return false;
    }
    return true;
}

MyVstGUI::MyVstGUI(AudioEffect* effect) : AEffGUIEditor(effect) {
    static_assert(everyControlHasAMemberOfItsKind(), "one member of the row's kind per control");
    // Loaded here rather than in open because the editor's size is taken from the picture and has
    // to be known before a window exists. It is kept until the destructor, across every open and
    // close.
    backgroundBitmap = new CBitmap(layout::kPanelImage.id);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(backgroundBitmap->getHeight());
    rect.right = static_cast<int16_t>(backgroundBitmap->getWidth());
}

MyVstGUI::~MyVstGUI() { backgroundBitmap->forget(); }

CControl* MyVstGUI::controlOf(const layout::Control& row) const {
    return std::visit([this](auto member) -> CControl* { return this->*member; },
                      kMembers[memberRowOf(row.tag)].member);
}

CControl* MyVstGUI::create(CAnimKnob* MyVstGUI::*member, const layout::Control& row) {
    // The assignment both fills the member and yields the pointer returned. knobBitmap must be
    // loaded already, so this is called only from open.
    return this->*member = new CAnimKnob(rectOf(row), this, row.tag, layout::kKnobImage.frames,
                                         layout::kKnobImage.frameHeight, knobBitmap, CPoint(0, 0));
}

CControl* MyVstGUI::create(CVerticalSwitch* MyVstGUI::*member, const layout::Control& row) {
    const long frames = layout::kSwitchImage.frames;
    // The image stacks its frames vertically, so one frame's height is the whole height divided by
    // their number.
    return this->*member = new CVerticalSwitch(rectOf(row), this, row.tag, frames,
                                               switchBitmap->getHeight() / frames, kSwitchPositions,
                                               switchBitmap, CPoint(0, 0));
}

// A button's extent comes from its image (the upper of its two frames); the table's is the same.
CControl* MyVstGUI::create(COnOffButton* MyVstGUI::*member, const layout::Control& row) {
    const CRect size(row.rect.left, row.rect.top, row.rect.left + buttonBitmap->getWidth(),
                     row.rect.top + buttonBitmap->getHeight() / layout::kButtonImage.frames);
    return this->*member = new COnOffButton(size, this, row.tag, buttonBitmap, kPreListenerUpdate);
}

bool MyVstGUI::open(void* ptr) {
    if (frame) close();  // opened again without a close: start afresh, leave no window behind
    AEffGUIEditor::open(ptr);

    knobBitmap = new CBitmap(layout::kKnobImage.id);
    switchBitmap = new CBitmap(layout::kSwitchImage.id);
    buttonBitmap = new CBitmap(layout::kButtonImage.id);

    frame = new CFrame(CRect(0, 0, backgroundBitmap->getWidth(), backgroundBitmap->getHeight()),
                       ptr, this);
    frame->setBackground(backgroundBitmap);

    // From here on setParameter hands values over. The fence pairs with the one in
    // setParameter: either that call sees the editor open, or the reads below see its value.
    for (Pending& p : pending) p.changed.store(false, std::memory_order_relaxed);
    isOpen.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);

    for (const layout::Control& row : layout::kControls) {
        CControl* control = std::visit([this, &row](auto member) { return create(member, row); },
                                       kMembers[memberRowOf(row.tag)].member);
        control->setValue(shownOf(row.tag, effect->getParameter(static_cast<int32_t>(row.tag))));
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
    // Cleared before the frame goes, so later setParameter calls return early. A call already past
    // its check writes only to pending, which belongs to the editor and not to the frame.
    isOpen.store(false, std::memory_order_relaxed);
    delete frame;
    frame = nullptr;
}

void MyVstGUI::idle() { AEffGUIEditor::idle(); }

void MyVstGUI::setParameter(long index, float value) {
    // The effect stored the parameter before calling here; see open.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!isOpen.load(std::memory_order_relaxed)) return;
    const int row = layout::rowOf(index);
    if (row >= 0) {
        // Only parameters with a control are read: a read of the MIDI activity would lower it.
        const float shown = shownOf(index, effect->getParameter(static_cast<int32_t>(index)));
        pending[row].value.store(shown, std::memory_order_relaxed);
        pending[row].changed.store(true, std::memory_order_release);
    }
    postUpdate();
}

void MyVstGUI::takeParameterChanges() {
    // Each flag is taken down before its value is read. A value arriving in between raises the
    // flag again and is shown on the next pass, and several changes between two passes collapse
    // into the latest.
    for (int row = 0; row < layout::kControlCount; ++row)
        if (pending[row].changed.exchange(false, std::memory_order_acquire))
            controlOf(layout::kControls[row])
                ->setValue(pending[row].value.load(std::memory_order_relaxed));
}

long MyVstGUI::controlModifierClicked(CDrawContext*, CControl*, long) { return 0; }

void MyVstGUI::valueChanged(CDrawContext*, CControl* control) {
    // The automated form also reports the change to the host, so that it can record the user's
    // move.
    effect->setParameterAutomated(static_cast<int32_t>(control->getTag()), control->getValue());
}

void createEditor(AudioEffectX* effect) {
    new MyVstGUI(effect);  // registers itself as the editor; the base class deletes it
}

void setEditorParameter(AEffEditor* editor, long index, float value) {
    // The cast is unchecked, so the editor has to be one that createEditor made.
    static_cast<MyVstGUI*>(editor)->setParameter(index, value);
}
