// The modal message dialog on Win32: caption, stock icon, text wrapped at a width, a default OK.
#pragma once

#include <windows.h>

#include "toolkit/backend.h"

namespace morvane::win32 {

// Runs the dialog over `owner` (visible or hidden) until OK, Enter, Esc or its close box ends it;
// the font and its margins and icon are those of the DPI.
void RunMessageDialog(HWND owner, HFONT font, unsigned dpi, const MessageDialog& message);

}  // namespace morvane::win32
