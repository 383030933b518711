// Window classes registered once per module, and the creation parameter kept in GWLP_USERDATA.
#include "platform/win32/win32_window_class.h"

namespace morvane::win32 {

namespace {

// The program's icon in the size that the system shows for a window of the class: the large one
// in Alt+Tab, the small one in the title bar and the taskbar. None where the module has no icon.
HICON ProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                         GetSystemMetrics(widthMetric),
                                         GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

}  // namespace

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, bool faceBackground) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExW(instance, name, &wc)) return;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hIcon = ProgramIcon(instance, SM_CXICON, SM_CYICON);
    wc.hIconSm = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = faceBackground ? reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1) : nullptr;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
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
