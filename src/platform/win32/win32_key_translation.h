// Translates Win32 virtual keys into the core's key presses.
#pragma once

#include <optional>

#include "toolkit/input.h"

namespace morvane::win32 {

// The core's key for a WM_KEYDOWN's or WM_SYSKEYDOWN's virtual key with the modifiers held;
// nothing for a key that is not for the core. A key that types a character comes here only with
// Ctrl or Alt held, as the character it types on its own (a letter as its small letter); without
// them its character comes through WM_CHAR and TypedCharacter.
std::optional<KeyPress> TranslateKey(unsigned virtualKey, Modifiers held);

// Whether the character that TranslateMessage queued for the key held with Ctrl and Alt is one
// that the layout composes with AltGr, which Windows holds as both: one that the key does not type
// without them. Wine queues the key's own character for Ctrl+Alt+3, which is a chord.
bool ComposedWithAltGr(unsigned virtualKey, char32_t character);

}  // namespace morvane::win32
