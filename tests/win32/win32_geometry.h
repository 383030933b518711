// Checks that a Win32 window and its controls stand where the core's layout puts them, in pixels.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/win32_backend.h"
#include "toolkit/geometry.h"

namespace morvane::testing {

// The child's rectangle in its parent's client pixels.
inline RECT InClient(HWND parent, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The client size, and for control n the text area of layout.controls[n - 1], its arrows and its
// text's indent.
inline void ExpectCoreGeometry(const win32::Win32Backend& backend, const WindowLayout& layout) {
    HWND window = backend.window();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, layout.client.width);
    EXPECT_EQ(client.bottom, layout.client.height);
    auto expectAt = [&](HWND hwnd, const Rect& want, int n) {
        const RECT got = InClient(window, hwnd);
        EXPECT_EQ(got.left, want.x) << n;
        EXPECT_EQ(got.top, want.y) << n;
        EXPECT_EQ(got.right, want.right()) << n;
        EXPECT_EQ(got.bottom, want.bottom()) << n;
    };
    for (int n = 1; n <= static_cast<int>(layout.controls.size()); ++n) {
        HWND control = backend.control(n);
        if (!control) continue;  // the panel, drawn by the window itself
        const ControlLayout& want = layout.controls[n - 1];
        expectAt(control, want.textArea, n);
        if (HWND upper = backend.arrow(n, +1)) {
            expectAt(upper, want.upperArrow, n);
            expectAt(backend.arrow(n, -1), want.lowerArrow, n);
            const LRESULT margins = SendMessageW(control, EM_GETMARGINS, 0, 0);
            EXPECT_EQ(HIWORD(margins), want.textIndent) << n;
        }
    }
}

}  // namespace morvane::testing
