// The Win32 windows that draw the toolkit's own controls: a spin box's arrow button and the panel's
// edge.
#pragma once

#include <windows.h>

#include <functional>

#include "toolkit/geometry.h"

namespace morvane::win32 {

// One arrow button of a spin box: reports presses and releases, never takes the focus. It lives as
// long as its window.
class ArrowButton {
public:
    ArrowButton(int direction, std::function<void()> pressed, std::function<void()> released);
    ArrowButton(const ArrowButton&) = delete;
    ArrowButton& operator=(const ArrowButton&) = delete;

    // Makes the button's child window; placing it is the layout's.
    void create(HWND parent);
    HWND window() const { return window_; }
    int direction() const { return direction_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void release();

    int direction_;  // +1 the upper arrow, -1 the lower
    std::function<void()> pressed_;
    std::function<void()> released_;
    HWND window_ = nullptr;
    bool down_ = false;
};

// A one-pixel sunken 3-D edge around the rectangle, drawn in the parent's paint.
void PaintPanelEdge(HDC dc, const Rect& bounds);

}  // namespace morvane::win32
