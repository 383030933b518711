// The toolbox store on top of the profile service.
#include "store/position_store.h"

#include <array>
#include <string>
#include <string_view>

#include "profile/profile.h"
#include "store/value_text.h"

namespace morvane {
namespace {

// Moves the four toolbox values between ToolboxPosition and the profile service as text. The order
// of these keys is the contract: Read takes its results by index and Write pairs texts with keys
// by index, so all three must change together.
constexpr std::array<std::string_view, 4> kKeys{"xpos", "ypos", "width", "height"};

}  // namespace

bool PositionStore::Read(ToolboxPosition& position) {
    const auto texts = profile::ReadStrings(kSection, kKeys, FormatValueText(0), kFileName);
    position = {ParseValueText(texts[0]), ParseValueText(texts[1]), ParseValueText(texts[2]),
                ParseValueText(texts[3])};
    // `position` is already overwritten when this gives false; one non-zero field is enough for
    // true.
    return !(position == ToolboxPosition{});
}

WriteResult PositionStore::Write(const ToolboxPosition& position) {
    const std::array<std::string, 4> texts{
        FormatValueText(position.xpos), FormatValueText(position.ypos),
        FormatValueText(position.width), FormatValueText(position.height)};
    std::array<profile::KeyValue, 4> values;
    for (std::size_t i = 0; i < kKeys.size(); ++i) values[i] = {kKeys[i], texts[i]};
    return profile::WriteStrings(kSection, values, kFileName);
}

}  // namespace morvane
