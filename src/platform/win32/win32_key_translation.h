// Translates Win32 virtual keys into the core's key presses.
#pragma once

#include <optional>

#include "toolkit/input.h"

namespace morvane::win32 {

struct Modifiers {
    bool control = false;
    bool shift = false;
};

// The core's key for a WM_KEYDOWN's virtual key with the modifiers held; nothing for a key that is
// not for the core (its characters come through WM_CHAR and TypedCharacter).
std::optional<KeyPress> TranslateKey(unsigned virtualKey, Modifiers held);

}  // namespace morvane::win32
