// The effect's editor: the panel picture with ten knobs, three switches and four buttons, each
// showing one parameter and changing it as the user moves it.
#pragma once

#include <atomic>
#include <variant>

#include "AEffGUIEditor.h"
#include "CControl.h"
#include "CRect.h"

class CAnimKnob;
class CBitmap;
class COnOffButton;
class CVerticalSwitch;

class MyVstGUI : public AEffGUIEditor, public CControlListener {
public:
    explicit MyVstGUI(AudioEffect* effect);
    ~MyVstGUI() override;

    bool open(void* ptr) override;
    void close() override;
    void idle() override;
    // Any thread: hands the effect's value of the parameter over to the user-interface thread.
    void setParameter(long index, float value) override;

    long controlModifierClicked(CDrawContext* context, CControl* control, long button) override;
    void valueChanged(CDrawContext* context, CControl* control) override;

protected:
    void takeParameterChanges() override;

private:
    // One row per control, in the order they are added (and drawn): the tag is the parameter's
    // index, the member says the kind.
    using ControlMember = std::variant<CAnimKnob * MyVstGUI::*, CVerticalSwitch * MyVstGUI::*,
                                       COnOffButton * MyVstGUI::*>;
    struct ControlRow {
        long tag;
        CRect rect;
        ControlMember member;
    };
    static constexpr int kControlCount = 17;
    static const ControlRow kControls[kControlCount];

    static int rowOf(long index);  // -1 for a parameter without a control
    CControl* controlOf(const ControlRow& row) const;
    CControl* create(CAnimKnob* MyVstGUI::*member, const ControlRow& row);
    CControl* create(CVerticalSwitch* MyVstGUI::*member, const ControlRow& row);
    CControl* create(COnOffButton* MyVstGUI::*member, const ControlRow& row);

    // The controls are the frame's; these are valid only while the frame exists.
    CAnimKnob* freqKnob = nullptr;
    CAnimKnob* qKnob = nullptr;
    CAnimKnob* lfoEffectKnob = nullptr;
    CAnimKnob* lfoRateKnob = nullptr;
    CAnimKnob* envEffectKnob = nullptr;
    CAnimKnob* sensKnob = nullptr;
    CAnimKnob* bitCrushKnob = nullptr;
    CVerticalSwitch* modSourceSwitch = nullptr;
    CVerticalSwitch* filterTypeSwitch = nullptr;
    COnOffButton* syncButton = nullptr;
    CVerticalSwitch* lfoRateMultipleSwitch = nullptr;
    COnOffButton* scrambleWetButton = nullptr;
    COnOffButton* scrambleDryButton = nullptr;
    CAnimKnob* mixKnob = nullptr;
    CAnimKnob* outputVolumeKnob = nullptr;
    CAnimKnob* beatKnob = nullptr;
    COnOffButton* reverseEnvButton = nullptr;
    CBitmap* backgroundBitmap = nullptr;
    CBitmap* knobBitmap = nullptr;
    CBitmap* switchBitmap = nullptr;
    CBitmap* buttonBitmap = nullptr;

    // setParameter may run on the audio thread, where it must not touch the controls: it leaves
    // the value to show here, per row, and the next idle puts it into the control.
    struct Pending {
        std::atomic<float> value{0.0f};
        std::atomic<bool> changed{false};
    };
    Pending pending[kControlCount];
    std::atomic<bool> isOpen{false};
};
