// Loading and storing the Sectors entries of section __Dont_Touch_Me__.
#include "framework/settings_manager.h"

#include <algorithm>
#include <optional>

#include "profile/profile.h"
#include "store/value_text.h"

namespace morvane {
namespace {

constexpr std::string_view kCountKey = "Sectors";
constexpr std::string_view kUnknown = "---Unknown---";

std::string EntryKey(std::size_t position) {
    return std::string(kCountKey) + "_" + std::to_string(position);
}

std::string Cut(std::string_view field) {
    return std::string(field.substr(0, SettingsManager::kMaxFieldLength));
}

// FAMILY and ITEM end at the first two commas; TYPE keeps the rest, commas and all, so that
// joining the three again gives back the stored text. Missing fields are empty.
SettingsManager::Sector Split(std::string_view value) {
    const std::size_t first = value.find(',');
    if (first == std::string_view::npos) return {Cut(value), {}, {}};
    const std::size_t second = value.find(',', first + 1);
    if (second == std::string_view::npos) {
        return {Cut(value.substr(0, first)), Cut(value.substr(first + 1)), {}};
    }
    return {Cut(value.substr(0, first)), Cut(value.substr(first + 1, second - first - 1)),
            Cut(value.substr(second + 1))};
}

// The position n of a key "Sectors_n" (the stem already matched), 0 for any other key.
std::size_t EntryPosition(std::string_view key) {
    if (key.size() < kCountKey.size() + 2 || key[kCountKey.size()] != '_') return 0;
    const std::string_view digits = key.substr(kCountKey.size() + 1);
    if (digits.front() == '0' || digits.size() > 5) return 0;
    std::size_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

}  // namespace

void SettingsManager::Open(std::string_view fileName) {
    FILENAME = std::string(fileName.substr(0, kMaxFileNameLength));
    SECTORS.clear();
    entryFound_.clear();
    countBeyondCap_ = false;
    Prepare();
    // One pass over the file for the count and every entry: the key of each is looked up once.
    std::optional<std::string> countText;
    std::vector<std::optional<std::string>> entries(kMaxSectors + 1);
    for (profile::KeyText& kt : profile::ReadKeysStartingWith(kSection, kCountKey, FILENAME)) {
        if (kt.key.size() == kCountKey.size()) {
            if (!countText) countText = std::move(kt.value);
        } else if (const std::size_t n = EntryPosition(kt.key); n >= 1 && n <= kMaxSectors) {
            if (!entries[n]) entries[n] = std::move(kt.value);
        }
    }
    const std::int32_t count = ParseValueText(countText.value_or(std::string(kUnknown)));
    if (count <= 0) return;
    // A hostile count must not make the program allocate or write billions of entries; beyond
    // the cap the file keeps its count and its entries as they are.
    countBeyondCap_ = count > kMaxSectors;
    const std::int32_t loaded = std::min(count, kMaxSectors);
    for (std::int32_t n = 1; n <= loaded; ++n) {
        const auto& value = entries[static_cast<std::size_t>(n)];
        SECTORS.push_back(Split(value.value_or(std::string(kUnknown))));
        entryFound_.push_back(value.has_value());
    }
}

WriteResult SettingsManager::Close() {
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    if (!countBeyondCap_) {
        keys.emplace_back(kCountKey);
        texts.push_back(FormatValueText(static_cast<std::int32_t>(SECTORS.size())));
    }
    for (std::size_t n = 1; n <= SECTORS.size(); ++n) {
        // With the count beyond the cap, only what the file held is written back.
        if (countBeyondCap_ && !(n <= entryFound_.size() && entryFound_[n - 1])) continue;
        const Sector& s = SECTORS[n - 1];
        std::string joined = s.FAMILY + "," + s.ITEM + "," + s.TYPE;
        while (!joined.empty() && joined.back() == ' ') joined.pop_back();
        keys.push_back(EntryKey(n));
        texts.push_back(std::move(joined));
    }
    std::vector<profile::KeyValue> values;
    for (std::size_t i = 0; i < keys.size(); ++i) values.push_back({keys[i], texts[i]});
    const WriteResult result =
        values.empty() ? WriteResult::Success() : profile::WriteStrings(kSection, values, FILENAME);
    SECTORS.clear();
    SECTORS.shrink_to_fit();
    return result;
}

}  // namespace morvane
