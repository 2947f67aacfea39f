// The host's side of an LV2 UI for the tests: the built UI shared object opened by its
// lv2ui_descriptor, instantiated with the features a host chooses to offer, and a record of what
// the UI tells the host (port writes, ui:touch grabs and releases, ui:resize) in the order told.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Library.h"

namespace lv2ui_test {

// One thing the UI told the host.
struct Call {
    enum Kind { write, grab, release };
    Kind kind;
    uint32_t port;
    float value = 0.0f;  // of a write
    bool operator==(const Call& o) const {
        return kind == o.kind && port == o.port && value == o.value;
    }
};
std::ostream& operator<<(std::ostream& out, const Call& c);
Call written(uint32_t port, float value);
Call grabbed(uint32_t port);
Call released(uint32_t port);

// The UI's shared object, opened as a host opens it: its UIs' descriptors by index.
class UiLibrary : public pluginhost::DescriptorLibrary<LV2UI_Descriptor> {
public:
    explicit UiLibrary(const std::string& path) : DescriptorLibrary(path, "lv2ui_descriptor") {}
};

// What the host offers at instantiation.
struct Offer {
    unsigned long parent = 0;  // ui:parent, an X11 window; 0: not offered
    bool resize = true;        // ui:resize
    bool touch = true;         // ui:touch
    bool idle = true;          // ui:idleInterface
};

class UiInstance {
public:
    UiInstance(const LV2UI_Descriptor* descriptor, const std::string& pluginUri,
               const std::string& bundle, const Offer& offer);
    ~UiInstance();  // cleans the UI up
    UiInstance(const UiInstance&) = delete;
    UiInstance& operator=(const UiInstance&) = delete;

    bool valid() const { return handle_ != nullptr; }
    unsigned long widget() const { return reinterpret_cast<uintptr_t>(widget_); }
    void portEvent(uint32_t port, float value);
    // A port event of another format or size than a control port's float.
    void rawPortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // The UI's idle interface, as the host calls it; false when the UI offers none.
    bool idle();
    void cleanup();  // as the destructor, earlier

    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // What the UI last asked through ui:resize; 0 x 0 when it did not ask.
    int resizedWidth() const { return width_; }
    int resizedHeight() const { return height_; }

private:
    static void writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size,
                              uint32_t protocol, const void* buffer);
    static void touchFunction(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed);
    static int resizeFunction(LV2UI_Feature_Handle handle, int width, int height);

    const LV2UI_Descriptor* d_;
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    LV2UI_Touch touch_;
    LV2UI_Resize resize_;
    std::vector<LV2_Feature> features_;
    std::vector<Call> calls_;
    int width_ = 0, height_ = 0;
};

}  // namespace lv2ui_test
