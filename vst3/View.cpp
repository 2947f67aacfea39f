/*
 * Opens and closes the plug-in's editor in a window the host supplies, and carries parameter
 * values both ways between that editor and the controller. attached builds the editor, then the
 * idle loop that drives it, fills in the current settings and only then registers with the
 * controller; removed undoes this and ends gestures still open. The per-parameter editing_ flags,
 * shared by edited, gesture and removed, keep each beginEdit matched by one endEdit.
 */
#include "View.h"

#include <cstring>

#include "Controller.h"
#include "Identity.h"
#include "MyVstMain.h"
#include "Params.h"

namespace vst3plugin {

using namespace vst3;

namespace {

constexpr ViewRect kPanel = {0, 0, identity::kPanelWidth, identity::kPanelHeight};

// Compares extents, not position: at 422 x 318 a rectangle of 10, 20, 432, 338 passes. kPanel
// starts at 0, 0, so its right and bottom serve as width and height.
bool isPanel(const ViewRect* r) {
    return r && r->right - r->left == kPanel.right && r->bottom - r->top == kPanel.bottom;
}

}  // namespace

View::View(Controller& controller) : controller_(controller) { controller_.addRef(); }

View::~View() {
    // Must come before the release below, because closing still calls the controller. After an
    // earlier removed by the host it finds no editor and does nothing.
    removed();
    controller_.release();
}

tresult View::queryInterface(const TUID iid, void** obj) {
    return offered(offer<FUnknown>(iid, this, obj) || offer<IPlugView>(iid, this, obj), obj);
}

uint32_t View::release() {
    const uint32_t left = refs_.drop();
    if (left == 0) delete this;
    return left;
}

tresult View::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, ViewLoop::kPlatformType) == 0 ? kResultTrue : kResultFalse;
}

tresult View::attached(void* parent, FIDString type) {
    if (editor_ || !parent || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    try {
        editor_ = adapter::Editor::create(&main_plugin, parent, *this);
        if (!editor_) return kResultFalse;
        // The editor has to exist first: its window supplies the connection, and idle uses editor_
        // without a check. The frame is read here once, so a later setFrame does not reach a
        // running loop.
        loop_ = ViewLoop::start(*this, frame_, controller_.hostContext(),
                                editor_->window().connection());
    } catch (...) {
        loop_.reset();  // no exception crosses into the host
    }
    if (!loop_) {
        editor_.reset();
        return kResultFalse;
    }
    for (int32_t i = 0; i < kNumParams; ++i)
        if (params::isSetting(i)) editor_->hostValue(i, controller_.hostValue(i));
    controller_.viewOpened(this);
    return kResultOk;
}

tresult View::removed() {
    if (!editor_) return kResultFalse;
    controller_.viewClosed(this);
    // The loop goes before the editor, so that no idle call can find editor_ null.
    loop_.reset();
    editor_.reset();
    for (int32_t i = 0; i < kNumParams; ++i)
        if (editing_[i]) gesture(i, false);  // a drag the window's going cut short
    return kResultOk;
}

tresult View::onWheel(float) { return kResultFalse; }  // the editor's window takes its own input
tresult View::onKeyDown(char16_t, int16_t, int16_t) { return kResultFalse; }
tresult View::onKeyUp(char16_t, int16_t, int16_t) { return kResultFalse; }

tresult View::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    *size = kPanel;
    return kResultOk;
}

tresult View::onSize(ViewRect* newSize) { return isPanel(newSize) ? kResultTrue : kResultFalse; }

tresult View::onFocus(TBool) { return kResultOk; }

tresult View::setFrame(IPlugFrame* frame) {
    frame_ = frame;
    return kResultOk;
}

tresult View::canResize() { return kResultFalse; }

tresult View::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    rect->right = rect->left + kPanel.right;
    rect->bottom = rect->top + kPanel.bottom;
    return kResultTrue;
}

void View::hostValue(int32_t index, float value) {
    if (editor_) editor_->hostValue(index, value);
}

bool View::holds(int32_t parameter) const { return params::isSetting(parameter); }

// An edit outside the user's gesture (what the gesture's edit set off) is one of its own.
void View::edited(int32_t parameter, float value) {
    // Inside a gesture the begin has already been sent and the end will follow, so just the value
    // goes out; otherwise this one value gets its own begin and end.
    const bool alone = !editing_[parameter];
    if (alone) controller_.beginEdit(parameter);
    controller_.performEdit(parameter, value);
    if (alone) controller_.endEdit(parameter);
}

bool View::gesture(int32_t parameter, bool begins) {
    // A repeated begin or end changes nothing, so the host never gets two begins in a row for a
    // parameter.
    if (editing_[parameter] == begins) return true;
    editing_[parameter] = begins;
    if (begins)
        controller_.beginEdit(parameter);
    else
        controller_.endEdit(parameter);
    return true;
}

void View::idle() { editor_->idle(); }

}  // namespace vst3plugin
