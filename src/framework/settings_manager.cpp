// Loading and storing the Sectors entries of section __Dont_Touch_Me__.
#include "framework/settings_manager.h"

#include <algorithm>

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

}  // namespace

void SettingsManager::Open(std::string_view fileName) {
    FILENAME = std::string(fileName.substr(0, kMaxFileNameLength));
    SECTORS.clear();
    Prepare();
    const std::int32_t count =
        ParseValueText(profile::ReadString(kSection, kCountKey, kUnknown, FILENAME));
    if (count <= 0) return;
    // A hostile count must not make the program allocate or write billions of entries.
    const std::int32_t loaded = std::min(count, kMaxSectors);
    std::vector<std::string> keys;
    for (std::int32_t n = 1; n <= loaded; ++n)
        keys.push_back(EntryKey(static_cast<std::size_t>(n)));
    const std::vector<std::string_view> keyViews(keys.begin(), keys.end());
    for (const std::string& value : profile::ReadStrings(kSection, keyViews, kUnknown, FILENAME)) {
        SECTORS.push_back(Split(value));
    }
}

WriteResult SettingsManager::Close() {
    std::vector<std::string> keys{std::string(kCountKey)};
    std::vector<std::string> texts{FormatValueText(static_cast<std::int32_t>(SECTORS.size()))};
    for (std::size_t n = 1; n <= SECTORS.size(); ++n) {
        const Sector& s = SECTORS[n - 1];
        std::string joined = s.FAMILY + "," + s.ITEM + "," + s.TYPE;
        while (!joined.empty() && joined.back() == ' ') joined.pop_back();
        keys.push_back(EntryKey(n));
        texts.push_back(std::move(joined));
    }
    std::vector<profile::KeyValue> values;
    for (std::size_t i = 0; i < keys.size(); ++i) values.push_back({keys[i], texts[i]});
    const WriteResult result = profile::WriteStrings(kSection, values, FILENAME);
    SECTORS.clear();
    SECTORS.shrink_to_fit();
    return result;
}

}  // namespace morvane
