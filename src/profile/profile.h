// The INI profile service: reads keys of a settings file, writes them as one atomic update.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile/ini_text.h"
#include "profile/write_result.h"

namespace morvane::profile {

// The longest value text a read gives back, as with a 1024-byte result buffer.
inline constexpr std::size_t kMaxValueLength = 1023;

// The key's value text without the blanks and tabs around it (and without one pair of enclosing
// quotes), or `defaultText` when the file, the section or the key is missing or cannot be read.
// Section and key names match without regard to case.
std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultText,
                       std::string_view fileName);

// The same for several keys of one section, from one read of the file.
std::vector<std::string> ReadStrings(std::string_view section,
                                     std::span<const std::string_view> keys,
                                     std::string_view defaultText, std::string_view fileName);

// Sets the keys of the section as one update of the file: every key or none. Names or values that
// would break the file's line structure are refused.
WriteResult WriteStrings(std::string_view section, std::span<const KeyValue> values,
                         std::string_view fileName);

}  // namespace morvane::profile
