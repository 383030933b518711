// CF_UNICODETEXT in and out, read no further than its memory block and the core's limit.
#include "platform/win32/win32_clipboard.h"

#include <algorithm>

#include "platform/win32/win32_text.h"
#include "toolkit/clipboard.h"

namespace morvane::win32 {

// Both functions hold the clipboard only between OpenClipboard and CloseClipboard, and return at
// once when it cannot be opened: a read then gives an empty string and a write changes nothing.
std::string ReadClipboardText(HWND owner) {
    std::wstring text;
    if (!OpenClipboard(owner)) return {};
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // GlobalSize counts bytes, so a 10-byte block allows 5 characters; the search for the
            // terminator stops there even if the block has none.
            const std::size_t most =
                std::min<std::size_t>(GlobalSize(data) / sizeof(wchar_t), kClipboardTextLimit);
            text.assign(chars, std::find(chars, chars + most, L'\0'));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return Narrow(text).substr(0, kClipboardTextLimit);
}

void WriteClipboardText(HWND owner, std::string_view text) {
    const std::wstring wide = Widen(text);
    if (!OpenClipboard(owner)) return;
    EmptyClipboard();
    if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t))) {
        if (auto* chars = static_cast<wchar_t*>(GlobalLock(data))) {
            std::copy(wide.begin(), wide.end(), chars);
            chars[wide.size()] = L'\0';
            GlobalUnlock(data);
        }
        // A successful call hands the block to the system, so it is freed here only on failure.
        if (!SetClipboardData(CF_UNICODETEXT, data)) GlobalFree(data);
    }
    CloseClipboard();
}

}  // namespace morvane::win32
