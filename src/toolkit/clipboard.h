// The system clipboard as plain text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// The most of the clipboard that a paste reads: far more than any field holds, and a bound on what
// a clipboard of any size makes the program allocate.
inline constexpr std::size_t kClipboardTextLimit = 4096;

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // UTF-8 text, at most kClipboardTextLimit bytes of it; empty when the clipboard holds no text.
    virtual std::string clipboardText() = 0;
    virtual void setClipboardText(std::string_view text) = 0;
};

}  // namespace morvane
