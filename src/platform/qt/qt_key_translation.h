// Translates Qt key events into the core's key presses.
#pragma once

#include <optional>

#include "toolkit/input.h"

class QKeyEvent;

namespace morvane::qt {

// Nothing for a key that is not for the core, such as a modifier pressed on its own.
std::optional<KeyPress> TranslateKey(const QKeyEvent& event);

}  // namespace morvane::qt
