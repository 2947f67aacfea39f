#include "Editor.h"

#include <cstring>
#include <new>

namespace adapter {

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::unique_ptr<Editor> Editor::create(EditorEntry entry, void* parent, EditorHost& host) {
    if (!entry || !parent) return nullptr;
    std::unique_ptr<Editor> editor(new (std::nothrow) Editor(host));
    if (!editor) return nullptr;
    // Until the structure's user field names the editor, the callback answers the version alone,
    // which is all that creating the effect asks.
    AEffect* effect = entry(&Editor::hostCallback);
    if (!effect) return nullptr;
    effect->user = editor.get();
    editor->effect_ = effect;  // closed by the editor from here on
    if (effect->magic != kEffectMagic || effect->numParams < kNumParams) return nullptr;
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);

    ERect* rect = nullptr;
    if (!(effect->flags & effFlagsHasEditor) ||
        !effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f) || !rect)
        return nullptr;
    editor->width_ = rect->right - rect->left;
    editor->height_ = rect->bottom - rect->top;
    if (editor->width_ <= 0 || editor->height_ <= 0) return nullptr;

    for (int32_t i = 0; i < kNumParams; ++i)
        if (host.holds(i))
            editor->hostValues_[i] = editor->taken_[i] = effect->getParameter(effect, i);

    editor->window_ = EditorWindow::create(parent, editor->width_, editor->height_);
    if (!editor->window_) return nullptr;
    editor->editorOpen_ =
        effect->dispatcher(effect, effEditOpen, 0, 0, editor->window_->handle(), 0.0f) != 0;
    if (!editor->editorOpen_) return nullptr;
    return editor;
}

Editor::~Editor() {
    if (effect_) {
        if (editorOpen_) effect_->dispatcher(effect_, effEditClose, 0, 0, nullptr, 0.0f);
        effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    }
    window_.reset();
}

void Editor::idle() {
    window_->readEvents();
    takeHostValues();  // before the editor reads the pointer, which may edit one of them
    effect_->dispatcher(effect_, effEditIdle, 0, 0, nullptr, 0.0f);
}

void Editor::hostValue(int32_t parameter, float value) {
    if (isParameter(parameter) && host_.holds(parameter)) hostValues_[parameter] = value;
}

void Editor::takeHostValues() {
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (!host_.holds(i) || sameBits(hostValues_[i], taken_[i])) continue;
        taken_[i] = hostValues_[i];
        effect_->setParameter(effect_, i, hostValues_[i]);
    }
}

intptr_t VSTCALLBACK Editor::hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t,
                                          void*, float opt) {
    if (opcode == audioMasterVersion) return 2400;
    Editor* editor = effect ? static_cast<Editor*>(effect->user) : nullptr;
    if (!editor) return 0;
    const bool held = isParameter(index) && editor->host_.holds(index);
    switch (opcode) {
        case audioMasterAutomate: editor->edited(index, opt); return 1;
        case audioMasterBeginEdit: return held && editor->host_.gesture(index, true);
        case audioMasterEndEdit: return held && editor->host_.gesture(index, false);
        default: return 0;  // no transport, no events: the editor's effect plays nothing
    }
}

void Editor::edited(int32_t parameter, float value) {
    if (!isParameter(parameter) || !host_.holds(parameter)) return;
    tellHost(parameter, value);
    // The effect has taken the edit with all it sets off; the host's values that differ from
    // the effect's follow, in index order, which is the order the effect the host plays takes
    // them in.
    for (int32_t i = 0; i < kNumParams; ++i) {
        if (i == parameter || !host_.holds(i)) continue;
        const float now = effect_->getParameter(effect_, i);
        if (!sameBits(now, hostValues_[i])) tellHost(i, now);
    }
}

// The editor's effect holds the value already: the edit, or what the edit set off.
void Editor::tellHost(int32_t parameter, float value) {
    hostValues_[parameter] = taken_[parameter] = value;
    host_.edited(parameter, value);
}

}  // namespace adapter
