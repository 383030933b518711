// Marks on a window's fields: what the program judges them from, and what it puts on them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "toolkit/geometry.h"

namespace morvane {

// A field to mark, with the one sentence that says why.
struct ControlMark {
    int control = 0;
    std::string reason;
    bool operator==(const ControlMark&) const = default;
};

// What the marks are judged from: each bound value as its control shows it now (an edit not yet
// stored included), in the order the values were bound; today's work areas; the window's font.
struct MarkSituation {
    std::span<const std::int32_t> shown;
    std::span<const ScreenRect> workAreas;
    FontMetrics font;
};

// The fields to mark now; every other field goes unmarked.
using MarkJudge = std::vector<ControlMark> (*)(const MarkSituation&);

}  // namespace morvane
