#include "EditorSupport.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "AEffGUIEditor.h"
#include "CBitmap.h"
#include "CControl.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace editor_test {

const Layout kLayout[17] = {
    {kFreq, Kind::Knob, {35, 54, 84, 102}},
    {kQ, Kind::Knob, {100, 54, 149, 102}},
    {kSync, Kind::Button, {300, 140, 320, 160}},
    {kFilterType, Kind::Switch, {170, 47, 195, 124}},
    {kModSource, Kind::Switch, {45, 144, 70, 221}},
    {kLfoRateMultiple, Kind::Switch, {263, 144, 288, 221}},
    {kLfoRate, Kind::Knob, {315, 155, 364, 203}},
    {kLfoEffect, Kind::Knob, {205, 155, 254, 203}},
    {kEnvEffect, Kind::Knob, {130, 155, 179, 203}},
    {kSens, Kind::Knob, {250, 54, 299, 102}},
    {kBitCrush, Kind::Knob, {350, 54, 399, 102}},
    {kBeat, Kind::Knob, {50, 245, 99, 293}},
    {kReverseEnv, Kind::Button, {125, 140, 145, 160}},
    {kScrambleDry, Kind::Button, {192, 270, 212, 290}},
    {kScrambleWet, Kind::Button, {192, 247, 212, 267}},
    {kMix, Kind::Knob, {257, 245, 306, 293}},
    {kOutputVolume, Kind::Knob, {323, 245, 372, 293}},
};

int layoutRow(int32_t tag) {
    for (int row = 0; row < 17; ++row)
        if (kLayout[row].tag == tag) return row;
    return -1;
}

long frameOf(Kind kind, float value) {
    double f = 0.0;
    long last = 0;
    switch (kind) {
        case Kind::Knob: f = std::floor(double(value) * 62), last = 62; break;
        case Kind::Switch: f = std::trunc(double(value) * 2 + 0.5), last = 2; break;
        case Kind::Button: return value == 0.0f ? 0 : 1;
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

namespace {

// The images as decoded pixels, for one picture.
struct Images {
    CBitmap* panel = new CBitmap(128);
    CBitmap* knob = new CBitmap(129);
    CBitmap* switches = new CBitmap(130);
    CBitmap* button = new CBitmap(131);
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

    for (int row = 0; row < 17; ++row) {
        const Layout& c = kLayout[row];
        const CBitmap* strip = c.kind == Kind::Knob     ? im.knob
                               : c.kind == Kind::Switch ? im.switches
                                                        : im.button;
        const long frameHeight = c.kind == Kind::Knob ? 48 : c.kind == Kind::Switch ? 77 : 20;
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
    effect_.reset(new MyVst(host));
    effect_->getAeffect()->user = this;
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

std::vector<Message> Effect::messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

void Effect::clearMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

std::vector<long> Effect::shownFrames() {
    std::vector<long> frames;
    for (const Layout& c : kLayout) frames.push_back(frameOf(c.kind, control(c.tag)->getValue()));
    return frames;
}

Picture Effect::picture() { return pictureOf(frame()->getOffscreen()); }

void Effect::click(const CPoint& where, long buttons) {
    frame()->onMouseDown(where, kLButton | buttons);
    frame()->onMouseUp(where, buttons);
}

intptr_t VSTCALLBACK Effect::host(AEffect* e, int32_t opcode, int32_t index, intptr_t, void*,
                                  float opt) {
    if (opcode == audioMasterVersion) return 2400;
    Effect* self = e ? static_cast<Effect*>(e->user) : nullptr;
    if (self && (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit ||
                 opcode == audioMasterEndEdit)) {
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->messages_.push_back({opcode, index, opcode == audioMasterAutomate ? opt : 0.0f});
        return 1;
    }
    return 0;
}

CPoint centreOf(const CRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace editor_test
