// The edit controller: the parameters as the host sees them (Params.h), their texts, the
// programs as a program list of the root unit, and the editor's view. It keeps an effect of its
// own, with no dump file, through the adapter core, holding the host's values applied in the
// order they come; the texts are that effect's own texts of the value in question:
// - getParamStringByValue sets the value on the effect, reads its display and puts back every
//   value that changed, in index order, so that Sync's and Sens's side effects are undone too;
// - getParamValueByString finds the value whose text that is: for a stepped parameter the step,
//   for a continuous one by bisection over the numbers the display shows, which rise or fall
//   with the value;
// - the readouts, which the effect shows but does not take, have the text that a setting with
//   the same kind of display gives the value.
// A program change applies the program to the effect and tells the host the values changed;
// the processor's state, read back, is applied whole. The open view follows the host's values.
// Everything here runs on the host's user-interface thread.
#pragma once

#include <memory>
#include <string>

#include "Core.h"
#include "Params.h"
#include "Unknown.h"
#include "Vst3Controller.h"

namespace vst3plugin {

class View;

class Controller final : public EffectPart<vst3::IEditController, vst3::IUnitInfo> {
public:
    vst3::tresult VST3_CALL initialize(vst3::FUnknown* context) override;
    vst3::tresult VST3_CALL terminate() override;

    vst3::tresult VST3_CALL setComponentState(vst3::IBStream* state) override;
    vst3::tresult VST3_CALL setState(vst3::IBStream* state) override;
    vst3::tresult VST3_CALL getState(vst3::IBStream* state) override;
    int32_t VST3_CALL getParameterCount() override { return params::kCount; }
    vst3::tresult VST3_CALL getParameterInfo(int32_t paramIndex,
                                             vst3::ParameterInfo& info) override;
    vst3::tresult VST3_CALL getParamStringByValue(vst3::ParamID id,
                                                  vst3::ParamValue valueNormalized,
                                                  vst3::String128 string) override;
    vst3::tresult VST3_CALL getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                                  vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue VST3_CALL normalizedParamToPlain(vst3::ParamID id,
                                                      vst3::ParamValue valueNormalized) override;
    vst3::ParamValue VST3_CALL plainParamToNormalized(vst3::ParamID id,
                                                      vst3::ParamValue plainValue) override;
    vst3::ParamValue VST3_CALL getParamNormalized(vst3::ParamID id) override;
    vst3::tresult VST3_CALL setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult VST3_CALL setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* VST3_CALL createView(vst3::FIDString name) override;

    int32_t VST3_CALL getUnitCount() override { return 1; }
    vst3::tresult VST3_CALL getUnitInfo(int32_t unitIndex, vst3::UnitInfo& info) override;
    int32_t VST3_CALL getProgramListCount() override { return 1; }
    vst3::tresult VST3_CALL getProgramListInfo(int32_t listIndex,
                                               vst3::ProgramListInfo& info) override;
    vst3::tresult VST3_CALL getProgramName(vst3::ProgramListID listId, int32_t programIndex,
                                           vst3::String128 name) override;
    vst3::tresult VST3_CALL getProgramInfo(vst3::ProgramListID listId, int32_t programIndex,
                                           const char* attributeId,
                                           vst3::String128 attributeValue) override;
    vst3::tresult VST3_CALL hasProgramPitchNames(vst3::ProgramListID listId,
                                                 int32_t programIndex) override;
    vst3::tresult VST3_CALL getProgramPitchName(vst3::ProgramListID listId, int32_t programIndex,
                                                int16_t midiPitch, vst3::String128 name) override;
    vst3::UnitID VST3_CALL getSelectedUnit() override { return vst3::kRootUnitId; }
    vst3::tresult VST3_CALL selectUnit(vst3::UnitID unitId) override;
    vst3::tresult VST3_CALL getUnitByBus(vst3::MediaType type, vst3::BusDirection dir,
                                         int32_t busIndex, int32_t channel,
                                         vst3::UnitID& unitId) override;
    vst3::tresult VST3_CALL setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                               vst3::IBStream* data) override;

    // The program list's id.
    static constexpr vst3::ProgramListID kPrograms = 1;

    // The view's side: an edit of the user's, as the host's begin, perform and end of it. The
    // controller's effect takes the value first, as the view's has.
    void beginEdit(int32_t index);
    void performEdit(int32_t index, float value);
    void endEdit(int32_t index);
    // The host's value of a setting, as the effect's value.
    float hostValue(int32_t index) const;
    // The view that is open, or none; it tells the controller when it goes.
    void viewOpened(View* view) { view_ = view; }
    void viewClosed(View* view) {
        if (view_ == view) view_ = nullptr;
    }
    // The host's context, which may offer the run loop that a view needs (Linux).
    vst3::FUnknown* hostContext() const { return context_; }

private:
    ~Controller() override;
    // The effect's display of value for the setting index, with the effect left as it was.
    std::string textOf(int32_t index, float value);
    std::string textOfId(vst3::ParamID id, double normalized);
    // The normalised value whose text is text, or false.
    bool valueOfText(int32_t index, const std::string& text, double* normalized);
    float effectValue(int32_t index) const;
    // The host's values become what the effect holds now, and the view follows.
    void readEffect();

    std::unique_ptr<adapter::Core> core_;
    vst3::FUnknown* context_ = nullptr;
    vst3::IComponentHandler* handler_ = nullptr;
    View* view_ = nullptr;
    double normalized_[kNumParams] = {};  // what the host holds of each offered parameter
    double default_[kNumParams] = {};
    double bypass_ = 0.0;
};

}  // namespace vst3plugin
