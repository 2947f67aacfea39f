#include "EditorSupport.h"

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "AEffGUIEditor.h"
#include "CBitmap.h"
#include "CControl.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace editor_test {

CRect rectOf(const layout::Control& control) {
    return CRect(control.rect.left, control.rect.top, control.rect.right, control.rect.bottom);
}

CRect rectOf(int32_t tag) { return rectOf(layout::kControls[layout::rowOf(tag)]); }

CRect panelRect() { return CRect(0, 0, layout::kPanelImage.width, layout::kPanelImage.height()); }

long frameOf(layout::Kind kind, float value) {
    double f = 0.0;
    long last = 0;
    switch (kind) {
        case layout::Kind::Knob: f = std::floor(double(value) * 62), last = 62; break;
        case layout::Kind::Switch: f = std::trunc(double(value) * 2 + 0.5), last = 2; break;
        case layout::Kind::Button: return value == 0.0f ? 0 : 1;
    }
    if (!(f > 0)) return 0;
    return f > last ? last : long(f);
}

float stepOfDivision(const MyVst& effect) {
    return static_cast<float>(std::log2(static_cast<int32_t>(effect.beatDivision)) / 6.0);
}

Picture pictureOf(const CDrawContext& image) {
    Picture p;
    p.width = image.getWidth();
    p.height = image.getHeight();
    for (long i = 0; i < p.width * p.height; ++i)
        p.rgb.insert(p.rgb.end(), image.getPixels() + i * 4, image.getPixels() + i * 4 + 3);
    return p;
}

Picture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    p.width = image.width;
    p.height = image.height;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return {};
    return p;
}

Picture crop(const Picture& picture, const CRect& area) {
    Picture p;
    p.width = area.width();
    p.height = area.height();
    for (long y = area.top; y < area.bottom; ++y) {
        const unsigned char* row = picture.rgb.data() + (y * picture.width + area.left) * 3;
        p.rgb.insert(p.rgb.end(), row, row + area.width() * 3);
    }
    return p;
}

namespace {

// The images as decoded pixels, for one picture.
struct Images {
    CBitmap* panel = new CBitmap(layout::kPanelImage.id);
    CBitmap* knob = new CBitmap(layout::kKnobImage.id);
    CBitmap* switches = new CBitmap(layout::kSwitchImage.id);
    CBitmap* button = new CBitmap(layout::kButtonImage.id);
    ~Images() {
        for (CBitmap* b : {panel, knob, switches, button}) b->forget();
    }
};

}  // namespace

Picture reference(const std::vector<long>& frames) {
    const Images im;
    Picture p;
    p.width = im.panel->getWidth();
    p.height = im.panel->getHeight();
    const unsigned char* panel = im.panel->getPixels();
    for (long i = 0; i < p.width * p.height; ++i)
        p.rgb.insert(p.rgb.end(), panel + i * 4, panel + i * 4 + 3);

    for (int row = 0; row < layout::kControlCount; ++row) {
        const layout::Control& c = layout::kControls[row];
        const CBitmap* strip = c.kind == layout::Kind::Knob     ? im.knob
                               : c.kind == layout::Kind::Switch ? im.switches
                                                                : im.button;
        const long frameHeight = layout::imageOf(c.kind).frameHeight;
        for (long y = c.rect.top; y < c.rect.bottom; ++y) {
            for (long x = c.rect.left; x < c.rect.right; ++x) {
                const long sy = frames.at(row) * frameHeight + (y - c.rect.top);
                const unsigned char* s =
                    strip->getPixels() + (sy * strip->getWidth() + (x - c.rect.left)) * 4;
                unsigned char* d = &p.rgb[(y * p.width + x) * 3];
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<unsigned char>(
                        std::lround((s[k] * s[3] + d[k] * (255.0 - s[3])) / 255.0));
            }
        }
    }
    return p;
}

std::string difference(const Picture& actual, const Picture& expected, const CRect& area) {
    if (actual.width != expected.width || actual.height != expected.height) return "sizes differ";
    const CRect a = area.isEmpty() ? CRect(0, 0, actual.width, actual.height) : area;
    for (long y = a.top; y < a.bottom; ++y)
        for (long x = a.left; x < a.right; ++x) {
            const unsigned char* p = actual.at(x, y);
            const unsigned char* q = expected.at(x, y);
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
                std::ostringstream s;
                s << "at (" << x << ", " << y << "): " << int(p[0]) << " " << int(p[1]) << " "
                  << int(p[2]) << " instead of " << int(q[0]) << " " << int(q[1]) << " "
                  << int(q[2]);
                return s.str();
            }
        }
    return "";
}

std::ostream& operator<<(std::ostream& out, const Message& m) {
    const char* name = m.opcode == audioMasterAutomate    ? "automate"
                       : m.opcode == audioMasterBeginEdit ? "begin"
                       : m.opcode == audioMasterEndEdit   ? "end"
                                                          : "other";
    out << name << "(" << m.index;
    if (m.opcode == audioMasterAutomate) out << ", " << m.value;
    return out << ")";
}

Message automate(int32_t index, float value) { return {audioMasterAutomate, index, value}; }
Message begin(int32_t index) { return {audioMasterBeginEdit, index, 0.0f}; }
Message end(int32_t index) { return {audioMasterEndEdit, index, 0.0f}; }

std::vector<Message> fromHost(const std::vector<vsthost::HostMessage>& messages) {
    std::vector<Message> out;
    for (const auto& m : messages) out.push_back({m.opcode, m.index, m.value});
    return out;
}

Effect::Effect() {
    setenv("XDG_STATE_HOME", state_.path().c_str(), 1);
    effect_.reset(new MyVst(vsthost::InProcessHost::callback));
    host_.attach(effect_->getAeffect());
}

Effect::~Effect() {
    if (frame()) close();
}

AEffGUIEditor& Effect::editor() { return *static_cast<AEffGUIEditor*>(effect_->getEditor()); }

CFrame* Effect::frame() { return editor().getFrame(); }

CControl* Effect::control(int32_t tag) {
    CFrame* f = frame();
    if (!f) return nullptr;
    for (long i = 0; i < f->getNbViews(); ++i)
        if (f->getView(i)->getTag() == tag) return f->getView(i);
    return nullptr;
}

void Effect::open(void* parent) { dispatch(effEditOpen, 0, 0, parent); }
void Effect::close() { dispatch(effEditClose); }
void Effect::idle() { dispatch(effEditIdle); }

intptr_t Effect::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    AEffect* e = effect_->getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

std::vector<Message> Effect::messages() { return fromHost(host_.log.messages()); }

void Effect::clearMessages() { host_.log.clear(); }

std::vector<long> Effect::shownFrames() {
    std::vector<long> frames;
    for (const layout::Control& c : layout::kControls)
        frames.push_back(frameOf(c.kind, control(c.tag)->getValue()));
    return frames;
}

Picture Effect::picture() { return pictureOf(frame()->getOffscreen()); }

void Effect::click(const CPoint& where, long buttons) {
    frame()->onMouseDown(where, kLButton | buttons);
    frame()->onMouseUp(where, buttons);
}

CPoint centreOf(const CRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace editor_test
