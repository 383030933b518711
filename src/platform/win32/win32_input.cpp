// The window's and its controls' messages: every keystroke and click goes to the core, whose texts,
// selections and focus come back to the controls.
#include "platform/win32/win32_backend.h"
// After the backend's header, which brings windows.h.
#include <commctrl.h>
#include <windowsx.h>

#include <optional>

#include "platform/win32/win32_key_translation.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_widgets.h"
#include "platform/win32/win32_window_class.h"

namespace morvane::win32 {
namespace {

bool Down(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

// The character that TranslateMessage has queued for the key being handled, if it types one.
std::optional<char32_t> QueuedCharacter() {
    MSG next;
    if (!PeekMessageW(&next, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE | PM_NOYIELD)) return {};
    return static_cast<char32_t>(next.wParam);
}

void DropQueuedCharacter() {
    MSG next;
    PeekMessageW(&next, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD);
}

}  // namespace

LRESULT CALLBACK Win32Backend::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = WindowObjectAs<Win32Backend>(window, message, lParam);
    if (self && self->window_ == window) return self->handleWindow(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Backend::handleWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window_, &paint);
            PaintPanelEdge(dc, panel_);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_3DFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
        case WM_CTLCOLOREDIT:
            if (HBRUSH marked =
                    marks_.colours(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
                return reinterpret_cast<LRESULT>(marked);
            break;
        case WM_DISPLAYCHANGE:
        case WM_SETTINGCHANGE:
            // A monitor came or went, or the taskbar moved: the core judges the toolbox again.
            if (message == WM_SETTINGCHANGE && wParam != SPI_SETWORKAREA) break;
            if (sink_) {
                sink_->screensChanged();
            } else {
                screensPending_ = true;  // under a message dialog: once the core waits again
            }
            break;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED && sink_) sink_->buttonPressed(LOWORD(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == kRepeatTimer) {
                KillTimer(window_, kRepeatTimer);
                if (sink_) sink_->timerElapsed();
            }
            return 0;
        case WM_CLOSE:
            // Closing is the core's decision: a close request becomes CloseWindow, like Esc.
            if (!destroying_ && sink_) sink_->closeRequested();
            return 0;
        case WM_DPICHANGED: {
            // Where the system moves the window for the new DPI, its frame drawn at that DPI; the
            // core gives the size.
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            dpi_ = HIWORD(wParam);
            if (sink_) {
                sink_->scaleChanged();
            } else {
                scalePending_ = true;  // under a message dialog: once the core waits again
            }
            return 0;
        }
        case WM_ACTIVATE:
            // Windows would focus the window itself on activation: the focus stays where the
            // core put it.
            if (LOWORD(wParam) != WA_INACTIVE) {
                if (HWND focus = control(focused_)) SetFocus(focus);
                return 0;
            }
            break;
        case WM_MOUSEWHEEL:
            handleWheel(wParam, lParam);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_CHAR:
        case WM_SYSCHAR:
            // Keys that reach the window itself are for the control the core focused.
            if (handleKey(focused_, message, wParam)) return 0;
            break;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Keys of a spin box, a button or the window go to the core with the modifiers held; true when
// taken. A key held with Ctrl, Alt or both is told once, as its key: what the chord types comes
// after it and is not told again. Ctrl with Alt is also AltGr: a character that the layout
// composes with it is left queued and told as typed, without the modifiers.
bool Win32Backend::handleKey(int control, UINT message, WPARAM wParam) {
    if (!sink_) return false;
    const Modifiers held{Down(VK_SHIFT), Down(VK_CONTROL), Down(VK_MENU)};
    switch (message) {
        case WM_IME_CHAR:
            if (const auto press = TypedCharacter(static_cast<char32_t>(wParam)))
                sink_->keyPressed(control, *press);
            return true;
        case WM_CHAR:
        case WM_SYSCHAR: {
            // With Ctrl or Alt alone the key has been told; with both, what is left is composed.
            if (held.control != held.alt) return true;
            const bool altGr = held.control && held.alt;
            if (const auto press =
                    TypedCharacter(static_cast<char32_t>(wParam), altGr ? Modifiers{} : held))
                sink_->keyPressed(control, *press);
            return true;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            const auto press = TranslateKey(static_cast<unsigned>(wParam), held);
            // A system key that the core does not know stays the system's, as Alt+F4.
            if (!press) return message == WM_KEYDOWN;
            if (held.control && held.alt && press->key == Key::Character) {
                if (const auto queued = QueuedCharacter()) {
                    if (ComposedWithAltGr(static_cast<unsigned>(wParam), *queued)) return true;
                    DropQueuedCharacter();
                }
            }
            sink_->keyPressed(control, *press);
            return true;
        }
        default:
            return false;
    }
}

// Clicks, drags and double-clicks in a field are reported as character indices.
bool Win32Backend::handleFieldMouse(HWND field, int control, UINT message, LPARAM lParam) {
    const LRESULT hit = SendMessageW(field, EM_CHARFROMPOS, 0, lParam);
    const int at = LOWORD(hit);
    switch (message) {
        case WM_LBUTTONDOWN:
            SetCapture(field);
            sink_->caretPlaced(control, at);
            return true;
        case WM_MOUSEMOVE:
            if (GetCapture() == field) sink_->selectionDragged(control, at);
            return true;
        case WM_LBUTTONUP:
            if (GetCapture() == field) ReleaseCapture();
            return true;
        case WM_LBUTTONDBLCLK:
            sink_->doubleClicked(control, at);
            return true;
        default:
            return false;
    }
}

void Win32Backend::handleWheel(WPARAM wParam, LPARAM lParam) {
    if (!sink_ || !window_) return;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window_, &at);
    const HWND under = ChildWindowFromPointEx(window_, at, CWP_SKIPINVISIBLE);
    for (const auto& [number, arrow] : arrows_) {
        if (under == control(number) || under == arrow->window()) {
            sink_->wheelTurned(number, GET_WHEEL_DELTA_WPARAM(wParam));
            return;
        }
    }
}

LRESULT CALLBACK Win32Backend::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Win32Backend*>(data);
    const int number = GetDlgCtrlID(hwnd);
    const bool isField = self->arrows_.count(number) != 0;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_IME_CHAR:
            if (self->handleKey(number, message, wParam)) return 0;
            break;
        case WM_MOUSEWHEEL:
            self->handleWheel(wParam, lParam);
            return 0;
        case WM_IME_COMPOSITION:
            // The field would insert the composed text itself: the default handling turns it
            // into WM_IME_CHAR, which goes to the core like a typed character.
            if (isField) return DefWindowProcW(hwnd, message, wParam, lParam);
            break;
        case WM_KEYUP:
            // A button presses itself when the space bar comes up; the core has decided already.
            if (!isField && wParam == VK_SPACE) return 0;
            break;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            if (isField && self->sink_ && self->handleFieldMouse(hwnd, number, message, lParam))
                return 0;
            break;
        case WM_SETTEXT:
            // A text set from outside, as assistive technology sets a value, is the core's to
            // take or refuse; the field shows what the core gives it.
            if (!isField || self->showingText_) break;
            if (self->sink_ && lParam) {
                self->sink_->valueRequested(number,
                                            Narrow(reinterpret_cast<const wchar_t*>(lParam)));
            }
            return TRUE;
        case WM_CONTEXTMENU:
        case WM_PASTE:
        case WM_CUT:
        case WM_CLEAR:
        case WM_UNDO:
            if (isField) return 0;
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace morvane::win32
