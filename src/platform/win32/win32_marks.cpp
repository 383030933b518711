// Marks through the parent's WM_CTLCOLOREDIT, one tool tip control with a tool for each marked
// field, and Dynamic Annotation (IAccPropServices), which gives the field's own accessible object
// the description without a replacement of it.
#include "platform/win32/win32_marks.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>

#include "platform/win32/win32_text.h"
#include "toolkit/warning_colour.h"

namespace morvane::win32 {
namespace {

// The annotation service and the property, spelt out here: with initguid.h every GUID of the
// headers would come along.
constexpr CLSID kAccPropServices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kIAccPropServices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr MSAAPROPID kDescription = {
    0x4d48dfe4, 0xbd3f, 0x491f, {0xa6, 0x48, 0x49, 0x2d, 0x6f, 0x20, 0xc5, 0x88}};

COLORREF WarningOn(COLORREF background) {
    const Rgb warning =
        WarningColour({GetRValue(background), GetGValue(background), GetBValue(background)});
    return RGB(warning.red, warning.green, warning.blue);
}

TTTOOLINFOW Tool(HWND window, HWND field, std::wstring& text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(field);
    tool.lpszText = text.data();
    return tool;
}

}  // namespace

FieldMarks::~FieldMarks() {
    detach();
    if (accessibility_) accessibility_->Release();
    if (comStarted_) CoUninitialize();
}

void FieldMarks::attach(HWND window) {
    window_ = window;
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    // A reason is one sentence: it may wrap, but never runs off the screen.
    if (tooltip_) SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
}

bool FieldMarks::marked(HWND field) const {
    return std::find(marked_.begin(), marked_.end(), field) != marked_.end();
}

void FieldMarks::detach() {
    while (!marked_.empty()) mark(marked_.back(), "");
    if (tooltip_) DestroyWindow(tooltip_);
    tooltip_ = nullptr;
    window_ = nullptr;
}

void FieldMarks::mark(HWND field, std::string_view reason) {
    if (!field) return;
    std::wstring text = Widen(reason);
    const bool had = marked(field);
    if (tooltip_) {
        TTTOOLINFOW tool = Tool(window_, field, text);
        if (text.empty()) {
            if (had) SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        } else {
            SendMessageW(tooltip_, had ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                         reinterpret_cast<LPARAM>(&tool));
        }
    }
    describe(field, text);
    if (text.empty()) {
        marked_.erase(std::remove(marked_.begin(), marked_.end(), field), marked_.end());
    } else if (!had) {
        marked_.push_back(field);
    }
    InvalidateRect(field, nullptr, TRUE);
}

// Where the system has no annotation service (or COM cannot start), the tool tip stands alone.
void FieldMarks::describe(HWND field, const std::wstring& reason) {
    if (!accessibilityTried_ && !reason.empty()) {
        accessibilityTried_ = true;
        const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        comStarted_ = SUCCEEDED(started);
        if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                    kIAccPropServices, reinterpret_cast<void**>(&accessibility_))))
            accessibility_ = nullptr;
    }
    if (!accessibility_) return;
    if (reason.empty()) {
        MSAAPROPID description = kDescription;
        accessibility_->ClearHwndProps(field, OBJID_CLIENT, CHILDID_SELF, &description, 1);
    } else {
        accessibility_->SetHwndPropStr(field, OBJID_CLIENT, CHILDID_SELF, kDescription,
                                       reason.c_str());
    }
}

HBRUSH FieldMarks::colours(HWND field, HDC dc) const {
    if (!marked(field)) return nullptr;
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    SetTextColor(dc, WarningOn(background));
    SetBkColor(dc, background);
    return GetSysColorBrush(COLOR_WINDOW);
}

}  // namespace morvane::win32
