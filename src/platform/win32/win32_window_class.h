// The one way this front-end registers a window class and finds the object behind a window.
#pragma once

#include <windows.h>

namespace morvane::win32 {

// Registers the class in this module once; later calls find it registered and do nothing. A class
// with a face-coloured background paints like a dialog; one without paints everything itself.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, bool faceBackground);

// The object given to CreateWindowExW as its last parameter: kept with the window when
// WM_NCCREATE brings it, then read back for every later message. Null before WM_NCCREATE.
void* WindowObject(HWND window, UINT message, LPARAM lParam);

template <class Object>
Object* WindowObjectAs(HWND window, UINT message, LPARAM lParam) {
    return static_cast<Object*>(WindowObject(window, message, lParam));
}

}  // namespace morvane::win32
