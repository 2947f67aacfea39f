// The editor's view: the editor (adapter/Editor.h) in the window the host gives, 422 x 318 and of
// that size only. The host's values reach it from the controller, and its edits go to the host
// as the component handler's begin, perform and end: a gesture of the user's is one edit, and
// what an edit sets off besides (Sync's, Sens's) is an edit of its own after it. Its idle calls
// come from the platform's loop (ViewLoop.h). Everything here runs on the host's user-interface
// thread.
#pragma once

#include <memory>

#include "Editor.h"
#include "Unknown.h"
#include "ViewLoop.h"
#include "Vst3View.h"

namespace vst3plugin {

class Controller;

class View final : public vst3::IPlugView, private adapter::EditorHost, private ViewLoop::Client {
public:
    explicit View(Controller& controller);

    vst3::tresult VST3_CALL queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t VST3_CALL addRef() override { return refs_.add(); }
    uint32_t VST3_CALL release() override;

    vst3::tresult VST3_CALL isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult VST3_CALL attached(void* parent, vst3::FIDString type) override;
    vst3::tresult VST3_CALL removed() override;
    vst3::tresult VST3_CALL onWheel(float distance) override;
    vst3::tresult VST3_CALL onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) override;
    vst3::tresult VST3_CALL onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) override;
    vst3::tresult VST3_CALL getSize(vst3::ViewRect* size) override;
    vst3::tresult VST3_CALL onSize(vst3::ViewRect* newSize) override;
    vst3::tresult VST3_CALL onFocus(vst3::TBool state) override;
    vst3::tresult VST3_CALL setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult VST3_CALL canResize() override;
    vst3::tresult VST3_CALL checkSizeConstraint(vst3::ViewRect* rect) override;

    // A host's value of a setting, from the controller, for the open editor's next idle.
    void hostValue(int32_t index, float value);

private:
    ~View();
    bool holds(int32_t parameter) const override;
    void edited(int32_t parameter, float value) override;
    bool gesture(int32_t parameter, bool begins) override;
    void idle() override;

    RefCount refs_;
    Controller& controller_;
    vst3::IPlugFrame* frame_ = nullptr;  // the host's, not counted: it outlives the view's use
    std::unique_ptr<adapter::Editor> editor_;
    std::unique_ptr<ViewLoop> loop_;
    bool editing_[kNumParams] = {};  // a gesture of the user's is under way
};

}  // namespace vst3plugin
