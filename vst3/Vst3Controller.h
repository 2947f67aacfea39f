// The controller's side of an effect: its parameters, its units and program list, the host's
// handler that edits reach the processor through, and the creation of the editor.
#pragma once

#include "Vst3Base.h"
#include "Vst3Factory.h"

namespace vst3 {

class IPlugView;

using KnobMode = int32_t;

inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;  // the root unit's parent
inline constexpr ProgramListID kNoProgramListId = -1;

// The one view type createView is asked for.
namespace ViewType {
inline constexpr const char* kEditor = "editor";
}  // namespace ViewType

VST3_PACK_BEGIN

struct ParameterInfo {
    enum ParameterFlags : int32_t {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,  // only the plug-in changes it
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,            // shown as a list
        kIsHidden = 1 << 4,          // neither shown nor changed outside the plug-in
        kIsProgramChange = 1 << 15,  // selects the program of the unit unitId
        kIsBypass = 1 << 16,
    };

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32_t stepCount;  // 0 continuous, 1 on/off, otherwise the number of values less one
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32_t flags;
};

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t programCount;
};

VST3_PACK_END

// What IComponentHandler::restartComponent asks the host to read again.
enum RestartFlags : int32_t {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,  // every parameter's value, after a program change
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
};

// The host's handler of a controller, called on the user-interface thread only. An edit is
// beginEdit, any number of performEdit and endEdit, all for one parameter.
class IComponentHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

    virtual tresult VST3_CALL beginEdit(ParamID id) = 0;
    virtual tresult VST3_CALL performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3_CALL endEdit(ParamID id) = 0;
    virtual tresult VST3_CALL restartComponent(int32_t flags) = 0;
};

// Asked of the same handler. The edits between startGroupEdit and finishGroupEdit share one
// moment in the host's automation.
class IComponentHandler2 : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

    virtual tresult VST3_CALL setDirty(TBool state) = 0;
    virtual tresult VST3_CALL requestOpenEditor(FIDString name) = 0;
    virtual tresult VST3_CALL startGroupEdit() = 0;
    virtual tresult VST3_CALL finishGroupEdit() = 0;
};

// The controller component. setParamNormalized comes from the host and only updates what shows
// the value; it never goes back to the host through the handler. The view createView makes
// never outlives the controller.
class IEditController : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

    virtual tresult VST3_CALL setComponentState(IBStream* state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;
    virtual int32_t VST3_CALL getParameterCount() = 0;
    virtual tresult VST3_CALL getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    virtual tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                    String128 string) = 0;
    virtual tresult VST3_CALL getParamValueByString(ParamID id, TChar* string,
                                                    ParamValue& valueNormalized) = 0;
    virtual ParamValue VST3_CALL normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3_CALL getParamNormalized(ParamID id) = 0;
    virtual tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_CALL setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* VST3_CALL createView(FIDString name) = 0;
};

enum KnobModes : KnobMode { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

// Asked of the controller. A call with onlyCheck set only asks whether the controller could.
class IEditController2 : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);

    virtual tresult VST3_CALL setKnobMode(KnobMode mode) = 0;
    virtual tresult VST3_CALL openHelp(TBool onlyCheck) = 0;
    virtual tresult VST3_CALL openAboutBox(TBool onlyCheck) = 0;
};

// Asked of the controller: its units and their program lists. There is always the root unit,
// id kRootUnitId.
class IUnitInfo : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);

    virtual int32_t VST3_CALL getUnitCount() = 0;
    virtual tresult VST3_CALL getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t VST3_CALL getProgramListCount() = 0;
    virtual tresult VST3_CALL getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    virtual tresult VST3_CALL getProgramName(ProgramListID listId, int32_t programIndex,
                                             String128 name) = 0;
    virtual tresult VST3_CALL getProgramInfo(ProgramListID listId, int32_t programIndex,
                                             const char* attributeId, String128 attributeValue) = 0;
    virtual tresult VST3_CALL hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult VST3_CALL getProgramPitchName(ProgramListID listId, int32_t programIndex,
                                                  int16_t midiPitch, String128 name) = 0;
    virtual UnitID VST3_CALL getSelectedUnit() = 0;
    virtual tresult VST3_CALL selectUnit(UnitID unitId) = 0;
    virtual tresult VST3_CALL getUnitByBus(MediaType type, BusDirection dir, int32_t busIndex,
                                           int32_t channel, UnitID& unitId) = 0;
    virtual tresult VST3_CALL setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                                 IBStream* data) = 0;
};

}  // namespace vst3
