// The Windows front-end: the toolkit's backend on plain Win32 windows and controls.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "platform/win32/win32_marks.h"
#include "platform/win32/win32_screens.h"
#include "platform/win32/win32_widgets.h"
#include "toolkit/backend.h"

namespace morvane::win32 {

class Win32Backend : public Backend {
public:
    Win32Backend();
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    // The window's style: caption, thin border, no system menu, children clipped.
    static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;

    FontMetrics measureFont(const FontDeclaration& font) override;
    int textWidth(std::string_view text) override;
    ScreenRect desktop() override;
    std::vector<ScreenRect> workAreas() override { return UnawareWorkAreas(); }
    Size outerSize(Size client) override;
    void createWindow(const NativeWindow& window) override;
    Size showWindow() override;
    void moveWindow(Point position) override;
    void relayoutWindow(const NativeWindow& window) override;
    ScreenRect windowFrame() override;
    void destroyWindow() override;
    void setControlText(int control, std::string_view text, Selection selection) override;
    void markControl(int control, std::string_view reason) override;
    void setFocus(int control, FocusReason reason) override;
    void showMessage(const MessageDialog& dialog) override;
    void beep() override;
    void startTimer(int ms) override;
    void stopTimer() override;
    std::int64_t clockMs() override;
    void waitForInput(InputSink& sink) override;
    std::string clipboardText() override;
    void setClipboardText(std::string_view text) override;

    // The native window and controls while they exist, for tests and screenshots.
    HWND window() const { return window_; }
    HWND control(int number) const;
    bool windowVisible() const { return window_ && IsWindowVisible(window_); }
    // The arrow button of a spin box: +1 the upper, -1 the lower.
    HWND arrow(int number, int direction) const;
    // The tool tip control that shows the marks' reasons.
    HWND markTooltip() const { return marks_.tooltip(); }
    // The DPI the window is laid out for.
    unsigned dpi() const { return dpi_; }

private:
    static constexpr UINT_PTR kRepeatTimer = 1;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self);
    LRESULT handleWindow(UINT message, WPARAM wParam, LPARAM lParam);
    bool handleKey(int control, UINT message, WPARAM wParam);
    bool handleFieldMouse(HWND field, int control, UINT message, LPARAM lParam);
    // The wheel, which Windows sends to the focus, is for the field under the pointer.
    void handleWheel(WPARAM wParam, LPARAM lParam);
    void place(const NativeControl& control);

    HINSTANCE instance_;
    unsigned dpi_ = 96;            // that the font was last measured at
    HFONT font_ = nullptr;         // last measured
    HFONT shownFont_ = nullptr;    // in the controls
    bool scalePending_ = false;    // a new DPI, not yet reported
    bool screensPending_ = false;  // a change of the screens, not yet reported
    FieldMarks marks_;
    HWND window_ = nullptr;
    Rect panel_;
    std::map<int, HWND> controls_;
    std::multimap<int, std::unique_ptr<ArrowButton>> arrows_;  // a spin box's two
    InputSink* sink_ = nullptr;
    int focused_ = 0;  // the control the core last focused
    bool destroying_ = false;
    bool showingText_ = false;  // the core's text is being set, not a text from outside
};

}  // namespace morvane::win32
