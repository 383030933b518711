// The backend's calls on Win32 windows: the window and its controls made, placed, shown, given
// their texts and focus, and waited on; their input is win32_input.cpp's.
#include "platform/win32/win32_backend.h"

#include <commctrl.h>

#include <utility>

#include "platform/platform_backend.h"
#include "platform/win32/win32_clipboard.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_message_dialog.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window_class.h"

namespace morvane {
namespace win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"MorvaneWindow";

}  // namespace

Win32Backend::Win32Backend() : instance_(GetModuleHandleW(nullptr)) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClass(kWindowClass, WindowProc, true);
}

Win32Backend::~Win32Backend() {
    destroyWindow();
    if (font_ != shownFont_) DeleteObject(font_);
    if (shownFont_) DeleteObject(shownFont_);
}

// The font at the DPI the window shows at, or before it exists at the system's; the controls keep
// the font they show until the window is laid out in the new one.
FontMetrics Win32Backend::measureFont(const FontDeclaration& font) {
    if (!window_) dpi_ = DpiOf(nullptr);
    const int height = -MulDiv(font.points, static_cast<int>(dpi_), 72);
    if (font_ != shownFont_) DeleteObject(font_);
    HDC screen = GetDC(nullptr);
    font_ = CreateFontW(height, 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, Widen(font.face).c_str());
    HGDIOBJ old = SelectObject(screen, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SIZE alphabet{};
    GetTextExtentPoint32W(screen, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &alphabet);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return {static_cast<int>(metrics.tmHeight), static_cast<int>(alphabet.cx)};
}

int Win32Backend::textWidth(std::string_view text) {
    const std::wstring wide = Widen(text);
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font_);
    SIZE size{};
    GetTextExtentPoint32W(screen, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return size.cx;
}

ScreenRect Win32Backend::desktop() {
    RECT r{};
    GetWindowRect(GetDesktopWindow(), &r);
    return {r.left, r.top, r.right, r.bottom};
}

Size Win32Backend::outerSize(Size client) {
    const RECT r = OuterRect({0, 0, client.width, client.height}, kStyle, 0, dpi_);
    return {r.right - r.left, r.bottom - r.top};
}

void Win32Backend::createWindow(const NativeWindow& native) {
    destroying_ = false;
    window_ = CreateWindowExW(0, kWindowClass, Widen(native.caption).c_str(), kStyle,
                              native.position.x, native.position.y, native.outer.width,
                              native.outer.height, nullptr, nullptr, instance_, this);
    shownFont_ = font_;
    marks_.attach(window_);
    // Laid out at the system's DPI, the window may have opened on a monitor of another.
    if (const unsigned dpi = DpiOf(window_); dpi != dpi_) {
        dpi_ = dpi;
        scalePending_ = true;
    }
    for (const NativeControl& c : native.controls) {
        HWND hwnd = nullptr;
        const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.number));
        switch (c.kind) {
            case ControlKind::Panel:
                place(c);
                continue;
            case ControlKind::Prompt:
                hwnd = CreateWindowExW(0, L"STATIC", Widen(c.text).c_str(),
                                       WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                       window_, id, instance_, nullptr);
                break;
            case ControlKind::SpinBox: {
                const bool right = c.justify == Justify::Right;
                // A one-pixel edge outside the client area, not WS_BORDER: the edit control keeps
                // a blank pixel inside a border of its own, and the lowest value, which fills
                // the picture, needs that pixel wherever MS Sans Serif is not the bitmap font.
                hwnd = CreateWindowExW(
                    WS_EX_STATICEDGE, L"EDIT", Widen(c.text).c_str(),
                    WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (right ? ES_RIGHT : ES_LEFT), 0, 0, 0,
                    0, window_, id, instance_, nullptr);
                for (const int direction : {+1, -1}) {
                    const int number = c.number;
                    auto button = std::make_unique<ArrowButton>(
                        direction,
                        [this, number, direction] {
                            if (sink_) sink_->arrowPressed(number, direction);
                        },
                        [this] {
                            if (sink_) sink_->arrowReleased();
                        });
                    button->create(window_);
                    arrows_.emplace(number, std::move(button));
                }
                break;
            }
            case ControlKind::Button:
                hwnd = CreateWindowExW(0, L"BUTTON", Widen(c.text).c_str(),
                                       WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                                       id, instance_, nullptr);
                break;
        }
        if (c.kind != ControlKind::Prompt)
            SetWindowSubclass(hwnd, ControlProc, 0, reinterpret_cast<DWORD_PTR>(this));
        controls_[c.number] = hwnd;
        place(c);
    }
}

