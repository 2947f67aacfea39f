// The effect's editor: the panel picture with ten knobs, three switches and four buttons, each
// showing one parameter and changing it as the user moves it.
#pragma once

#include <atomic>
#include <variant>

#include "AEffGUIEditor.h"
#include "CControl.h"
#include "MyVstLayout.h"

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
    // The member that keeps each parameter's control. Kind and place come from layout::kControls;
    // each member's type is checked against its row's kind when this compiles.
    using ControlMember = std::variant<CAnimKnob * MyVstGUI::*, CVerticalSwitch * MyVstGUI::*,
                                       COnOffButton * MyVstGUI::*>;
    struct MemberRow {
        long tag;
        ControlMember member;
    };
    static const MemberRow kMembers[layout::kControlCount];
    static constexpr int memberRowOf(long tag);  // -1 for a parameter without a member
    static constexpr bool everyControlHasAMemberOfItsKind();

    CControl* controlOf(const layout::Control& row) const;
    CControl* create(CAnimKnob* MyVstGUI::*member, const layout::Control& row);
    CControl* create(CVerticalSwitch* MyVstGUI::*member, const layout::Control& row);
    CControl* create(COnOffButton* MyVstGUI::*member, const layout::Control& row);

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
    Pending pending[layout::kControlCount];  // by row of layout::kControls
    std::atomic<bool> isOpen{false};
};
