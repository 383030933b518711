// A small popup window with its own modal loop, laid out around the wrapped text and centred by its
// outer size on the rectangle the core gave.
#include "platform/win32/win32_message_dialog.h"

#include <algorithm>

#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window_class.h"

namespace morvane::win32 {
namespace {

// The text is measured first, because the window's size and position follow from its wrapped
// height. The window and its two controls are then created, the owner is disabled, and a nested
// message loop runs. The window procedure ends that loop by setting a flag in a state object on
// the caller's stack, and the caller then destroys the window.
constexpr wchar_t kClass[] = L"MorvaneMessage";
constexpr int kMargin = 12;  // at 96 DPI

// Shared by the window procedure and the loop; it must outlive the window, which is destroyed
// before the function that holds it returns.
struct DialogState {
    HICON icon = nullptr;
    int iconSize = 0;
    int margin = 0;
    bool done = false;
};

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = WindowObjectAs<DialogState>(window, message, lParam);
    // Messages can arrive before the state is attached to the window; these take the default
    // handling.
    if (!state) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            DrawIconEx(dc, state->margin, state->margin, state->icon, state->iconSize,
                       state->iconSize, 0, nullptr, DI_NORMAL);
            EndPaint(window, &paint);
            return 0;
        }
        // IsDialogMessageW asks this when Enter is pressed; the answer makes Enter send IDOK.
        case DM_GETDEFID:
            return MAKELRESULT(IDOK, DC_HASDEFID);
        case WM_COMMAND:
            // Esc arrives as IDCANCEL through IsDialogMessageW, though no button has that number.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) state->done = true;
            return 0;
        case WM_CLOSE:
            // The default handling would destroy the window here; the flag leaves that to the code
            // after the loop.
            state->done = true;
            return 0;
        case WM_CTLCOLORSTATIC:
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void RunMessageDialog(HWND owner, HFONT font, unsigned dpi, const MessageDialog& message) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterWindowClass(kClass, DialogProc, true);
    DialogState state;
    state.icon = LoadIconW(nullptr, message.icon == StockIcon::Hand ? IDI_HAND : IDI_EXCLAMATION);
    const std::wstring text = Widen(message.text);

    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    RECT textRect{0, 0, message.wrapWidth, 0};
    DrawTextW(screen, text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);

    const int iconSize = SystemMetric(SM_CXICON, dpi);
    const int margin = Scaled(kMargin, dpi);
    state.iconSize = iconSize;
    state.margin = margin;
    const int textLeft = margin + iconSize + margin;
    const int textHeight = std::max<int>(textRect.bottom, iconSize);
    const int buttonWidth = metrics.tmAveCharWidth * 12;
    const int buttonHeight = metrics.tmHeight * 7 / 4;
    const int clientWidth = textLeft + message.wrapWidth + margin;
    const int clientHeight = margin + textHeight + margin + buttonHeight + margin;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
    // Over the window the dialog is found by the window's taskbar button; shown alone, before the
    // window, it has a button of its own, and a place in Alt+Tab, with the program's icon.
    const DWORD extendedStyle =
        WS_EX_DLGMODALFRAME | (owner && IsWindowVisible(owner) ? 0 : WS_EX_APPWINDOW);
    const RECT outer = OuterRect({0, 0, clientWidth, clientHeight}, style, extendedStyle, dpi);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const Point position = CentredPosition({width, height}, message.over);

    HWND dialog =
        CreateWindowExW(extendedStyle, kClass, Widen(message.caption).c_str(), style, position.x,
                        position.y, width, height, owner, nullptr, instance, &state);
    HWND label = CreateWindowExW(
        0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft, margin,
        message.wrapWidth, textRect.bottom, dialog, nullptr, instance, nullptr);
    HWND ok = CreateWindowExW(
        0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
        (clientWidth - buttonWidth) / 2, clientHeight - margin - buttonHeight, buttonWidth,
        buttonHeight, dialog, reinterpret_cast<HMENU>(IDOK), instance, nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    SetFocus(ok);
    MSG msg;
    while (!state.done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (owner) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    if (owner && IsWindowVisible(owner)) SetForegroundWindow(owner);
}

}  // namespace morvane::win32
