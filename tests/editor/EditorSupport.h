// Shared by the editor's tests: an effect with its editor in-process and a host that records
// what the editor tells it, and a picture of the panel composited here from the images as the
// layout says it must look.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CRect.h"
#include "InProcessHost.h"
#include "MyVst.h"
#include "MyVstLayout.h"
#include "TestSupport.h"
#include "VstHost.h"

class AEffGUIEditor;
class CControl;
class CDrawContext;
class CFrame;

namespace editor_test {

// A control's rectangle in the layout, as the kit measures it.
CRect rectOf(const layout::Control& control);
CRect rectOf(int32_t tag);  // the control showing this parameter, which must have one
// The editor's window: the panel picture's size, at the origin.
CRect panelRect();

// The frame of its image that a control of this kind shows for value.
long frameOf(layout::Kind kind, float value);

// What the Beat knob shows for the slice division the effect has in effect: log2 of the
// division over 6, one of the seven steps 0, 1/6 ... 1 (whole notes to 64th notes).
float stepOfDivision(const MyVst& effect);

// An RGB picture of the panel.
struct Picture {
    long width = 0, height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(long x, long y) const { return &rgb[(y * width + x) * 3]; }
};
Picture pictureOf(const CDrawContext& image);
// A PNG file's pixels; an empty picture when it cannot be read.
Picture readPng(const std::string& path);
// The part of the picture inside area, which lies within it.
Picture crop(const Picture& picture, const CRect& area);
// The panel with each control (rows of layout::kControls) showing the given frame, composited in
// the layout's order.
Picture reference(const std::vector<long>& frames);
// The first pixel where the two differ inside area (the whole picture if empty), as text; empty
// when they are equal there.
std::string difference(const Picture& actual, const Picture& expected, const CRect& area = {});

struct Message {
    int32_t opcode, index;
    float value;
    bool operator==(const Message& o) const {
        return opcode == o.opcode && index == o.index && value == o.value;
    }
};
std::ostream& operator<<(std::ostream& out, const Message& m);
Message automate(int32_t index, float value);
Message begin(int32_t index);
Message end(int32_t index);
std::vector<Message> fromHost(const std::vector<vsthost::HostMessage>& messages);

// A MyVst made in-process, with a host callback that records automation and begin/end edit.
class Effect {
public:
    Effect();
    ~Effect();

    MyVst& effect() { return *effect_; }
    AEffGUIEditor& editor();
    CFrame* frame();  // null while closed
    // The open editor's control with this tag; null while closed.
    CControl* control(int32_t tag);

    void open(void* parent = nullptr);
    void close();
    void idle();
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    std::vector<Message> messages();
    void clearMessages();

    // The frames the open editor's controls show now, and the picture it drew.
    std::vector<long> shownFrames();
    Picture picture();

    // Input as the platform window hands it to the frame.
    void click(const CPoint& where, long buttons = 0);

private:
    testing_support::TempDir state_;
    vsthost::InProcessHost host_;
    std::unique_ptr<MyVst> effect_;
};

CPoint centreOf(const CRect& r);

}  // namespace editor_test
