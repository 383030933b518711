// The pixel density a window shows at, and the system metrics at a density, on every Windows.
#pragma once

#include <windows.h>

namespace morvane::win32 {

inline constexpr unsigned kDefaultDpi = 96;

// The window's DPI, or before there is a window the system's. Windows 10 1607 and later (and Wine)
// know a DPI for each window; older systems have the screen's one.
unsigned DpiOf(HWND window);

// The outer rectangle of a window with this client rectangle and style, its frame at the DPI.
RECT OuterRect(RECT client, DWORD style, DWORD exStyle, unsigned dpi);

// A GetSystemMetrics value at the DPI.
int SystemMetric(int index, unsigned dpi);

// Pixels at 96 DPI, scaled to the DPI.
inline int Scaled(int pixels, unsigned dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), kDefaultDpi);
}

}  // namespace morvane::win32
