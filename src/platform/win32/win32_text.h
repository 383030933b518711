// Conversions between the core's UTF-8 text and the wide strings of the Win32 API.
#pragma once

#include <string>
#include <string_view>

namespace morvane::win32 {

std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

}  // namespace morvane::win32
