/*
 * Opens the effect's editor in a window the host supplies and runs it from the host's timer and,
 * where there is one, a watched file descriptor. Each idle first hands the held values to the
 * editor, then lets it work. Edits travel the other way, through edited and gesture into
 * Plugin::edit, with editing_ keeping the begins and ends paired.
 */
#include "Gui.h"

#include <cstring>

#include "GuiApi.h"
#include "MyVstMain.h"
#include "Plugin.h"
#include "Texts.h"

namespace clapplugin {

namespace {

// About a screen's refresh, often enough to follow a drag.
constexpr uint32_t kIdleMs = 16;

}  // namespace

Gui::~Gui() { close(); }

bool Gui::supports(const char* api, bool floating) {
    return api && !floating && std::strcmp(api, gui_api::kName) == 0;
}

bool Gui::setParent(const clap_window_t* window) {
    const clap_host_timer_support_t* timers = plugin_.timers();
    if (editor_ || !window || !supports(window->api, false) || !timers || !timers->register_timer ||
        !timers->unregister_timer)
        return false;
    void* const parent = gui_api::parentOf(*window);
    try {
        editor_ = adapter::Editor::create(&main_plugin, parent, *this);
    } catch (...) {
        editor_.reset();  // no exception crosses into the host
    }
    if (!editor_) return false;
    // Without a timer the editor would stand still, so a refusal undoes it. The descriptor below
    // is an extra: its refusal just leaves fd_ at -1.
    if (!timers->register_timer(plugin_.host(), kIdleMs, &timer_)) {
        timer_ = CLAP_INVALID_ID;
        editor_.reset();
        return false;
    }
    const clap_host_posix_fd_support_t* fds = plugin_.descriptors();
    const int connection = editor_->window().connection();
    if (connection >= 0 && fds && fds->register_fd && fds->unregister_fd &&
        fds->register_fd(plugin_.host(), connection, CLAP_POSIX_FD_READ))
        fd_ = connection;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (holds(i)) editor_->hostValue(i, plugin_.heldValue(i));
    return true;
}

void Gui::close() {
    if (!editor_) return;
    if (fd_ >= 0) plugin_.descriptors()->unregister_fd(plugin_.host(), fd_);
    plugin_.timers()->unregister_timer(plugin_.host(), timer_);
    fd_ = -1;
    timer_ = CLAP_INVALID_ID;
    // The editor goes before the open gestures are ended, so it can't begin another behind the
    // loop.
    editor_.reset();
    for (int32_t i = 0; i < kNumParams; ++i)
        if (editing_[i]) gesture(i, false);  // a drag the window's going cut short
}

void Gui::idle() {
    if (!editor_) return;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (holds(i)) editor_->hostValue(i, plugin_.heldValue(i));
    editor_->idle();
}

bool Gui::holds(int32_t parameter) const { return adapter::isSetting(parameter); }

// An edit outside the user's gesture (what the gesture's edit set off) is one of its own.
void Gui::edited(int32_t parameter, float value) {
    // Outside a gesture the host gets begin, value, end; inside one, the value alone.
    const bool alone = !editing_[parameter];
    if (alone) plugin_.edit(Edit::kBegin, parameter);
    plugin_.edit(Edit::kValue, parameter, value);
    if (alone) plugin_.edit(Edit::kEnd, parameter);
}

bool Gui::gesture(int32_t parameter, bool begins) {
    // A repeated begin or end sends nothing, which keeps the pairs whole.
    if (editing_[parameter] == begins) return true;
    editing_[parameter] = begins;
    plugin_.edit(begins ? Edit::kBegin : Edit::kEnd, parameter);
    return true;
}

}  // namespace clapplugin
