// The system clipboard as plain text.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::string clipboardText() = 0;
    virtual void setClipboardText(std::string_view text) = 0;
};

}  // namespace morvane
