// Shared by the editor's tests: an effect with its editor in-process and a host that records
// what the editor tells it, and a picture of the panel composited here from the images as the
// layout says it must look.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CRect.h"
#include "MyVst.h"
#include "TestSupport.h"
#include "VstHost.h"

class AEffGUIEditor;
class CControl;
class CDrawContext;
class CFrame;

namespace editor_test {

enum class Kind { Knob, Switch, Button };

// The panel's controls as the editor must add them: order, tag, kind and rectangle.
struct Layout {
    int32_t tag;
    Kind kind;
    CRect rect;
};
extern const Layout kLayout[17];
int layoutRow(int32_t tag);  // -1 if no control has the tag

// The frame of its image that a control of this kind shows for value.
long frameOf(Kind kind, float value);

// What the Beat knob shows for the slice division the effect has in effect: log2 of the
// division over 6, one of the seven steps 0, 1/6 ... 1 (whole notes to 64th notes).
float stepOfDivision(const MyVst& effect);

// An RGB picture of the panel, 422 x 318.
struct Picture {
    long width = 0, height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(long x, long y) const { return &rgb[(y * width + x) * 3]; }
};
Picture pictureOf(const CDrawContext& image);
// The panel with each control (rows of kLayout) showing the given frame, composited in the
// layout's order.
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
    static intptr_t VSTCALLBACK host(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                     void* ptr, float opt);
    testing_support::TempDir state_;
    std::unique_ptr<MyVst> effect_;
    std::mutex mutex_;
    std::vector<Message> messages_;
};

CPoint centreOf(const CRect& r);

}  // namespace editor_test
