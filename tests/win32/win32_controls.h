// What the Win32 tests read from real windows and post to them: their texts and icons, and key
// presses.
#pragma once

#include <gtest/gtest.h>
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

// The window's class carries the program's icon in the sizes that the system shows for it: the
// large one in Alt+Tab, the small one in the title bar and the taskbar.
// The width in pixels of the icon's colour image.
inline int IconWidth(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return 0;
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return colour.bmWidth;
}

inline void ExpectProgramIcon(HWND window) {
    const struct {
        int index;
        int size;
    } icons[] = {{GCLP_HICON, GetSystemMetrics(SM_CXICON)},
                 {GCLP_HICONSM, GetSystemMetrics(SM_CXSMICON)}};
    for (const auto& icon : icons) {
        const auto handle = reinterpret_cast<HICON>(GetClassLongPtrW(window, icon.index));
        ASSERT_NE(handle, nullptr) << icon.size;
        EXPECT_EQ(IconWidth(handle), icon.size);
    }
}

// A press and release of the key, posted to the control that has the focus.
inline void PostKeyPress(WPARAM key) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
    PostMessageW(GetFocus(), WM_KEYUP, key, 0);
}

}  // namespace morvane::testing
