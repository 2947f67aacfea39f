// What the kit knows of mouse buttons, modifier keys and keys.
#pragma once

// Mouse buttons and modifier keys held, as one mask handed to the controls.
enum CButtonState : long {
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kApple = 1 << 6,  // the system key: Windows or Super
};
constexpr long kModifierKeys = kShift | kControl | kAlt | kApple;

// Keys arrive as the host's key codes (effEditKeyDown), whichever window system saw them: the
// virtual key in VstKeyCode::virt and the modifier keys in VstKeyCode::modifier.
enum VstVirtualKey : unsigned char {
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
};
enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};
