// Window classes registered once per module, and the creation parameter kept in GWLP_USERDATA.
#include "platform/win32/win32_window_class.h"

namespace morvane::win32 {

// Registers a window class unless the module already has one of that name, so the first caller's
// procedure and background stay in force, and ties an object to its window through GWLP_USERDATA.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, bool faceBackground) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    if (GetClassInfoW(instance, name, &wc)) return;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Windows expects a system colour index plus one here, so that index 0 differs from no brush.
    wc.hbrBackground = faceBackground ? reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1) : nullptr;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

void* WindowObject(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        void* object = reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        return object;
    }
    return reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace morvane::win32
