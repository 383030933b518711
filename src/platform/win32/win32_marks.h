// A field's mark on Win32: its digits in the warning colour, the reason as its tool tip and as the
// accessible description that screen readers give.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

struct IAccPropServices;

namespace morvane::win32 {

class FieldMarks {
public:
    FieldMarks() = default;
    ~FieldMarks();
    FieldMarks(const FieldMarks&) = delete;
    FieldMarks& operator=(const FieldMarks&) = delete;

    // Makes the tool tip of the window whose fields are marked.
    void attach(HWND window);
    // Takes every mark off, before the window goes.
    void detach();
    // Marks the field with the reason, or takes its mark off when the reason is empty.
    void mark(HWND field, std::string_view reason);
    // For WM_CTLCOLOREDIT: the colours of a marked field and its background's brush; nullptr for
    // a field without a mark, which keeps the system's colours.
    HBRUSH colours(HWND field, HDC dc) const;
    HWND tooltip() const { return tooltip_; }

private:
    bool marked(HWND field) const;
    void describe(HWND field, const std::wstring& reason);

    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    std::vector<HWND> marked_;
    IAccPropServices* accessibility_ = nullptr;
    bool accessibilityTried_ = false;
    bool comStarted_ = false;
};

}  // namespace morvane::win32
