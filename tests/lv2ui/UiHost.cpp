#include "UiHost.h"

#include <cstring>
#include <limits>

namespace lv2ui_test {

std::ostream& operator<<(std::ostream& out, const Call& c) {
    switch (c.kind) {
        case Call::write: return out << "write(" << c.port << ", " << c.value << ")";
        case Call::grab: return out << "grab(" << c.port << ")";
        case Call::release: return out << "release(" << c.port << ")";
    }
    return out;
}

Call written(uint32_t port, float value) { return {Call::write, port, value}; }
Call grabbed(uint32_t port) { return {Call::grab, port}; }
Call released(uint32_t port) { return {Call::release, port}; }

UiInstance::UiInstance(const LV2UI_Descriptor* descriptor, const std::string& pluginUri,
                       const std::string& bundle, const Offer& offer)
    : d_(descriptor), touch_{this, &touchFunction}, resize_{this, &resizeFunction} {
    if (!d_) return;
    if (offer.parent) features_.push_back({LV2_UI__parent, reinterpret_cast<void*>(offer.parent)});
    if (offer.resize) features_.push_back({LV2_UI__resize, &resize_});
    if (offer.touch) features_.push_back({LV2_UI__touch, &touch_});
    if (offer.idle) features_.push_back({LV2_UI__idleInterface, nullptr});
    std::vector<const LV2_Feature*> list;
    for (const LV2_Feature& f : features_) list.push_back(&f);
    list.push_back(nullptr);
    handle_ = d_->instantiate(d_, pluginUri.c_str(), bundle.c_str(), &writeFunction, this, &widget_,
                              list.data());
    if (handle_ && d_->extension_data)
        idle_ = static_cast<const LV2UI_Idle_Interface*>(d_->extension_data(LV2_UI__idleInterface));
}

UiInstance::~UiInstance() { cleanup(); }

void UiInstance::cleanup() {
    if (handle_) d_->cleanup(handle_);
    handle_ = nullptr;
}

void UiInstance::portEvent(uint32_t port, float value) {
    rawPortEvent(port, sizeof value, 0, &value);
}

void UiInstance::rawPortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (handle_ && d_->port_event) d_->port_event(handle_, port, size, format, buffer);
}

bool UiInstance::idle() {
    if (!handle_ || !idle_) return false;
    idle_->idle(handle_);
    return true;
}

void UiInstance::writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size,
                               uint32_t protocol, const void* buffer) {
    // Anything but a control port's float is recorded as a write of no number, which no
    // expected write equals.
    float value = std::numeric_limits<float>::quiet_NaN();
    if (protocol == 0 && size == sizeof value && buffer) std::memcpy(&value, buffer, sizeof value);
    static_cast<UiInstance*>(controller)->calls_.push_back(written(port, value));
}

void UiInstance::touchFunction(LV2UI_Feature_Handle handle, uint32_t port, bool grab) {
    static_cast<UiInstance*>(handle)->calls_.push_back(grab ? grabbed(port) : released(port));
}

int UiInstance::resizeFunction(LV2UI_Feature_Handle handle, int width, int height) {
    auto* self = static_cast<UiInstance*>(handle);
    self->width_ = width;
    self->height_ = height;
    return 0;
}

}  // namespace lv2ui_test
