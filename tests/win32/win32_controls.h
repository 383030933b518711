// What the Win32 tests read from real controls and post to them: their text, and key presses.
#pragma once

#include <windows.h>

#include <string>

namespace morvane::testing {

// A window's whole text: a control's, a caption.
inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The text that the control shows, without the blanks it is right-aligned with.
inline std::wstring ShownText(HWND control) {
    std::wstring text = WindowText(control);
    text.erase(0, text.find_first_not_of(L' '));
    return text;
}

// A press and release of the key, posted to the control that has the focus.
inline void PostKeyPress(WPARAM key) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
    PostMessageW(GetFocus(), WM_KEYUP, key, 0);
}

}  // namespace morvane::testing
