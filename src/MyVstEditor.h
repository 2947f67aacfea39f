// The effect's editor, as the effect sees it. The plug-in links the editor (MyVstGUI.cpp); builds
// without a window system link MyVstNoEditor.cpp, and the effect then has no editor.
#pragma once

class AEffEditor;
class AudioEffectX;

// Gives the effect its editor, which registers itself (setEditor); the effect deletes it.
void createEditor(AudioEffectX* effect);

// Hands a parameter's new value to the editor that createEditor made, on the caller's thread.
void setEditorParameter(AEffEditor* editor, long index, float value);
