// The four toolbox values that the IDE keeps in section Fieldbox of its settings file.
#pragma once

#include <cstdint>

namespace morvane {

struct ToolboxPosition {
    std::int32_t xpos = 0;
    std::int32_t ypos = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const ToolboxPosition&) const = default;
};

}  // namespace morvane
