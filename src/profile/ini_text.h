// Finds keys in the text of an INI file and plans edits that leave every other byte alone.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::profile {

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// Replace `length` bytes at `offset` by `replacement`; splices never overlap and come in order.
struct Splice {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string replacement;
};

// The raw value text (blanks and tabs around it removed, outer quotes kept) of each key in the
// first section named `section`, matched without regard to case; nullopt where a key is absent.
std::vector<std::optional<std::string_view>> FindValues(std::string_view text,
                                                        std::string_view section,
                                                        std::span<const std::string_view> keys);

// The key lines of the first section named `section` whose keys begin with `prefix` (without regard
// to case), in file order, with their raw value texts.
std::vector<KeyValue> FindPrefixed(std::string_view text, std::string_view section,
                                   std::string_view prefix);

// The splices that set every key to its value: a key that exists changes where it stands, a missing
// key is added after the last entry of its section, and a missing section is appended to the text.
// A key that already holds its value gets no splice.
std::vector<Splice> PlanValues(std::string_view text, std::string_view section,
                               std::span<const KeyValue> values);

std::string ApplySplices(std::string_view text, std::span<const Splice> splices);

// The pieces of the spliced text, pointing into `text` and the splices, for writing without a copy.
std::vector<std::string_view> SplicedPieces(std::string_view text, std::span<const Splice> splices);

}  // namespace morvane::profile
