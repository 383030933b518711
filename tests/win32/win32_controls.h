// What the Win32 tests read from real controls and post to them: their text, and key presses.
#pragma once

#include <windows.h>

#include <string>

namespace morvane::testing {

// The text that the control shows, without the blanks it is right-aligned with.
inline std::wstring ShownText(HWND control) {
    wchar_t buffer[256] = {};
    GetWindowTextW(control, buffer, 256);
    std::wstring text = buffer;
    text.erase(0, text.find_first_not_of(L' '));
    return text;
}

// A press and release of the key, posted to the control that has the focus.
inline void PostKeyPress(WPARAM key) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
    PostMessageW(GetFocus(), WM_KEYUP, key, 0);
}

}  // namespace morvane::testing
