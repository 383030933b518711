// The system clipboard's Unicode text, as the core's UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace morvane::win32 {

// The clipboard's text, empty when it holds none or is held by another program.
std::string ReadClipboardText(HWND owner);
void WriteClipboardText(HWND owner, std::string_view text);

}  // namespace morvane::win32
