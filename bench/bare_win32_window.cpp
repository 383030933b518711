// The peer of the Windows startup benchmark: Morvane's window made of Win32's own controls, nothing
// else. The same eleven controls (a group box, four prompts, four spin boxes as an edit control with
// an up-down buddy, Cancel and Save) in the same font, placed in dialog units of it, in a centred
// window titled "Bare", under the same manifest; no settings file is read.
#include <windows.h>
// After windows.h, on whose types it builds.
#include <commctrl.h>

#include <climits>
#include <cwchar>

namespace {

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND Child(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, RECT r, HFONT font) {
    HWND child = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

}  // namespace

int main() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    HFONT font = CreateFontW(-MulDiv(8, dpi, 72), 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"ms sans serif");
    HGDIOBJ old = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SIZE alphabet{};
    GetTextExtentPoint32W(screen, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &alphabet);
    const int average = (alphabet.cx / 26 + 1) / 2;
    const auto x = [&](int units) { return MulDiv(units, 2 * average, 8); };
    const auto y = [&](int units) { return MulDiv(units, metrics.tmHeight, 8); };
    const auto box = [&](int left, int top, int width, int height) {
        return RECT{x(left), y(top), x(left) + x(width), y(top) + y(height)};
    };

    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    wc.lpszClassName = L"Bare";
    RegisterClassW(&wc);
    // No WS_CLIPCHILDREN: a group box leaves its inside for its parent to paint.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION;
    RECT outer{0, 0, x(166), y(96)};
    AdjustWindowRect(&outer, style, FALSE);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    HWND window =
        CreateWindowExW(0, L"Bare", L"Bare", style, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                        (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                        nullptr, wc.hInstance, nullptr);
    Child(window, L"BUTTON", L"", BS_GROUPBOX, box(5, 5, 155, 67), font);
    const wchar_t* const prompts[] = {L"Fieldbox X position:", L"Fieldbox Y position:",
                                      L"Fieldbox Width:", L"Fieldbox Height:"};
    // The texts are set as Morvane shows them: Wine's up-down control writes -350 as "-,350".
    const wchar_t* const texts[] = {L"2,400", L"-350", L"120", L"480"};
    const int values[] = {2400, -350, 120, 480};
    for (int row = 0; row < 4; ++row) {
        const int top = 14 + 13 * row;
        SIZE text{};
        GetTextExtentPoint32W(screen, prompts[row], static_cast<int>(std::wcslen(prompts[row])),
                              &text);
        Child(
            window, L"STATIC", prompts[row], SS_LEFT | SS_NOPREFIX,
            RECT{x(13), y(top), x(13) + text.cx, y(top) + metrics.tmHeight + metrics.tmHeight / 4},
            font);
        HWND edit =
            Child(window, L"EDIT", texts[row], WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT,
                  box(91, top, 60, 10), font);
        HWND arrows =
            Child(window, UPDOWN_CLASSW, L"", UDS_ALIGNRIGHT | UDS_ARROWKEYS, RECT{}, font);
        SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(INT_MIN), INT_MAX);
        SendMessageW(arrows, UDM_SETPOS32, 0, values[row]);
    }
    Child(window, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, box(5, 76, 45, 14), font);
    Child(window, L"BUTTON", L"Save", BS_PUSHBUTTON | WS_TABSTOP, box(115, 76, 45, 14), font);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(font);
    return 0;
}
