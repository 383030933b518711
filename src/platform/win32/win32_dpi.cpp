// The per-window DPI calls, looked up in user32 at run time: morvane.exe must still start on the
// Windows versions that lack them, where the screen's DPI and the plain calls stand in.
#include "platform/win32/win32_dpi.h"

namespace morvane::win32 {
namespace {

template <class Function>
Function User32(const char* name) {
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using GetDpiForSystemCall = UINT(WINAPI*)();
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);

}  // namespace

unsigned DpiOf(HWND window) {
    static const auto forWindow = User32<GetDpiForWindowCall>("GetDpiForWindow");
    static const auto forSystem = User32<GetDpiForSystemCall>("GetDpiForSystem");
    if (window && forWindow) {
        if (const UINT dpi = forWindow(window)) return dpi;
    }
    if (forSystem) return forSystem();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : kDefaultDpi;
}

RECT OuterRect(RECT client, DWORD style, DWORD exStyle, unsigned dpi) {
    static const auto adjust = User32<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
    if (adjust)
        adjust(&client, style, FALSE, exStyle, dpi);
    else
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    return client;
}

int SystemMetric(int index, unsigned dpi) {
    static const auto forDpi = User32<GetSystemMetricsForDpiCall>("GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, dpi) : GetSystemMetrics(index);
}

}  // namespace morvane::win32
