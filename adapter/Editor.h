// The effect's editor for a host of another format, driven as a VST 2 host drives it. The editor
// creates an effect of its own through the entry function, with a host callback of its own, and
// opens that effect's editor in a window of its own inside the host's parent window
// (EditorWindow.h). That effect never processes audio, and the editor never reaches the effect
// that the host plays, which may run in another process:
// - the host's values reach the editor's effect as the core hands them to its effect at a run:
//   at the next idle, the ones that changed, once, in index order. Hosts send a preset's or a
//   session's values in an order of their own (by name, say), and kSync must come before the
//   LFO's multiple and rate it resets, in the editor as in the effect the host plays;
// - the editor's automation becomes the host's edits, its begin and end of an edit the host's
//   gestures;
// - what an edit sets off in the effect besides its own parameter (kSync resets kLfoRateMultiple
//   and kLfoRate, kSens sets kAttack and kRelease) is edited after it, in index order. The
//   effect the host plays sets the same values by itself when it takes the edit, but without the
//   edits the host would keep the old ones, and a session saved then would bring them back.
// Each format's editor translates its host's calls into these. Everything here runs on the
// host's user-interface thread.
#pragma once

#include <cstdint>
#include <memory>

#include "EditorWindow.h"
#include "ParameterTable.h"
#include "aeffectx.h"

namespace adapter {

using EditorEntry = AEffect* (*)(audioMasterCallback);

// Where the editor's edits go: the format's host.
class EditorHost {
public:
    // Whether the host holds a parameter's value: only those are taken from it and edited.
    virtual bool holds(int32_t parameter) const = 0;
    // The host's value of the parameter becomes value.
    virtual void edited(int32_t parameter, float value) = 0;
    // The user begins or ends an edit of the parameter; false where the host takes no gestures.
    virtual bool gesture(int32_t parameter, bool begins) = 0;

protected:
    ~EditorHost() = default;
};

class Editor {
public:
    // The effect's editor open inside parent (the host's native window); null when the entry
    // gives no effect with an editor or the window system cannot be reached. The host outlives
    // the editor.
    static std::unique_ptr<Editor> create(EditorEntry entry, void* parent, EditorHost& host);
    ~Editor();  // closes the effect's editor and the effect, then the window
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // The editor's own window, of the effect's editor's size.
    EditorWindow& window() const { return *window_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The host's value of a parameter it holds, for the next idle.
    void hostValue(int32_t parameter, float value);
    // The host's values that changed, then the effect's editor's idle: its window's events, the
    // values handed to it, its drawing.
    void idle();

private:
    explicit Editor(EditorHost& host) : host_(host) {}
    static intptr_t VSTCALLBACK hostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                             intptr_t value, void* ptr, float opt);
    void edited(int32_t parameter, float value);
    void takeHostValues();
    void tellHost(int32_t parameter, float value);

    EditorHost& host_;
    AEffect* effect_ = nullptr;
    bool editorOpen_ = false;
    // Each value the host holds, as far as the editor knows (what the host sent or the editor
    // edited last), and what the editor's effect took of it last, as the core keeps it. Both
    // start with the values of the effect's creation, as the core's do.
    float hostValues_[kNumParams] = {};
    float taken_[kNumParams] = {};
    std::unique_ptr<EditorWindow> window_;
    int width_ = 0, height_ = 0;
};

}  // namespace adapter