// Puts the control, and a spin box's arrows, in the core's rectangles, in the font last measured.
void Win32Backend::place(const NativeControl& c) {
    if (c.kind == ControlKind::Panel) {
        panel_ = c.layout.bounds;
        return;
    }
    HWND hwnd = control(c.number);
    const Rect& r = c.kind == ControlKind::SpinBox ? c.layout.textArea : c.layout.bounds;
    MoveWindow(hwnd, r.x, r.y, r.width, r.height, FALSE);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (c.kind != ControlKind::SpinBox) return;
    // After the font, which sets an edit control's margins back to the font's own: both are set,
    // since a TrueType font's own margin on the far side (5 pixels at 96 DPI) would leave the
    // lowest value, which fills the picture, without the room it needs.
    const bool right = c.justify == Justify::Right;
    SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 right ? MAKELPARAM(0, c.layout.textIndent) : MAKELPARAM(c.layout.textIndent, 0));
    const auto [first, last] = arrows_.equal_range(c.number);
    for (auto it = first; it != last; ++it) {
        const Rect& a = it->second->direction() > 0 ? c.layout.upperArrow : c.layout.lowerArrow;
        MoveWindow(it->second->window(), a.x, a.y, a.width, a.height, FALSE);
    }
}

void Win32Backend::relayoutWindow(const NativeWindow& native) {
    if (!window_) return;
    // The frame as the window has it now, already at the new DPI.
    RECT outer;
    RECT client;
    GetWindowRect(window_, &outer);
    GetClientRect(window_, &client);
    const int frameWidth = outer.right - outer.left - client.right;
    const int frameHeight = outer.bottom - outer.top - client.bottom;
    SetWindowPos(window_, nullptr, 0, 0, native.client.width + frameWidth,
                 native.client.height + frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const NativeControl& c : native.controls) place(c);
    if (shownFont_ != font_) DeleteObject(shownFont_);
    shownFont_ = font_;
    InvalidateRect(window_, nullptr, TRUE);
}

Size Win32Backend::showWindow() {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    RECT r{};
    GetWindowRect(window_, &r);
    return {r.right - r.left, r.bottom - r.top};
}

ScreenRect Win32Backend::windowFrame() {
    RECT r{};
    GetWindowRect(window_, &r);
    return {r.left, r.top, r.right, r.bottom};
}

void Win32Backend::moveWindow(Point position) {
    SetWindowPos(window_, nullptr, position.x, position.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Backend::destroyWindow() {
    if (!window_) return;
    destroying_ = true;
    focused_ = 0;
    KillTimer(window_, kRepeatTimer);
    marks_.detach();
    DestroyWindow(window_);
    window_ = nullptr;
    controls_.clear();
    arrows_.clear();
}

HWND Win32Backend::control(int number) const {
    const auto it = controls_.find(number);
    return it == controls_.end() ? nullptr : it->second;
}

HWND Win32Backend::arrow(int number, int direction) const {
    const auto [first, last] = arrows_.equal_range(number);
    for (auto it = first; it != last; ++it)
        if (it->second->direction() == direction) return it->second->window();
    return nullptr;
}

void Win32Backend::setControlText(int number, std::string_view text, Selection selection) {
    HWND field = control(number);
    if (!field) return;
    showingText_ = true;
    SetWindowTextW(field, Widen(text).c_str());
    showingText_ = false;
    SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(selection.anchor),
                 static_cast<LPARAM>(selection.caret));
}

void Win32Backend::markControl(int number, std::string_view reason) {
    marks_.mark(control(number), reason);
}

void Win32Backend::setFocus(int number, FocusReason reason) {
    focused_ = number;
    // Windows hides focus rectangles until the keyboard is used; a focus moved by a key shows them.
    if (reason == FocusReason::Keyboard && window_) {
        SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    }
    if (HWND hwnd = control(number)) SetFocus(hwnd);
}

void Win32Backend::showMessage(const MessageDialog& dialog) {
    // Nothing of the window reaches the core while the dialog is up.
    InputSink* const sink = std::exchange(sink_, nullptr);
    RunMessageDialog(window_, font_, dpi_, dialog);
    sink_ = sink;
}

void Win32Backend::beep() { MessageBeep(0); }

void Win32Backend::startTimer(int ms) {
    SetTimer(window_, kRepeatTimer, static_cast<UINT>(ms), nullptr);
}

void Win32Backend::stopTimer() { KillTimer(window_, kRepeatTimer); }

// The performance counter, to the millisecond: GetTickCount's steps of 10 to 16 ms would blur the
// 50 ms of the arrow's repeat.
std::int64_t Win32Backend::clockMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return now.QuadPart / (frequency.QuadPart / 1000);
}

void Win32Backend::waitForInput(InputSink& sink) {
    sink_ = &sink;
    if (std::exchange(scalePending_, false)) {
        sink.scaleChanged();
        return;
    }
    if (std::exchange(screensPending_, false)) {
        sink.screensChanged();
        return;
    }
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
        // The session is ending: nothing will come, so the window is asked to close.
        sink.closeRequested();
        return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

std::string Win32Backend::clipboardText() { return ReadClipboardText(window_); }

void Win32Backend::setClipboardText(std::string_view text) { WriteClipboardText(window_, text); }

}  // namespace win32

// A Windows program always has its desktop: there is no display to miss.
std::unique_ptr<Backend> CreatePlatformBackend(NoDisplay) {
    return std::make_unique<win32::Win32Backend>();
}

}  // namespace morvane
