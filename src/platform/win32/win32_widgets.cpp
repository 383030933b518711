// Arrow buttons drawn as the system's scroll arrows, pressed while the mouse button is down, and
// the panel's sunken edge.
#include "platform/win32/win32_widgets.h"

#include <utility>

#include "platform/win32/win32_window_class.h"

namespace morvane::win32 {
namespace {

// Runs a child window that turns mouse messages into two callbacks. Procedure finds the
// ArrowButton stored with the window and hands the message to handle, which keeps the press in
// down_. Both ways a press can end meet in release, so together they report one release.
constexpr wchar_t kArrowClass[] = L"MorvaneArrow";

}  // namespace

ArrowButton::ArrowButton(int direction, std::function<void()> pressed,
                         std::function<void()> released)
    : direction_(direction), pressed_(std::move(pressed)), released_(std::move(released)) {}

void ArrowButton::create(HWND parent) {
    RegisterWindowClass(kArrowClass, Procedure, false);
    window_ = CreateWindowExW(0, kArrowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                              nullptr, GetModuleHandleW(nullptr), this);
}

LRESULT CALLBACK ArrowButton::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = WindowObjectAs<ArrowButton>(window, message, lParam);
    // While CreateWindowExW runs, window_ is still null, so creation messages take the default
    // path and handle can rely on window_ being set.
    if (!self || self->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

void ArrowButton::release() {
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so a normal button-up gets here
    // twice; with down_ cleared ahead of the callback, the second call does nothing.
    if (!down_) return;
    down_ = false;
    InvalidateRect(window_, nullptr, FALSE);
    released_();
}

LRESULT ArrowButton::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window_, &paint);
            RECT r;
            GetClientRect(window_, &r);
            DrawFrameControl(
                dc, &r, DFC_SCROLL,
                (direction_ > 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN) | (down_ ? DFCS_PUSHED : 0));
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // Capture brings the button-up here even when the pointer has left the button.
            SetCapture(window_);
            down_ = true;
            InvalidateRect(window_, nullptr, FALSE);
            pressed_();
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == window_) ReleaseCapture();
            release();
            return 0;
        // Another window can take the capture without a button-up; without this case the arrow
        // would stay pushed.
        case WM_CAPTURECHANGED:
            release();
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void PaintPanelEdge(HDC dc, const Rect& bounds) {
    RECT edge{bounds.x, bounds.y, bounds.right(), bounds.bottom()};
    // BF_RECT without BF_MIDDLE leaves the inside of the rectangle untouched.
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
}

}  // namespace morvane::win32
