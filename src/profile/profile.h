// The INI profile service: reads keys of a settings file, writes them as one atomic update.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "profile/ini_text.h"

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

struct KeyText {
    std::string key;
    std::string value;
};

// Every key line of the section whose key begins with `prefix` (without regard to case), in file
// order, with its value text as ReadString gives it; none when the file or the section is missing
// or the file cannot be read. One read of the file, however many keys there are.
std::vector<KeyText> ReadKeysStartingWith(std::string_view section, std::string_view prefix,
                                          std::string_view fileName);

// Sets the keys of the section as one update of the file: every key or none. Names or values that
// would break the file's line structure are refused, and so is a file too large to read.
WriteResult WriteStrings(std::string_view section, std::span<const KeyValue> values,
                         std::string_view fileName);

}  // namespace morvane::profile
