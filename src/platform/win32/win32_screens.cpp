// The monitors enumerated under the thread's unaware DPI context, which is set back afterwards;
// the call is looked up at run time, since Windows before 10 1607 lacks it.
#include "platform/win32/win32_screens.h"

#include <windows.h>

namespace morvane::win32 {
namespace {

using DpiContext = HANDLE;
using SetThreadDpiAwarenessContextCall = DpiContext(WINAPI*)(DpiContext);
const DpiContext kUnaware = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-1));

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT& r = info.rcWork;
        reinterpret_cast<std::vector<ScreenRect>*>(areas)->push_back(
            {r.left, r.top, r.right, r.bottom});
    }
    return TRUE;
}

}  // namespace

std::vector<ScreenRect> UnawareWorkAreas() {
    static const auto setContext =
        reinterpret_cast<SetThreadDpiAwarenessContextCall>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    const DpiContext previous = setContext ? setContext(kUnaware) : nullptr;
    std::vector<ScreenRect> areas;
    EnumDisplayMonitors(nullptr, nullptr, &AddWorkArea, reinterpret_cast<LPARAM>(&areas));
    if (previous) setContext(previous);
    return areas;
}

}  // namespace morvane::win32
