// Translates Win32 virtual keys into the core's key presses.
#pragma once

#include <optional>

#include "toolkit/input.h"

namespace morvane::win32 {

// The core's key for a WM_KEYDOWN's virtual key with the modifiers held; nothing for a key that is
// not for the core (its characters come through WM_CHAR and TypedCharacter). A letter comes here
// only with Ctrl, as its small letter: its WM_CHAR is then a control character.
std::optional<KeyPress> TranslateKey(unsigned virtualKey, Modifiers held);

}  // namespace morvane::win32
