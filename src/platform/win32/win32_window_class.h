// The one way this front-end registers a window class and finds the object behind a window.
#pragma once

#include <windows.h>

namespace morvane::win32 {

// The resource number of the program's icon in morvane.rc.
inline constexpr int kProgramIcon = 1;

// Registers the class in this module once; later calls find it registered and do nothing. A class
// with a face-coloured background paints like a dialog; one without paints everything itself.
// Every class carries the program's icon, so that the window and a message dialog shown without it
// are known by it in the taskbar and in Alt+Tab.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, bool faceBackground);

// The object given to CreateWindowExW as its last parameter: kept with the window when
// WM_NCCREATE brings it, then read back for every later message. Null before WM_NCCREATE.
void* WindowObject(HWND window, UINT message, LPARAM lParam);

template <class Object>
Object* WindowObjectAs(HWND window, UINT message, LPARAM lParam) {
    return static_cast<Object*>(WindowObject(window, message, lParam));
}

}  // namespace morvane::win32
